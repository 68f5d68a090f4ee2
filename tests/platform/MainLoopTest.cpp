/*
 * Hands functions to the main thread from a second thread and checks that they run there, in
 * order, and that a waiting call returns only once its function has run. Queued functions need the
 * main loop to turn, so the test spins it until the expected effect shows.
 */
#include "platform/MainLoop.h"
#include "platform/Thread.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace platform;
using testing_support::spinUntil;

TEST(MainLoopTest, QueuedFunctionsRunOnTheMainThreadInOrder) {
    EXPECT_TRUE(isMainThread());
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> offMain{0};
    Thread producer([&] {
        EXPECT_FALSE(isMainThread());
        for (int i = 0; i < 200; ++i) {
            // i is copied because the loop has moved on when the function runs. The main thread
            // sits in join() meanwhile, so the functions run after their producer has ended.
            runOnMainThread([&, i] {
                if (!isMainThread()) ++offMain;
                std::scoped_lock guard(mutex);
                order.push_back(i);
            });
        }
    });
    producer.start();
    producer.join();
    ASSERT_TRUE(spinUntil([&] { std::scoped_lock guard(mutex); return order.size() == 200; }));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(offMain, 0);
}

TEST(MainLoopTest, WaitingCallReturnsAfterTheFunctionRan) {
    // On the main thread a waiting call runs at once.
    bool ranInline = false;
    runOnMainThread([&] { ranInline = true; }, true);
    EXPECT_TRUE(ranInline);

    std::atomic<bool> ran{false}, sawRunAfterReturn{false}, returned{false};
    Thread caller([&] {
        runOnMainThread([&] { ran = isMainThread(); }, true);
        sawRunAfterReturn = ran.load();
        returned = true;
    });
    caller.start();
    // The loop has to spin before join(): the caller is blocked until its function runs here, so
    // joining first would leave both threads waiting.
    ASSERT_TRUE(spinUntil([&] { return returned.load(); }));
    caller.join();
    EXPECT_TRUE(sawRunAfterReturn);
}
