#pragma once
// Locks used across the framework.
//
// - RecursiveMutex: the lock every shared object owns (use std::scoped_lock).
// - ConditionLock: a mutex carrying an integer condition. Not recursive. Any
//   thread may lock; the thread that locked must unlock.
// - Semaphore: a counting semaphore; with the defaults (count 1, maximum 1) it
//   serves as a non-recursive lock that any thread may release. Satisfies
//   BasicLockable (lock/unlock) so std::scoped_lock works with it.

#include <condition_variable>
#include <mutex>

namespace platform {

using RecursiveMutex = std::recursive_mutex;

class ConditionLock {
public:
    explicit ConditionLock(int condition = 0);
    ConditionLock(const ConditionLock&) = delete;
    ConditionLock& operator=(const ConditionLock&) = delete;

    void lock();
    // Blocks until the lock is free and its condition equals `condition`.
    void lockWhenCondition(int condition);
    // As above, but gives up after `timeoutSeconds`; answers whether it locked.
    bool lockWhenCondition(int condition, double timeoutSeconds);
    bool tryLock();
    void unlock();
    // Releases the lock and sets the condition, waking threads waiting for it.
    void unlockWithCondition(int condition);
    // The current condition; meaningful to the holder of the lock.
    int condition() const;

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _locked = false;
    int _condition;
};

class Semaphore {
public:
    explicit Semaphore(int initialCount = 1, int maximumCount = 1);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void acquire();
    bool tryAcquire();
    // Answers false (and changes nothing) when the count is already at its maximum.
    bool release();

    void lock() { acquire(); }
    void unlock() { release(); }
    bool try_lock() { return tryAcquire(); }

private:
    std::mutex _mutex;
    std::condition_variable _available;
    int _count;
    const int _maximum;
};

} // namespace platform
