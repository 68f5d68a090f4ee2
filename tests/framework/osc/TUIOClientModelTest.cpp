// What a TUIO client that follows the frame sequence numbers sees of the UDP
// output: the reference client's rule as a small model, fed with the real
// bytes (decoded by oscpack) that reached a socket on 127.0.0.1. A frame with
// fseq <= 0 is always applied and leaves the highest number alone; a frame
// with fseq > 0 is applied when it is >= the highest seen or more than 100
// below it, and dropped as late otherwise. A cursor is added by its first set
// in an applied frame (an alive id alone adds nothing) and removed by the
// first applied alive list without it.

#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Clock.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TUIOClientModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace output_test;
using testing_support::TUIOClientModel;
using testing_support::spinUntil;

namespace {

bool isKeepAlive(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* p = bytes.data() + bytes.size() - 4;
    return p[0] == 0xff && p[1] == 0xff && p[2] == 0xff && p[3] == 0xff;   // fseq -1
}

class TUIOClientModelTest : public ::testing::Test {
protected:
    void SetUp() override { startOutput(); }
    void TearDown() override { center.invalidate(); }

    void startOutput() {
        distributor = OVTUIOOSCTrackingDataDistributor::create();
        distributor->setMotionThreshold(0);   // every position reaches the client
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
        ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), target.port()));
        center.addDistributor(distributor);
    }
    // A Preferences-style restart of the output: stop, new settings, start.
    void restartOutput() {
        stopOutput();
        {
            std::scoped_lock lock(distributor->lock());
            ASSERT_TRUE(distributor->startDistributorWithObject({}));
        }
        ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), target.port()));
    }
    // Stops the output and waits for the datagram of its last frame.
    void stopOutput() {
        target.poll();
        const std::size_t before = target.datagrams().size();
        {
            std::scoped_lock lock(distributor->lock());
            distributor->stopDistributor();
        }
        ASSERT_TRUE(spinUntil([&] {
            target.poll();
            return target.datagrams().size() > before;
        }));
    }
    // One frame into the center, then waits until its datagram is here, and
    // at least a millisecond has passed (a source of at most 1000 frames/s).
    void frame(const OVBlobArray& active, const OVBlobArray& ended = {}) {
        const double start = platform::now();
        target.poll();
        const std::size_t before = target.datagrams().size();
        center.distributeTrackingDataForActiveBlobs(active, ended);
        ASSERT_TRUE(spinUntil([&] {
            target.poll();
            return target.datagrams().size() > before && platform::now() >= start + 0.001;
        }));
    }
    // Hands every datagram not yet seen to the client; answers how many it applied.
    int deliver(const std::function<bool(const std::vector<std::uint8_t>&)>& drop = nullptr) {
        target.poll();
        int applied = 0;
        for (; delivered < target.datagrams().size(); ++delivered) {
            const auto& bytes = target.datagrams()[delivered];
            if (drop && drop(bytes)) continue;
            applied += client.receive(bytes) ? 1 : 0;
        }
        return applied;
    }

    ScopedScreen screen;
    osc_test::RawUdpReceiver target;
    OVTrackingDataDistributionCenter center;
    OVTUIOOSCTrackingDataDistributorRef distributor;
    TUIOClientModel client;
    std::size_t delivered = 0;
};

