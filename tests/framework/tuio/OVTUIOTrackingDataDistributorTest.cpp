#include "framework/osc/OVTUIO2FrameWriter.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "platform/Clock.h"
#include "tests/framework/distribution/FakeDistribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Labels = std::vector<int>;

struct ObservedFrame {
    Labels living, moved;
    std::uint32_t number;
    bool keepAlive = false;
    std::uint32_t source = 0;
    std::string sourceName = {};
    std::thread::id thread = std::this_thread::get_id();
};

// The clock's milliseconds modulo 2^31, as a run's first frame number.
std::uint32_t clockFrameNumber() { return OVTUIOTrackingDataDistributor::firstFrameNumberForTime(platform::now()); }

// A TUIO distributor whose transport records every frame; the transport can be
// held at a gate to keep a frame "in progress".
class RecordingTUIODistributor : public OVTUIOTrackingDataDistributor {
public:
    ~RecordingTUIODistributor() override {
        openGate();
        stopDistributorAndWait();
    }
    bool canAskReceiversToQuit() const override { return true; }
    using OVTrackingDataDistributor::addReceiver;
    using OVTrackingDataDistributor::removeReceiver;

    bool waitForFrames(std::size_t count) {
        std::unique_lock guard(_mutex);
        return _changed.wait_for(guard, std::chrono::seconds(20), [&] { return _frames.size() >= count; });
    }
    bool waitForTransportEntered(int count) {
        std::unique_lock guard(_mutex);
        return _changed.wait_for(guard, std::chrono::seconds(20), [&] { return _entered >= count; });
    }
    std::vector<ObservedFrame> frames() {
        std::scoped_lock guard(_mutex);
        return _frames;
    }
    void closeGate() {
        std::scoped_lock guard(_mutex);
        _gateOpen = false;
    }
    void openGate() {
        std::scoped_lock guard(_mutex);
        _gateOpen = true;
        _changed.notify_all();
    }
    // Keep-alives have a gate of their own, so that the distribution thread
    // can be held inside a transport call while frames are distributed.
    void holdKeepAlives() {
        std::scoped_lock guard(_mutex);
        _keepAliveGateOpen = false;
    }
    void releaseKeepAlives() {
        std::scoped_lock guard(_mutex);
        _keepAliveGateOpen = true;
        _changed.notify_all();
    }
    bool waitForKeepAliveEntered() {
        std::unique_lock guard(_mutex);
        return _changed.wait_for(guard, std::chrono::seconds(20), [&] { return _keepAliveEntered > 0; });
    }

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& living, const OVBlobArray& moved,
                                             std::uint32_t frameNumber, const OVTUIOFrameSource& source) override {
        std::unique_lock guard(_mutex);
        ++_entered;
        _changed.notify_all();
        _changed.wait(guard, [&] { return _gateOpen; });
        _frames.push_back({labelsOf(living), labelsOf(moved), frameNumber, false, source.number, source.name});
        _changed.notify_all();
    }
    void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& living, const OVBlobArray& resting,
                                                  std::uint32_t lastFrameNumber, const OVTUIOFrameSource& source) override {
        std::unique_lock guard(_mutex);
        ++_keepAliveEntered;
        _changed.notify_all();
        _changed.wait(guard, [&] { return _keepAliveGateOpen; });
        _frames.push_back({labelsOf(living), labelsOf(resting), lastFrameNumber, true, source.number, source.name});
        _changed.notify_all();
    }

private:
    static Labels labelsOf(const OVBlobArray& blobs) {
        Labels labels;
        for (const auto& blob : blobs) labels.push_back(blob->label()->intLabel());
        return labels;
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<ObservedFrame> _frames;
    int _entered = 0;
    int _keepAliveEntered = 0;
    bool _gateOpen = true;
    bool _keepAliveGateOpen = true;
};

struct Touch {
    int label;
    float x, y;
};

struct FrameCase {
    std::vector<Touch> added = {};
    std::vector<Touch> updated = {};
    Labels ended = {};
};

OVBlobRef blobFor(const Touch& touch, bool isUpdate) {
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(touch.x, touch.y));
    blob->setLabel(OVBlobLabel::labelWithInteger(touch.label));
    blob->setIsUpdate(isUpdate);
    return blob;
}

