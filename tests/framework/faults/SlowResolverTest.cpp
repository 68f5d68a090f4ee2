// Name lookups that take as long as the test says: the resolve function is
// replaced by one that answers only when released, so a DNS server that never
// answers can be played without a network. The frames go through a real
// center and the TUIO/OSC output to UDP sockets on loopback.

#include "framework/net/OVIPSocket.h"
#include "framework/net/OVNameResolver.h"
#include "framework/osc/OVTUIOOSCTargetLookup.h"
#include "platform/Thread.h"
#include "tests/framework/faults/FrameProducer.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <mutex>

using namespace output_test;
using testing_support::spinUntil;

namespace {

// The stand-in resolver: "*.slow" names block until released, then answer
// 127.0.0.1 (or nothing when released as unknown); a lookup left blocked
// gives up after a minute so a broken test cannot hang for ever.
class SlowResolver {
public:
    // The lambda captures a bare this and runs on whatever thread does the lookup, so it takes
    // _mutex for its whole body and the object must outlive each call into it.
    SlowResolver() {
        OVSetResolveFunction([this](const std::string& name) -> std::optional<std::uint32_t> {
            std::unique_lock guard(_mutex);
            // Counted on entry, before the wait: until release() is called, asked() == 1 means
            // that one lookup has arrived and has not been answered.
            ++_asked;
            _changed.notify_all();
            // wait_for gives up the mutex while it sleeps, which lets release() and asked() in
            // from the test's thread. It returns false only if _released is still false after the
            // minute; _answer is then false as well, so the lookup ends without an address.
            if (!_released && !_changed.wait_for(guard, std::chrono::minutes(1), [this] { return _released; }))
                _timedOut = true;
            // A name without ".slow" gets no address even after release(true), which is how
            // "unknown.host" and "other.host" fail.
            if (!_answer || name.find(".slow") == std::string::npos) return std::nullopt;
            return htonl(INADDR_LOOPBACK);
        });
    }
    // The order matters: blocked lookups are let go first, then the lambda is taken out so that no
    // new lookup enters it, and then the lookup threads are waited for, because one still inside
    // the lambda uses _mutex and _changed.
    ~SlowResolver() {
        release(false);
        OVSetResolveFunction(nullptr);
        spinUntil([] { return OVPendingLookupThreads() == 0; });
    }
    // _released never goes back to false, so a lookup that arrives after this call is answered at
    // once; a second call can change only the answer.
    void release(bool answer) {
        std::scoped_lock guard(_mutex);
        _answer = answer;
        _released = true;
        _changed.notify_all();
    }
    int asked() const {
        std::scoped_lock guard(_mutex);
        return _asked;
    }
    bool timedOut() const {
        std::scoped_lock guard(_mutex);
        return _timedOut;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false, _answer = false, _timedOut = false;
    int _asked = 0;
};

// Members are destroyed in reverse order, so osc and center go before resolver, whose destructor
// then waits for any lookup thread they left behind.
class SlowResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::scoped_lock guard(osc->lock());
            ASSERT_TRUE(osc->startDistributorWithObject({}));
        }
        center.addDistributor(osc);  // not under the distributor's lock: the center takes its own first
    }
    // StopAndTeardownDoNotWaitForALookupThatNeverAnswers has already invalidated the center in its
    // body, so invalidate() has to bear a second call.
    void TearDown() override { center.invalidate(); }

    ScopedScreen screen;
    SlowResolver resolver;
    OVTrackingDataDistributionCenter center;
    OVTUIOOSCTrackingDataDistributorRef osc = OVTUIOOSCTrackingDataDistributor::create();
};

TEST_F(SlowResolverTest, TheOldTargetKeepsItsFramesUntilTheNewHostIsResolved) {
    osc_test::RawUdpReceiver oldPeer, newPeer;
    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("127.0.0.1"), oldPeer.port()));
    auto previous = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(osc->receivers().front());
    OVTUIOOSCTrackingDataReceiverRef added;
    // Both locals are written by the completion without a lock, which holds only while it runs on
    // the thread that spins here.
    bool completed = false;
    auto lookup = OVReplaceTUIOClientAsync(osc, previous, "new.slow", newPeer.port(),
                                           [&](const OVTUIOOSCTrackingDataReceiverRef& receiver, const OVError&) {
                                               added = receiver;
                                               completed = true;
                                           });
    FrameProducer producer(center, 2, 100000);
    // Both conditions are needed: asked() shows that the lookup has reached the resolver, and the
    // 200 datagrams show that frames kept flowing to the old target. Without poll() the received
    // datagrams would not be collected.
    ASSERT_TRUE(spinUntil([&] {
        oldPeer.poll();
        return resolver.asked() == 1 && oldPeer.datagrams().size() >= 200;
    })) << "the old target got " << oldPeer.datagrams().size() << " frames while the lookup ran";
    EXPECT_FALSE(completed);

    resolver.release(true);
    ASSERT_TRUE(spinUntil([&] { return completed; }));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->receiverID(), "new.slow:" + std::to_string(newPeer.port()) + ":TUIO:OSC:UDP");
    // Still one receiver: the new target took the old one's place instead of joining it.
    EXPECT_EQ(osc->receiverCount(), 1u);
    EXPECT_TRUE(spinUntil([&] {
        newPeer.poll();
        return newPeer.datagrams().size() >= 50;
    }));
    producer.stop();
}

