#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace platform;

TEST(ThreadTest, ParkAndSleepEndAtOnceOnCancel) {
    // The sleep is an hour: only a wake-up by cancel() lets the test end.
    struct Case {
        const char* name;
        bool (*wait)();
    };
    const Case cases[] = {
        {"park", [] { Thread::parkUntilCancelled(); return true; }},
        {"sleep", [] { return !Thread::sleepUnlessCancelled(3600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> entered{false}, wokenByCancel{false};
        Thread thread([&] {
            entered = true;
            wokenByCancel = c.wait() && Thread::currentIsCancelled();
        });
        thread.start();
        while (!entered) Thread::sleepFor(0.001);
        thread.cancel();
        thread.join();
        EXPECT_TRUE(wokenByCancel);
        EXPECT_FALSE(thread.isRunning());
    }
}

TEST(ThreadTest, CurrentAndCancellationAreSeenFromInside) {
    std::atomic<Thread*> inside{nullptr};
    std::atomic<bool> cancelledInside{false};
    Thread thread([&] {
        inside = Thread::current();
        Thread::parkUntilCancelled();
        cancelledInside = Thread::currentIsCancelled();
    }, "worker");
    EXPECT_FALSE(thread.isStarted());
    thread.start();
    while (inside == nullptr) Thread::sleepFor(0.001);
    EXPECT_EQ(inside, &thread);
    EXPECT_TRUE(thread.isRunning());
    thread.cancel();
    thread.join();
    EXPECT_TRUE(cancelledInside);
    EXPECT_EQ(Thread::current(), nullptr);
    EXPECT_FALSE(Thread::currentIsCancelled());
    EXPECT_TRUE(Thread::sleepUnlessCancelled(0.001)) << "a plain sleep off Thread";
    Thread::parkUntilCancelled();   // returns at once here: nothing could cancel the main thread
}

TEST(ThreadTest, DestructorCancelsAndJoins) {
    std::atomic<bool> entered{false}, finished{false};
    {
        Thread thread([&] {
            entered = true;
            Thread::parkUntilCancelled();
            finished = true;
        });
        thread.start();
        while (!entered) Thread::sleepFor(0.001);
    }
    EXPECT_TRUE(finished) << "the body outlived its Thread";
    // A thread cancelled before it runs never enters its body.
    std::atomic<bool> skippedEntered{false};
    {
        Thread thread([&] { skippedEntered = true; });
        thread.cancel();
        thread.start();
    }
    EXPECT_FALSE(skippedEntered);
}
