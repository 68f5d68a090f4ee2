/*
 * Checks the condition lock and the semaphore by letting a second thread compete for them or
 * release them. The threads report their progress through atomics, and the test polls these with
 * waitFor instead of relying on fixed sleeps. Each lock is probed again after the other thread has
 * been joined, when its state is settled.
 */
#include "platform/Locks.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace platform;

namespace {
// Polls until `condition` holds or a generous deadline passes.
template <typename Predicate>
bool waitFor(Predicate condition, double seconds = 20.0) {
    // Adds up the sleeps asked for, not clock time, so the real limit can be longer than
    // `seconds`.
    double waited = 0;
    while (!condition()) {
        if (waited > seconds) return false;
        Thread::sleepFor(0.001);
        waited += 0.001;
    }
    return true;
}
} // namespace

TEST(ConditionLockTest, LockWhenConditionBlocksUntilTheConditionIsSet) {
    ConditionLock lock(0);
    std::atomic<bool> waiting{false}, acquired{false};
    std::atomic<int> seen{-1};
    Thread consumer([&] {
        // Says only that the thread is about to wait. The check holds either way, as the condition
        // goes from 0 to 2 and is not 1 until the test sets it.
        waiting = true;
        lock.lockWhenCondition(1);
        seen = lock.condition();
        acquired = true;
        lock.unlockWithCondition(0);
    });
    consumer.start();
    ASSERT_TRUE(waitFor([&] { return waiting.load(); }));
    // Unlocking with another condition does not release the waiter.
    for (int i = 0; i < 50; ++i) {
        lock.lock();
        lock.unlockWithCondition(2);
    }
    EXPECT_FALSE(acquired);
    lock.lock();
    lock.unlockWithCondition(1);
    ASSERT_TRUE(waitFor([&] { return acquired.load(); }));
    EXPECT_EQ(seen, 1);
    consumer.join();
    // The consumer left 0 behind, so waiting for 1 runs into its timeout, while waiting for 0
    // takes the lock and needs the unlock below.
    EXPECT_FALSE(lock.lockWhenCondition(1, 0.01)) << "condition is 0 again";
    EXPECT_TRUE(lock.lockWhenCondition(0, 0.01));
    lock.unlock();
}

TEST(ConditionLockTest, TryLockFailsWhileAnotherThreadHoldsIt) {
    ConditionLock lock;
    std::atomic<bool> held{false}, release{false};
    Thread holder([&] {
        lock.lock();
        held = true;
        while (!release) Thread::sleepFor(0.001);
        lock.unlock();
    });
    holder.start();
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    EXPECT_FALSE(lock.tryLock());
    release = true;
    holder.join();
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock()) << "not recursive";
    lock.unlock();
}

TEST(SemaphoreTest, ServesAsANonRecursiveLockThatAnyThreadMayRelease) {
    Semaphore semaphore;   // count 1, maximum 1
    // It starts full, at 1 of 1, so there is no room for another release.
    EXPECT_FALSE(semaphore.release()) << "released beyond its maximum";
    int counter = 0;
    {
        // counter is a plain int: the sum of 2 x 10000 is only assured if the semaphore keeps the
        // two increments apart.
        Thread a([&] { for (int i = 0; i < 10000; ++i) { std::scoped_lock guard(semaphore); ++counter; } });
        Thread b([&] { for (int i = 0; i < 10000; ++i) { std::scoped_lock guard(semaphore); ++counter; } });
        a.start();
        b.start();
        a.join();
        b.join();
    }
    EXPECT_EQ(counter, 20000);
    ASSERT_TRUE(semaphore.tryAcquire());
    EXPECT_FALSE(semaphore.tryAcquire());
    // Acquired on the main thread and released on another, which a std::mutex would not allow.
    Thread releaser([&] { EXPECT_TRUE(semaphore.release()); });
    releaser.start();
    releaser.join();
    EXPECT_TRUE(semaphore.tryAcquire());
    semaphore.release();
}
