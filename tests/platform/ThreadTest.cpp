/*
 * Runs platform::Thread bodies and checks how they end, what they see of themselves, and what a
 * refused start leaves behind. A thread cancelled before it runs skips its body, so a test that
 * cancels a running body first polls an atomic the body sets on entry. What the body records after
 * its wait is read once join() or the destructor has returned.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>

using namespace platform;

TEST(ThreadTest, ParkAndSleepEndAtOnceOnCancel) {
    // The sleep is an hour: only a wake-up by cancel() lets the test end.
    struct Case {
        const char* name;
        // True when the wait ended as a cancel should end it. Parking has no result, so its case
        // returns true; sleepUnlessCancelled() answers true for a full sleep, so its case is
        // inverted.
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
        // The body sets entered before it waits, so this cancel may land just ahead of the wait,
        // which must then end at once as well.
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
        // Parking keeps the body alive until cancel(), so isRunning() below cannot race with its
        // end.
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

TEST(ThreadTest, TheSystemThreadCarriesTheGivenNameCutTo15Bytes) {
    struct Case {
        const char* given;
        const char* seen;
    };
    // Linux keeps 16 bytes for a thread name, the closing null included: the 20 characters of the
    // last name are cut to 15.
    const Case cases[] = {{"poll", "poll"}, {"xml-client", "xml-client"}, {"nwsim-reader-0123456", "nwsim-reader-01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        char seen[32] = {};
        Thread thread([&] { pthread_getname_np(pthread_self(), seen, sizeof seen); }, c.given);
        ASSERT_TRUE(thread.start());
        thread.join();
        EXPECT_STREQ(seen, c.seen);
    }
}

TEST(ThreadTest, AThreadTheSystemRefusesIsAResultNotAnAbort) {
    std::atomic<int> runs{0};
    // The hook is static and outlives the two threads, so it is cleared below; otherwise later
    // tests would run with it.
    Thread::setStartFailureHookForTesting([](const std::string& name) { return name == "refused"; });
    {
        Thread refused([&] { ++runs; }, "refused");
        Thread other([&] { ++runs; }, "other");
        EXPECT_FALSE(refused.start());
        EXPECT_FALSE(refused.isStarted());
        EXPECT_FALSE(refused.isRunning());
        refused.join();  // nothing to join: returns at once
        EXPECT_TRUE(other.start()) << "only the named thread is refused";
        other.join();
    }   // the refused thread's destructor must not wait or abort
    Thread::setStartFailureHookForTesting(nullptr);
    EXPECT_EQ(runs, 1);
}