// A restart with a finger down (of the output, or of a whole new output as
// after a restart of the program) loses no frame at the client, and a short
// tap afterwards ends there.
TEST_F(TUIOClientModelTest, RestartsWithAFingerDownLoseNoFrameAndATapAfterwardsEnds) {
    auto finger = OVBlobLabel::labelWithInteger(1);
    for (int i = 0; i < 20; ++i) frame({touch(finger, 100.0f + static_cast<float>(i), 100, i > 0)});
    EXPECT_EQ(deliver(), 20);

    for (int restart = 0; restart < 2; ++restart) {
        if (restart == 0) {
            restartOutput();
        } else {
            // A new output, as after a restart of the program (the stopped
            // one stays in the center and drops what it is given).
            stopOutput();
            startOutput();
        }
        EXPECT_EQ(deliver(), 1) << "the last frame of the stopped run";
        EXPECT_TRUE(client.cursors.empty()) << "the stop lets the finger go";
        for (int i = 0; i < 20; ++i) frame({touch(finger, 500.0f + static_cast<float>(i), 200, true)});
        EXPECT_EQ(deliver(), 20) << "restart " << restart;
        ASSERT_EQ(client.cursors.count(1), 1u);
        EXPECT_FLOAT_EQ(client.cursors[1].first, 0.519f);
        frame({}, {touch(finger, 519, 200, true)});
        EXPECT_EQ(deliver(), 1);
        EXPECT_TRUE(client.cursors.empty());
    }

    restartOutput();
    auto tap = OVBlobLabel::labelWithInteger(2);
    frame({touch(tap, 300, 300, false)});
    frame({}, {touch(tap, 300, 300, true)});
    deliver();
    EXPECT_EQ(client.dropped, 0);
    EXPECT_TRUE(client.cursors.empty()) << "the tap ended";
}

// With the bundle of the last lift lost on the way, the keep-alive ends the
// touch at the client; a resting finger stays one touch meanwhile.
TEST_F(TUIOClientModelTest, KeepAliveEndsATouchWhoseLiftWasLostAndKeepsARestingOne) {
    constexpr double kInterval = 0.2;
    distributor->setKeepAliveInterval(kInterval);
    auto resting = OVBlobLabel::labelWithInteger(4);
    auto lifted = OVBlobLabel::labelWithInteger(5);
    frame({touch(resting, 250, 250, false), touch(lifted, 750, 250, false)});
    frame({touch(resting, 250, 250, true), touch(lifted, 750, 250, true)});
    deliver();
    ASSERT_EQ(client.cursors.size(), 2u);

    frame({touch(resting, 250, 250, true)}, {touch(lifted, 750, 250, true)});
    bool lost = false;
    deliver([&](const std::vector<std::uint8_t>&) { return lost ? false : (lost = true); });
    ASSERT_TRUE(lost);
    EXPECT_EQ(client.cursors.count(5), 1u) << "the lift is lost: the client still has the touch";

    ASSERT_TRUE(spinUntil([&] {
        deliver();
        return client.cursors.count(5) == 0;
    }, kInterval + 2.0)) << "the keep-alive ends it";
    int keepAlives = 0;
    ASSERT_TRUE(spinUntil([&] {
        target.poll();
        keepAlives = 0;
        for (const auto& bytes : target.datagrams()) keepAlives += isKeepAlive(bytes) ? 1 : 0;
        deliver();
        return keepAlives >= 4;
    }));
    EXPECT_EQ(client.cursors.size(), 1u);
    EXPECT_FLOAT_EQ(client.cursors[4].first, 0.25f);
    EXPECT_EQ(client.added, 2) << "a resting finger is never removed and added again";
    EXPECT_EQ(client.removed, 1);
}

// An idle output sends keep-alive bundles and nothing else: source, an empty
// alive list, fseq -1.
TEST_F(TUIOClientModelTest, AnIdleOutputSendsOnlyKeepAlives) {
    distributor->setKeepAliveInterval(0.05);
    frame({}, {});   // wakes the distribution thread into its timed waits
    const std::size_t first = target.datagrams().size();
    ASSERT_TRUE(spinUntil([&] {
        target.poll();
        return target.datagrams().size() >= first + 5;
    }));
    for (std::size_t i = first; i < target.datagrams().size(); ++i) {
        const auto& bytes = target.datagrams()[i];
        EXPECT_TRUE(isKeepAlive(bytes)) << i;
        EXPECT_EQ(bytes.size(), OVTUIOOSCFrameWriter().frameSize(0, 0)) << i;
    }
    distributor->setImmediateTimeTags(true);
    const std::size_t now = target.datagrams().size();
    ASSERT_TRUE(spinUntil([&] {
        target.poll();
        return target.datagrams().size() >= now + 2;
    }));
    const auto& last = target.datagrams().back();
    const std::vector<std::uint8_t> immediate = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(last.begin() + 8, last.begin() + 16), immediate) << "OSC's immediate time tag";
}