TEST_F(SlowResolverTest, AHostThatDoesNotResolveLeavesTheOldTargetInPlace) {
    osc_test::RawUdpReceiver oldPeer;
    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("127.0.0.1"), oldPeer.port()));
    auto previous = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(osc->receivers().front());
    OVError error;
    bool completed = false;
    auto lookup = OVReplaceTUIOClientAsync(osc, previous, "unknown.host", 3333,
                                           [&](const OVTUIOOSCTrackingDataReceiverRef& receiver, const OVError& e) {
                                               EXPECT_EQ(receiver, nullptr);
                                               error = e;
                                               completed = true;
                                           });
    // It does not matter whether the lookup thread gets to the resolver before or after this call,
    // since a released resolver no longer waits.
    resolver.release(false);
    ASSERT_TRUE(spinUntil([&] { return completed; }));
    EXPECT_EQ(error.code, OVErrorTUIOTargetHostDidNotResolve);
    EXPECT_NE(error.localizedDescription().find("unknown.host"), std::string::npos);
    ASSERT_EQ(osc->receiverCount(), 1u);
    EXPECT_EQ(osc->receivers().front(), previous);
}

TEST_F(SlowResolverTest, ALookupWithoutAThreadFailsWithAReasonAndTheOldTargetStays) {
    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("127.0.0.1"), 3333));
    auto previous = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(osc->receivers().front());
    // The hook makes only the thread named "resolver" fail to start. It is removed right after the
    // call and before the first assertion that can leave the test, so it cannot leak into later
    // tests.
    platform::Thread::setStartFailureHookForTesting([](const std::string& name) { return name == "resolver"; });
    OVError error;
    bool completed = false;
    auto lookup = OVReplaceTUIOClientAsync(osc, previous, "new.slow", 3334,
                                           [&](const OVTUIOOSCTrackingDataReceiverRef& receiver, const OVError& e) {
                                               EXPECT_EQ(receiver, nullptr);
                                               error = e;
                                               completed = true;
                                           });
    platform::Thread::setStartFailureHookForTesting(nullptr);
    EXPECT_FALSE(completed) << "never inside the call";
    ASSERT_TRUE(spinUntil([&] { return completed; }));
    EXPECT_EQ(error.code, OVErrorCouldNotStartThread);
    EXPECT_EQ(osc->receivers(), std::vector<OVTrackingDataReceiverRef>{previous});
    // Zero shows that the lookup was not quietly done on the calling thread instead.
    EXPECT_EQ(resolver.asked(), 0);
}

TEST_F(SlowResolverTest, StopAndTeardownDoNotWaitForALookupThatNeverAnswers) {
    int completions = 0;
    auto lookup = OVAddTUIOClientAtHostAsync(osc, "launch.slow", 3333,
                                             [&](const OVTUIOOSCTrackingDataReceiverRef&, const OVError&) { ++completions; });
    // Cancelling before the resolver was asked would test a lookup that had not begun; this one is
    // known to be blocked inside it.
    ASSERT_TRUE(spinUntil([&] { return resolver.asked() == 1; }));
    // A blocking lookup on this thread would be stuck until the resolver is
    // released, which happens only after the stop and the teardown returned.
    lookup->cancel();
    {
        std::scoped_lock guard(osc->lock());
        osc->stopDistributor();
    }
    center.invalidate();
    osc.reset();
    // A call above that waited for the lookup would come back after the resolver's one-minute
    // limit and the test would go on; this flag is what gives such a wait away.
    EXPECT_FALSE(resolver.timedOut());
    // Answering with a real address gives a completion something to report. The thread must then
    // finish and the main loop be drained before a count of zero proves anything.
    resolver.release(true);
    EXPECT_TRUE(spinUntil([] { return OVPendingLookupThreads() == 0; }));
    testing_support::drainMainLoop();
    EXPECT_EQ(completions, 0) << "a cancelled lookup reports nothing";
}

TEST_F(SlowResolverTest, EveryLookupGoesThroughTheReplaceableFunction) {
    // Released up front because resolveName looks up on the calling thread, which could not
    // release itself.
    resolver.release(true);
    std::uint32_t address = 0;
    EXPECT_TRUE(OVIPSocket::resolveName("peer.slow", &address));
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    EXPECT_FALSE(OVIPSocket::resolveName("other.host", &address));
    EXPECT_TRUE(OVIPSocket::resolveName("10.1.2.3", &address)) << "a dotted address is not looked up";
    EXPECT_EQ(resolver.asked(), 2);
    EXPECT_FALSE(OVResolveName(std::string("peer.slow\0.x", 12)).has_value());
}

} // namespace
