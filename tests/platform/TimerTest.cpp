/*
 * Drives OneShotTimer through the main loop, which spinUntil() runs until a flag set by a callback
 * turns true. The callbacks run on the main thread, so plain locals are enough to record them. To
 * show that a timer stayed silent, a test waits for a later control timer instead of a fixed time.
 */
#include "platform/MainLoop.h"
#include "platform/Timer.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::drainMainLoop;
using testing_support::spinUntil;

TEST(OneShotTimerTest, FiresOnceOnTheMainThread) {
    int calls = 0;
    bool onMain = false;
    auto timer = OneShotTimer::schedule(0.01, [&](OneShotTimer& t) {
        ++calls;
        onMain = isMainThread();
        EXPECT_FALSE(t.isValid()) << "still valid inside its own callback";
    });
    EXPECT_TRUE(timer->isValid());
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(timer->isValid());
    // A later timer firing shows the loop ran on: the first did not repeat.
    bool later = false;
    auto control = OneShotTimer::schedule(0.02, [&](OneShotTimer&) { later = true; });
    ASSERT_TRUE(spinUntil([&] { return later; }));
    EXPECT_EQ(calls, 1);
}

TEST(OneShotTimerTest, StoppedOrDestroyedTimerNeverFires) {
    bool stoppedFired = false, destroyedFired = false, controlFired = false;
    auto stopped = OneShotTimer::schedule(0, [&](OneShotTimer&) { stoppedFired = true; });
    auto destroyed = OneShotTimer::schedule(0, [&](OneShotTimer&) { destroyedFired = true; });
    stopped->stop();
    EXPECT_FALSE(stopped->isValid());
    destroyed.reset();
    // Due 20 ms after two timers that were due at once, so when it fires their turn has passed.
    auto control = OneShotTimer::schedule(0.02, [&](OneShotTimer&) { controlFired = true; });
    ASSERT_TRUE(spinUntil([&] { return controlFired; }));
    EXPECT_FALSE(stoppedFired);
    EXPECT_FALSE(destroyedFired);
}

TEST(OneShotTimerTest, CallbackMayReleaseItsOwnTimer) {
    // Declared before it is assigned so that the callback can capture the reference and release
    // it.
    OneShotTimerRef timer;
    bool fired = false;
    timer = OneShotTimer::schedule(0, [&](OneShotTimer&) {
        fired = true;
        timer.reset();   // the sanitizers catch any use after this
    });
    ASSERT_TRUE(spinUntil([&] { return fired; }));
    EXPECT_EQ(timer, nullptr);
    drainMainLoop();   // runs the deferred delete of the QTimer
}