// A client that joins while a finger rests (it never saw the touch's first
// set), or one that lost the datagram of that first set, learns where the
// finger rests while frames keep flowing (one every millisecond or so, so
// there is never an idle keep-alive): the resting touch's set is repeated
// every keep-alive interval in the ordinary frames.
TEST_F(TUIOClientModelTest, AClientThatJoinsLateOrLosesTheFirstSetLearnsWhereAFingerRests) {
    constexpr double kInterval = 0.2;
    distributor->setKeepAliveInterval(kInterval);
    distributor->setMotionThreshold(3);   // the finger rests: its set is not repeated for motion
    struct Case {
        const char* name;
        std::size_t unseen;   // datagrams the client never gets
    };
    const Case cases[] = {{"the first set is lost", 1}, {"the client joins 20 frames late", 20}};
    std::int32_t label = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client = TUIOClientModel{};
        auto finger = OVBlobLabel::labelWithInteger(++label);
        frame({touch(finger, 250, 125, false)});
        for (std::size_t i = 1; i < c.unseen; ++i) frame({touch(finger, 250, 125, true)});
        target.poll();
        delivered = target.datagrams().size();   // what came so far never reaches the client
        const std::size_t joined = delivered;
        frame({touch(finger, 250, 125, true)});
        deliver();
        EXPECT_EQ(client.cursors.count(label), 0u) << "alive only: not a cursor yet";
        ASSERT_TRUE(spinUntil([&] {
            frame({touch(finger, 250, 125, true)});
            deliver();
            return client.cursors.count(label) == 1;
        }, kInterval + 5.0)) << "the resting finger never reached the client";
        EXPECT_FLOAT_EQ(client.cursors[label].first, 0.25f);
        EXPECT_FLOAT_EQ(client.cursors[label].second, 0.75f) << "TUIO's y runs downward";
        for (std::size_t i = joined; i < target.datagrams().size(); ++i)
            EXPECT_FALSE(isKeepAlive(target.datagrams()[i])) << "frames flowed: no idle keep-alive";
        frame({}, {touch(finger, 250, 125, true)});
        deliver();
        EXPECT_TRUE(client.cursors.empty());
    }
}

// A frame of 72 moving touches: the parts of the split frame each fit the
// reference client's receive buffer, share one fseq and together bring every
// cursor where it is. As one bundle (a limit raised above the buffer) the
// same frame ends that client.
TEST_F(TUIOClientModelTest, A72TouchFrameReachesTheClientWholeInPartsThatFitItsBuffer) {
    OVBlobArray touches;
    for (std::int32_t i = 0; i < 72; ++i) {
        touches.push_back(touch(OVBlobLabel::labelWithInteger(100 + i), 10.0f * static_cast<float>(i + 1),
                                5.0f * static_cast<float>(i + 1), false));
    }
    frame(touches);
    ASSERT_TRUE(spinUntil([&] {
        target.poll();
        return target.datagrams().size() >= 2;
    }));
    EXPECT_EQ(deliver(), 2) << "two parts, both applied";
    EXPECT_EQ(client.tooLong, 0);
    EXPECT_EQ(client.dropped, 0);
    ASSERT_EQ(client.cursors.size(), 72u);
    for (std::int32_t i = 0; i < 72; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(client.cursors.count(100 + i), 1u);
        EXPECT_FLOAT_EQ(client.cursors[100 + i].first, 0.01f * static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(client.cursors[100 + i].second, 1.0f - 0.01f * static_cast<float>(i + 1));
    }
    frame({}, touches);
    deliver();
    ASSERT_TRUE(client.cursors.empty());

    distributor->setMaxBundleSize(65507);
    TUIOClientModel other;
    for (auto& blob : touches) blob = touch(OVBlobLabel::labelWithInteger(blob->label()->intLabel() + 100), 10, 10, false);
    frame(touches);
    target.poll();
    const auto& whole = target.datagrams().back();
    EXPECT_GT(whole.size(), TUIOClientModel::kReceiveBufferSize);
    EXPECT_FALSE(other.receive(whole));
    EXPECT_EQ(other.tooLong, 1) << "one bundle of " << whole.size() << " bytes";
}

} // namespace