// The tracking data the center would build (for TUIO source `source`).
OVTrackingDataRef dictionaryFor(const FrameCase& frame, std::uint32_t source = 0) {
    OVTrackingData data;
    data.source = source;
    for (const Touch& touch : frame.added) data.newTouches.push_back(blobFor(touch, false));
    for (const Touch& touch : frame.updated) data.updatedTouches.push_back(blobFor(touch, true));
    for (int label : frame.ended) data.endedTouches.push_back(blobFor({label, 0, 0}, true));
    return std::make_shared<const OVTrackingData>(std::move(data));
}

class TUIODistributorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        distributor = std::make_shared<RecordingTUIODistributor>();
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
        distributor->addReceiver(std::make_shared<test_distribution::FakeReceiver>("target"));
    }
    // What the center does: the call under the distributor's own lock.
    void send(const FrameCase& frame, std::uint32_t source = 0) {
        std::scoped_lock guard(distributor->lock());
        distributor->distributeTrackingDataDictionary(dictionaryFor(frame, source));
    }
    std::shared_ptr<RecordingTUIODistributor> distributor;
};

struct MotionCase {
    const char* name;
    float threshold;
    std::vector<FrameCase> frames;
    std::vector<std::pair<Labels, Labels>> expected;   // living, moved per frame
};

