/*
 * Builds two blocking primitives from a std::mutex and a condition variable. The inner mutex
 * guards only the fields and is released before a call returns; what a holder owns is the _locked
 * flag or a unit of _count. Waiters sleep on the condition variable and test those fields again
 * after each wake-up.
 */
#include "platform/Locks.h"

#include <chrono>

namespace platform {

ConditionLock::ConditionLock(int condition) : _condition(condition) {}

void ConditionLock::lock() {
    std::unique_lock guard(_mutex);
    _changed.wait(guard, [this] { return !_locked; });
    _locked = true;
}

void ConditionLock::lockWhenCondition(int condition) {
    std::unique_lock guard(_mutex);
    _changed.wait(guard, [&] { return !_locked && _condition == condition; });
    _locked = true;
}

// A zero, negative or NaN timeout becomes 0: the predicate is still tested once, so a free lock
// with the right condition is taken.
bool ConditionLock::lockWhenCondition(int condition, double timeoutSeconds) {
    std::unique_lock guard(_mutex);
    auto timeout = std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0);
    if (!_changed.wait_for(guard, timeout, [&] { return !_locked && _condition == condition; })) return false;
    _locked = true;
    return true;
}

bool ConditionLock::tryLock() {
    // The inner mutex is only ever held briefly, so wait for it: failing on it
    // would make tryLock() fail now and then although the lock is free.
    std::scoped_lock guard(_mutex);
    if (_locked) return false;
    _locked = true;
    return true;
}

void ConditionLock::unlock() {
    {
        std::scoped_lock guard(_mutex);
        _locked = false;
    }
    // Waiters for different conditions share _changed, so notify_one() could wake only one that
    // cannot proceed.
    _changed.notify_all();
}

void ConditionLock::unlockWithCondition(int condition) {
    {
        std::scoped_lock guard(_mutex);
        _locked = false;
        _condition = condition;
    }
    _changed.notify_all();
}

int ConditionLock::condition() const {
    std::scoped_lock guard(_mutex);
    return _condition;
}

Semaphore::Semaphore(int initialCount, int maximumCount) : _count(initialCount), _maximum(maximumCount) {}

void Semaphore::acquire() {
    std::unique_lock guard(_mutex);
    _available.wait(guard, [this] { return _count > 0; });
    --_count;
}

bool Semaphore::tryAcquire() {
    std::scoped_lock guard(_mutex);
    if (_count <= 0) return false;
    --_count;
    return true;
}

bool Semaphore::release() {
    {
        std::scoped_lock guard(_mutex);
        if (_count >= _maximum) return false;
        ++_count;
    }
    // One new unit can satisfy one waiter, and acquire() waiters are interchangeable.
    _available.notify_one();
    return true;
}

} // namespace platform