class TUIODistributorMotionTest : public TUIODistributorFixture, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(TUIODistributorMotionTest, LivingMovedAndFrameNumbers) {
    const MotionCase& c = GetParam();
    distributor->setMotionThreshold(c.threshold);
    // One at a time: frames that wait together are merged (see below).
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        send(c.frames[i]);
        ASSERT_TRUE(distributor->waitForFrames(i + 1));
    }
    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), c.expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].living, c.expected[i].first) << "frame " << i;
        EXPECT_EQ(frames[i].moved, c.expected[i].second) << "frame " << i;
        EXPECT_EQ(frames[i].number, frames[0].number + i);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TUIODistributorMotionTest,
    ::testing::Values(
        MotionCase{"new touches are living and moved", 5, {{.added = {{1, 0, 0}, {2, 5, 5}}}}, {{{1, 2}, {1, 2}}}},
        MotionCase{"living lists new before updated",
                   5,
                   {{.added = {{1, 0, 0}}}, {.added = {{3, 9, 9}}, .updated = {{1, 0, 0}}}},
                   {{{1}, {1}}, {{3, 1}, {3}}}},
        MotionCase{"distance equal to the threshold moves",
                   5,
                   {{.added = {{1, 100, 100}}}, {.updated = {{1, 103, 104}}}},
                   {{{1}, {1}}, {{1}, {1}}}},
        MotionCase{"less than the threshold stays living only",
                   5,
                   {{.added = {{1, 100, 100}}}, {.updated = {{1, 103, 103}}}},
                   {{{1}, {1}}, {{1}, {}}}},
        MotionCase{"creeping adds up: reported every third frame",
                   5,
                   {{.added = {{1, 0, 0}}}, {.updated = {{1, 2, 0}}}, {.updated = {{1, 4, 0}}}, {.updated = {{1, 6, 0}}},
                    {.updated = {{1, 8, 0}}}, {.updated = {{1, 10, 0}}}, {.updated = {{1, 12, 0}}}},
                   {{{1}, {1}}, {{1}, {}}, {{1}, {}}, {{1}, {1}}, {{1}, {}}, {{1}, {}}, {{1}, {1}}}},
        MotionCase{"threshold 0 reports every update",
                   0,
                   {{.added = {{1, 1, 1}}}, {.updated = {{1, 1, 1}}}, {.updated = {{1, 1, 1}}}},
                   {{{1}, {1}}, {{1}, {1}}, {{1}, {1}}}},
        MotionCase{"an update without a stored position moves",
                   5,
                   {{.updated = {{7, 10, 10}}}, {.updated = {{7, 11, 10}}}},
                   {{{7}, {7}}, {{7}, {}}}},
        MotionCase{"an ended-only frame is empty, numbered, and forgets the position",
                   5,
                   {{.added = {{1, 10, 10}}}, {.ended = {1}}, {.updated = {{1, 10, 10}}}},
                   {{{1}, {1}}, {{}, {}}, {{1}, {1}}}},
        MotionCase{"a label that ends and is new again keeps its new position",
                   5,
                   {{.added = {{1, 0, 0}}}, {.added = {{1, 50, 50}}, .ended = {1}}, {.updated = {{1, 51, 50}}}},
                   {{{1}, {1}}, {{1}, {1}}, {{1}, {}}}},
        MotionCase{"an empty dictionary is still a frame", 5, {{}, {}}, {{{}, {}}, {{}, {}}}}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(TUIODistributorFixture, DefaultsAndIdempotentStartStop) {
    EXPECT_EQ(std::make_shared<RecordingTUIODistributor>()->motionThreshold(), 5.0f);
    EXPECT_TRUE(distributor->startDistributorWithObject({}));   // running: changes nothing
    send({.added = {{1, 0, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(1));
    EXPECT_TRUE(distributor->startDistributorWithObject({}));
    send({.updated = {{1, 9, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(2));
    EXPECT_EQ(distributor->frames()[1].number, distributor->frames()[0].number + 1) << "same run, numbering goes on";
    EXPECT_EQ(distributor->frames()[1].moved, Labels{1});

    distributor->stopDistributor();
    distributor->stopDistributor();   // harmless: no second last frame
    EXPECT_FALSE(distributor->isRunning());
    send({.added = {{2, 0, 0}}});    // dropped while stopped
    const std::uint32_t before = clockFrameNumber();
    ASSERT_TRUE(distributor->startDistributorWithObject({}));
    const std::uint32_t after = clockFrameNumber();
    send({.updated = {{1, 9, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(4));
    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2].living, Labels{}) << "the run's last frame lets every touch go";
    EXPECT_EQ(frames[2].number, frames[1].number + 1);
    if (before <= after) {   // the clock did not wrap at 2^31 ms in between
        EXPECT_GE(frames[3].number, before) << "a new run counts from the clock's milliseconds";
        EXPECT_LE(frames[3].number, after);
    }
    EXPECT_EQ(frames[3].moved, Labels{1}) << "a new run has no stored positions";
}

TEST(TUIOFrameNumberTest, FirstNumberIsTheClocksMillisecondsModulo2To31) {
    EXPECT_EQ(OVTUIOTrackingDataDistributor::firstFrameNumberForTime(0.0), 0u);
    EXPECT_EQ(OVTUIOTrackingDataDistributor::firstFrameNumberForTime(1.2345), 1234u);
    EXPECT_EQ(OVTUIOTrackingDataDistributor::firstFrameNumberForTime(2147483.647), 2147483647u);
    EXPECT_EQ(OVTUIOTrackingDataDistributor::firstFrameNumberForTime(2147483.648), 0u);
    EXPECT_EQ(OVTUIOTrackingDataDistributor::firstFrameNumberForTime(-0.001), 2147483647u);
}

TEST_F(TUIODistributorFixture, WithoutReceiversDictionariesAreDropped) {
    send({.added = {{1, 0, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(1));
    ASSERT_TRUE(distributor->removeReceiver("target"));
    send({.added = {{2, 0, 0}}});        // dropped: no position stored for 2, no number used
    send({.updated = {{1, 50, 0}}});     // dropped: 1 keeps its position at (0, 0)
    distributor->addReceiver(std::make_shared<test_distribution::FakeReceiver>("again"));
    send({.updated = {{1, 1, 0}, {2, 0, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(2));
    ObservedFrame frame = distributor->frames()[1];
    EXPECT_EQ(frame.number, distributor->frames()[0].number + 1);
    EXPECT_EQ(frame.living, (Labels{1, 2}));
    EXPECT_EQ(frame.moved, Labels{2}) << "1 is still near its stored position; 2 was never stored";
}

TEST_F(TUIODistributorFixture, StopDropsQueuedFramesAndSendsTheLastFrameAfterTheOneInProgress) {
    distributor->closeGate();
    send({.added = {{1, 0, 0}}});
    ASSERT_TRUE(distributor->waitForTransportEntered(1));
    send({.added = {{2, 0, 0}}});
    send({.added = {{3, 0, 0}}});
    std::thread stopper([&] { distributor->stopDistributor(); });
    // The stop holds the distributor's lock while it waits for the frame at the gate.
    while (distributor->lock().try_lock()) distributor->lock().unlock();
    distributor->openGate();
    stopper.join();
    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 2u) << "the frame in progress, then the last frame; queued ones dropped";
    EXPECT_EQ(frames[0].living, Labels{1});
    EXPECT_EQ(frames[1].living, Labels{});
    EXPECT_EQ(frames[1].number, frames[0].number + 1);

    ASSERT_TRUE(distributor->startDistributorWithObject({}));
    send({.added = {{4, 0, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(3));
    EXPECT_EQ(distributor->frames()[2].living, Labels{4});
}

// Keep-alive: an idle run repeats the last alive list, all of it as resting
// touches, with the last frame's number; frames that flow get none in between.
TEST_F(TUIODistributorFixture, KeepAliveWhileIdleOnly) {
    auto keepAlives = [](const std::vector<ObservedFrame>& frames) {
        return std::count_if(frames.begin(), frames.end(), [](const ObservedFrame& f) { return f.keepAlive; });
    };
    send({.added = {{1, 10, 10}, {2, 20, 20}}});
    ASSERT_TRUE(distributor->waitForFrames(1));
    distributor->setKeepAliveInterval(0.05);
    send({.updated = {{1, 10, 10}, {2, 20, 20}}});   // the next wait is a timed one
    ASSERT_TRUE(distributor->waitForFrames(5));
    auto frames = distributor->frames();
    ASSERT_FALSE(frames[1].keepAlive);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(frames[i].keepAlive) << i;
        EXPECT_EQ(frames[i].living, (Labels{1, 2}));
        EXPECT_EQ(frames[i].moved, (Labels{1, 2})) << "resting touches are repeated";
        EXPECT_EQ(frames[i].number, frames[1].number) << "the last frame's number";
    }

    // A burst of frames queued while the transport is busy (faster than the
    // interval) is merged into the next frame: no keep-alive in between.
    distributor->closeGate();
    send({.updated = {{1, 10, 10}}});
    ASSERT_TRUE(distributor->waitForTransportEntered(3));
    const std::size_t start = distributor->frames().size();
    for (int i = 0; i < 30; ++i) send({.updated = {{1, 10, 10}}});
    distributor->openGate();
    ASSERT_TRUE(distributor->waitForFrames(start + 2));
    frames = distributor->frames();
    EXPECT_FALSE(frames[start].keepAlive) << "the frame that was in the transport";
    EXPECT_FALSE(frames[start + 1].keepAlive) << "the burst, merged";
    EXPECT_EQ(frames[start + 1].number, frames[start].number + 1) << "one frame number for the whole burst";
    EXPECT_EQ(frames[start + 1].living, Labels{1});
    EXPECT_GE(keepAlives(frames), 3);
}

// While frames flow (touch 2 moves in every one), a resting touch is reported
// again once its last report is an interval old, in an ordinary frame, so a
// client that joined late learns where it rests; with the keep-alive off it
// is never repeated.
TEST_F(TUIODistributorFixture, ARestingTouchIsReportedAgainEveryIntervalWhileFramesFlow) {
    auto restingReportsWithin = [&](std::size_t frameCount, const std::function<bool(std::size_t)>& enough) {
        const std::size_t before = distributor->frames().size();
        std::size_t reports = 0;
        for (std::size_t i = 0; i < frameCount && !enough(reports); ++i) {
            send({.updated = {{1, 10, 10}, {2, 50.0f + 10.0f * static_cast<float>(before + i), 50}}});
            if (!distributor->waitForFrames(before + i + 1)) return reports;
            const ObservedFrame frame = distributor->frames().back();
            EXPECT_FALSE(frame.keepAlive) << "frames flow: no idle keep-alive";
            if (std::count(frame.moved.begin(), frame.moved.end(), 1) == 1) ++reports;
        }
        return reports;
    };
    send({.added = {{1, 10, 10}, {2, 50, 50}}});
    ASSERT_TRUE(distributor->waitForFrames(1));

    EXPECT_EQ(restingReportsWithin(300, [](std::size_t) { return false; }), 0u) << "off: the resting touch stays quiet";

    distributor->setKeepAliveInterval(0.02);
    // Frames at the transport's pace, for as long as it takes (a generous cap).
    EXPECT_EQ(restingReportsWithin(200000, [](std::size_t reports) { return reports >= 3; }), 3u);
    const ObservedFrame last = distributor->frames().back();
    EXPECT_EQ(last.living, (Labels{1, 2}));
}

// A transport that falls behind finds everything that waited merged: the
// newest alive list, every touch that started since reported as new, one
// frame number for all of them; a frame that ends a touch starts a new merged
// frame, so the ended touch's last values go out before its end.
TEST_F(TUIODistributorFixture, FramesThatWaitedAreMergedUpToEachTouchEnd) {
    distributor->closeGate();
    send({.added = {{1, 0, 0}, {2, 0, 0}}});
    ASSERT_TRUE(distributor->waitForTransportEntered(1));
    send({.updated = {{1, 1, 0}, {2, 50, 0}}});
    send({.added = {{3, 7, 7}}, .updated = {{1, 20, 0}, {2, 60, 0}}});
    send({.updated = {{2, 61, 0}, {3, 8, 7}}, .ended = {1}});
    send({.updated = {{2, 70, 0}, {3, 8, 7}}});
    distributor->openGate();
    ASSERT_TRUE(distributor->waitForFrames(3));
    send({.updated = {{2, 70, 0}, {3, 8, 7}}});
    ASSERT_TRUE(distributor->waitForFrames(4));
    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 4u) << "four queued dictionaries became two frames";
    EXPECT_EQ(frames[1].living, (Labels{3, 1, 2}));
    EXPECT_EQ(frames[1].moved, (Labels{3, 1, 2})) << "1's last values (20 px away) go out before its end";
    EXPECT_EQ(frames[1].number, frames[0].number + 1);
    EXPECT_EQ(frames[2].living, (Labels{2, 3})) << "the end, merged with the frame after it";
    EXPECT_EQ(frames[2].moved, (Labels{2})) << "2 moved 10 px in the frame after the end";
    EXPECT_EQ(frames[2].number, frames[0].number + 2);
    EXPECT_EQ(frames[3].moved, Labels{}) << "the merged frames stored the newest positions";
    EXPECT_EQ(frames[3].number, frames[0].number + 3);
}

// Sending on the caller's thread: a frame that finds the transport free goes
// out before distribute returns, on the caller's thread; frames that find the
// distribution thread inside a transport call wait for it, and it sends them
// (merged) before the caller's next frame, in order.
TEST_F(TUIODistributorFixture, OnTheCallersThreadAFreeTransportSendsAtOnceABusyOneQueuesInOrder) {
    const std::thread::id caller = std::this_thread::get_id();
    distributor->setSendsOnCallersThread(true);
    send({.added = {{1, 0, 0}, {2, 0, 0}}});
    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 1u) << "sent before distribute returned";
    EXPECT_EQ(frames[0].thread, caller);

    distributor->holdKeepAlives();
    distributor->setKeepAliveInterval(0.01);
    ASSERT_TRUE(distributor->waitForKeepAliveEntered());   // the thread holds the transport now
    send({.updated = {{1, 10, 0}, {2, 0, 0}}});
    send({.updated = {{1, 10, 0}, {2, 10, 0}}});
    EXPECT_EQ(distributor->frames().size(), 1u) << "queued while the transport is busy";
    distributor->setKeepAliveInterval(0);
    distributor->releaseKeepAlives();
    ASSERT_TRUE(distributor->waitForFrames(3));
    send({.updated = {{1, 20, 0}, {2, 10, 0}}});   // on either thread: it may still be leaving its call
    ASSERT_TRUE(distributor->waitForFrames(4));
    frames = distributor->frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_TRUE(frames[1].keepAlive);
    EXPECT_EQ(frames[2].moved, (Labels{1, 2})) << "the two queued frames, merged";
    EXPECT_NE(frames[2].thread, caller) << "sent by the distribution thread";
    EXPECT_EQ(frames[2].number, frames[0].number + 1);
    EXPECT_EQ(frames[3].moved, Labels{1});
    EXPECT_EQ(frames[3].number, frames[0].number + 2);
}

TEST_F(TUIODistributorFixture, ThresholdMayChangeFromAnotherThreadWhileFramesRun) {
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; !done; ++i) distributor->setMotionThreshold(static_cast<float>(i % 7));
    });
    send({.added = {{1, 0, 0}}});
    ASSERT_TRUE(distributor->waitForFrames(1));
    for (int i = 1; i <= 200; ++i) {
        send({.updated = {{1, static_cast<float>(i), 0}}});
        ASSERT_TRUE(distributor->waitForFrames(static_cast<std::size_t>(i) + 1));
    }
    done = true;
    setter.join();
    auto frames = distributor->frames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].number, frames[0].number + i);
        EXPECT_EQ(frames[i].living, Labels{1});
    }
}

} // namespace

// ---- several TUIO sources in one output ----

struct SourceNameCase {
    std::string name;
    std::uint32_t source;
    std::string tuio11, tuio2;   // tuio2 empty: not checked (this host's address)
};

TEST(TUIOSourceNameTest, NthSourceHasColonNAfterTheNamePartBeforeAnyAt) {
    const std::string app = OVTUIOConstantsSourceName();
    const std::vector<SourceNameCase> cases = {
        {"a@b", 2, "a:2@b", "a:2@b"},
        {"wall-left@10.0.0.5", 2, "wall-left:2@10.0.0.5", "wall-left:2@10.0.0.5"},
        {"a", 1, "a:1", ""},
        {"a@b@c", 3, "a:3@b@c", "a:3@b_c"},
        {"a@b", 0, "a@b", ""},
        {app, 2, app + ":2", ""},
    };
    for (const SourceNameCase& c : cases) {
        SCOPED_TRACE(c.name + " #" + std::to_string(c.source));
        EXPECT_EQ(OVTUIOSourceNameForSource(c.name, c.source), c.tuio11);
        if (!c.tuio2.empty()) {
            EXPECT_EQ(OVTUIO2SourceString(c.name, c.source), c.tuio2);
        }
    }
    // TUIO 2.0 without an address: this host's, with the number as the instance.
    const std::string bare = OVTUIO2SourceString("a:x", 4);
    EXPECT_TRUE(bare.starts_with("a_x:4@")) << bare;
    EXPECT_GT(bare.size(), std::string("a_x:4@").size());
    EXPECT_EQ(OVTUIO2SourceString("a", 0), OVTUIO2SourceString("a")) << "source 0 keeps its process instance";
}

std::vector<ObservedFrame> framesOf(const std::vector<ObservedFrame>& frames, std::uint32_t source) {
    std::vector<ObservedFrame> out;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
                 [source](const ObservedFrame& frame) { return frame.source == source; });
    return out;
}

// Two touch screens, each with label 1: their alive lists, motion filters
// and frame numbers never mix; a source's first frame takes the clock rule;
// the run's end lets every source's touches go, and source 0, which never
// sent, sends no last frame of the bare name.
TEST_F(TUIODistributorFixture, EachSourceHasItsOwnAliveListMotionFilterFrameNumbersAndLastFrame) {
    distributor->setSourceName("wall@10.0.0.5");
    distributor->setSendsOnCallersThread(true);   // each frame out before the next: none merged
    const std::uint32_t before = clockFrameNumber();
    send({.added = {{1, 0, 0}}}, 1);
    send({.added = {{1, 100, 100}}}, 2);
    send({.updated = {{1, 2, 0}}}, 1);        // 2 px from source 1's own report: resting
    send({.updated = {{1, 103, 100}}}, 2);    // 3 px: resting too, though 103 px from source 1's
    send({.updated = {{1, 120, 100}}}, 2);    // moved
    send({.ended = {1}}, 1);                  // source 1's finger lifts; source 2's stays
    send({.updated = {{1, 121, 100}}}, 2);
    ASSERT_TRUE(distributor->waitForFrames(7));
    const std::uint32_t after = clockFrameNumber();
    distributor->stopDistributor();
    const auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 9u) << "seven frames and one last frame for each of the two sources";
    EXPECT_TRUE(framesOf(frames, 0).empty()) << "source 0 never sent: no frame of the bare name";

    struct Expected {
        std::uint32_t source;
        std::string name;
        std::vector<std::pair<Labels, Labels>> frames;   // living, moved
    };
    for (const Expected& expected : {
             Expected{1, "wall:1@10.0.0.5", {{{1}, {1}}, {{1}, {}}, {{}, {}}, {{}, {}}}},
             Expected{2, "wall:2@10.0.0.5", {{{1}, {1}}, {{1}, {}}, {{1}, {1}}, {{1}, {}}, {{}, {}}}},
         }) {
        SCOPED_TRACE("source " + std::to_string(expected.source));
        const auto own = framesOf(frames, expected.source);
        ASSERT_EQ(own.size(), expected.frames.size());
        for (std::size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(own[i].living, expected.frames[i].first) << i;
            EXPECT_EQ(own[i].moved, expected.frames[i].second) << i;
            EXPECT_EQ(own[i].number, own[0].number + i) << "its own numbers, one more per frame";
            EXPECT_EQ(own[i].sourceName, expected.name);
        }
        if (before <= after) {
            EXPECT_GE(own[0].number, before) << "a source's first frame counts from the clock";
            EXPECT_LE(own[0].number, after);
        }
    }
}

// Frames of two sources that waited while a frame was being sent are merged
// per source (each source's order kept), never into one frame.
TEST_F(TUIODistributorFixture, FramesThatWaitedAreMergedPerSourceNeverAcross) {
    distributor->closeGate();
    send({.added = {{1, 0, 0}}}, 1);
    ASSERT_TRUE(distributor->waitForTransportEntered(1));
    send({.added = {{7, 500, 0}}}, 2);
    send({.updated = {{1, 50, 0}}}, 1);
    send({.updated = {{7, 600, 0}}}, 2);
    send({.ended = {7}}, 2);
    send({.updated = {{1, 60, 0}}}, 1);
    distributor->openGate();
    ASSERT_TRUE(distributor->waitForFrames(4));
    const auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 4u);
    for (const ObservedFrame& frame : frames) {
        const Labels labels = frame.living;
        const Labels foreign = frame.source == 1 ? Labels{7} : Labels{1};
        EXPECT_TRUE(std::find(labels.begin(), labels.end(), foreign[0]) == labels.end()) << "no touch of the other source";
    }
    EXPECT_EQ(frames[1].source, 2u) << "the sources in the order of their first waiting frame";
    EXPECT_EQ(frames[1].living, Labels{7}) << "source 2's start and move, merged up to its end";
    EXPECT_EQ(frames[2].source, 2u);
    EXPECT_EQ(frames[2].living, Labels{});
    EXPECT_EQ(frames[2].number, frames[1].number + 1);
    EXPECT_EQ(frames[3].source, 1u);
    EXPECT_EQ(frames[3].moved, Labels{1}) << "source 1's two moves, merged";
    EXPECT_EQ(frames[3].number, frames[0].number + 1);
}

// A source whose touch rests gets its keep-alive (its own alive list and last
// number) while the other source's frames keep flowing.
TEST_F(TUIODistributorFixture, KeepAlivePerSourceAlsoWhileAnotherSourceSends) {
    send({.added = {{1, 0, 0}}}, 1);
    send({.added = {{2, 0, 0}}}, 2);
    ASSERT_TRUE(distributor->waitForFrames(2));
    const std::uint32_t lastOfSource1 = distributor->frames()[0].number;
    distributor->setKeepAliveInterval(0.05);
    float x = 0;
    const auto keepAliveOfSource1 = [&] {
        for (const ObservedFrame& frame : distributor->frames())
            if (frame.keepAlive && frame.source == 1) return true;
        return false;
    };
    const double deadline = platform::monotonicSeconds() + 20;
    while (!keepAliveOfSource1() && platform::monotonicSeconds() < deadline) {
        const std::size_t count = distributor->frames().size();
        send({.updated = {{2, x += 10, 0}}}, 2);
        ASSERT_TRUE(distributor->waitForFrames(count + 1));
    }
    ASSERT_TRUE(keepAliveOfSource1());
    for (const ObservedFrame& frame : distributor->frames()) {
        if (!frame.keepAlive) continue;
        EXPECT_NE(frame.source, 0u) << "source 0 never sent: no keep-alive of the bare name";
        if (frame.source != 1) continue;
        EXPECT_EQ(frame.living, Labels{1});
        EXPECT_EQ(frame.moved, Labels{1}) << "its resting touch repeated";
        EXPECT_EQ(frame.number, lastOfSource1);
    }
}
