// The frame assembler against recordings of protocol B streams (evemu format,
// tests/evdev/recordings), as the reader thread hands events to it.

#include "src/sources/evdev/BVEvdevFrameAssembler.h"
#include "tests/src/sources/evdev/EvemuRecording.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

BVEvdevGeometry testGeometry() {
    BVEvdevGeometry g;
    g.slotCount = 10;
    g.x = {0, 4095};
    g.y = {0, 4095};
    g.touchMajor = BVEvdevAxisRange{0, 4095};
    g.touchMinor = BVEvdevAxisRange{0, 4095};
    return g;
}

struct Recording {
    const char* file;
    std::vector<size_t> touchesAtEachReport;
    size_t distinctTouches;
    std::vector<BVEvdevSlotValues> initialSlots = {};
};

void PrintTo(const Recording& r, std::ostream* os) { *os << r.file; }

// Follows the labels through a sequence of frames (or of takes): a label, once
// gone, never comes back, and no frame holds a label twice.
class LabelHistory {
public:
    void see(const BVEvdevFrame& frame) {
        std::set<int32_t> now;
        for (const BVEvdevContact& c : frame) {
            EXPECT_TRUE(now.insert(c.label).second) << "label " << c.label << " twice in one frame";
            EXPECT_GE(c.label, 1);
            EXPECT_FALSE(_ended.count(c.label)) << "label " << c.label << " came back after it ended";
        }
        for (int32_t label : _alive)
            if (!now.count(label)) _ended.insert(label);
        _alive = now;
        _all.insert(now.begin(), now.end());
    }
    const std::set<int32_t>& all() const { return _all; }
    const std::set<int32_t>& alive() const { return _alive; }

private:
    std::set<int32_t> _alive, _ended, _all;
};

class AssemblerRecordingTest : public testing::TestWithParam<Recording> {};

TEST_P(AssemblerRecordingTest, FramesCountsLabelsAndPositions) {
    const Recording& r = GetParam();
    const BVEvdevGeometry g = testGeometry();
    BVEvdevFrameAssembler assembler(g);
    assembler.setInitialState(r.initialSlots, 0);
    LabelHistory frames;
    frames.see(assembler.frame());
    std::vector<size_t> counts;
    for (const input_event& event : evemu::load(r.file)) {
        if (!assembler.feed(event)) continue;
        counts.push_back(assembler.frame().size());
        frames.see(assembler.frame());
        for (const BVEvdevContact& c : assembler.frame()) {
            EXPECT_GE(c.x, 0);
            EXPECT_LE(c.x, 1);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.y, 1);
        }
    }
    EXPECT_EQ(counts, r.touchesAtEachReport);
    EXPECT_TRUE(frames.alive().empty()) << "a touch that began never ended";
    EXPECT_EQ(frames.all().size(), r.distinctTouches);
    // Labels count from 1 in the order touches began.
    if (!frames.all().empty()) {
        EXPECT_EQ(*frames.all().begin(), 1);
        EXPECT_EQ(*frames.all().rbegin(), static_cast<int32_t>(r.distinctTouches));
    }
}

// A poller slower than the device (one take every third frame, as at a low
// "FramesPerSecond") still sees every touch, each alive in a run of takes and
// then gone for good.
TEST_P(AssemblerRecordingTest, SlowPollerSeesEveryTouchOnceAliveThenEnded) {
    const Recording& r = GetParam();
    BVEvdevFrameAssembler assembler(testGeometry());
    assembler.setInitialState(r.initialSlots, 0);
    LabelHistory frames, takes;
    frames.see(assembler.frame());
    int reports = 0;
    for (const input_event& event : evemu::load(r.file)) {
        if (!assembler.feed(event)) continue;
        frames.see(assembler.frame());
        if (++reports % 3 == 0) takes.see(assembler.takeTouchesSinceLastTake());
    }
    takes.see(assembler.takeTouchesSinceLastTake());
    EXPECT_EQ(takes.all(), frames.all());
    EXPECT_FALSE(assembler.hasUntakenEndedTouches());
    EXPECT_TRUE(assembler.takeTouchesSinceLastTake().empty());
}

std::vector<BVEvdevSlotValues> twoDown() {
    std::vector<BVEvdevSlotValues> slots(10);
    slots[0] = {700, 500, 500, 0, 0};
    slots[2] = {702, 2000, 3000, 0, 0};
    return slots;
}

INSTANTIATE_TEST_SUITE_P(Streams, AssemblerRecordingTest, testing::Values(
    Recording{"two-fingers.evemu", {1, 2, 2, 1, 1, 0}, 2},
    Recording{"ten-fingers.evemu", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 10},
    Recording{"fast-taps.evemu", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 5},
    Recording{"no-slot-event.evemu", {1, 1, 0}, 1},
    Recording{"tracking-id-in-place.evemu", {1, 1, 1, 0}, 2},
    Recording{"already-down.evemu", {2, 1, 0}, 2, twoDown()}));

INSTANTIATE_TEST_SUITE_P(SynDropped, AssemblerRecordingTest, testing::Values(
    Recording{"dropped-moved.evemu", {1, 1, 0}, 1},
    Recording{"dropped-lifted.evemu", {1, 0}, 1},
    Recording{"dropped-new-id.evemu", {1, 1, 0}, 2},
    Recording{"dropped-axes-without-id.evemu", {1, 0, 0}, 1},
    Recording{"dropped-unchanged.evemu", {1, 1, 1, 0}, 1}));

input_event abs(unsigned code, int value) { return input_event{{}, EV_ABS, static_cast<__u16>(code), value}; }
input_event report() { return input_event{{}, EV_SYN, SYN_REPORT, 0}; }

// Corners of the device are the corners of its own area in fractions (y
// downward, as the device counts), out-of-range values are clamped, contact
// sizes are fractions of the axes like positions, and a slot number past the
// device's slots is dropped rather than written past the table.
TEST(AssemblerMapping, CornersSizesAndOutOfRangeInput) {
    BVEvdevFrameAssembler assembler(testGeometry());
    for (auto e : {abs(ABS_MT_SLOT, 0), abs(ABS_MT_TRACKING_ID, 1), abs(ABS_MT_POSITION_X, 0), abs(ABS_MT_POSITION_Y, 0),
                   abs(ABS_MT_TOUCH_MAJOR, 1024), abs(ABS_MT_TOUCH_MINOR, 512),
                   abs(ABS_MT_SLOT, 1), abs(ABS_MT_TRACKING_ID, 2), abs(ABS_MT_POSITION_X, 5000), abs(ABS_MT_POSITION_Y, 4095),
                   abs(ABS_MT_SLOT, 99), abs(ABS_MT_TRACKING_ID, 3), abs(ABS_MT_POSITION_X, 7), abs(ABS_MT_SLOT, -4),
                   abs(ABS_MT_TRACKING_ID, 4)})
        assembler.feed(e);
    ASSERT_TRUE(assembler.feed(report()));
    const BVEvdevFrame& f = assembler.frame();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[0].x, 0);
    EXPECT_DOUBLE_EQ(f[0].y, 0);
    EXPECT_NEAR(f[0].width, 1024 / 4095.0, 1e-12);
    EXPECT_NEAR(f[0].height, 512 / 4095.0, 1e-12);
    EXPECT_DOUBLE_EQ(f[1].x, 1);
    EXPECT_DOUBLE_EQ(f[1].y, 1);
}

// The device going away ends every touch in one frame; labels go on counting
// in the next assembler of the run.
TEST(AssemblerMapping, EndAllEndsEveryTouchAndLabelsContinue) {
    BVEvdevFrameAssembler assembler(testGeometry());
    for (const input_event& event : evemu::load("ten-fingers.evemu")) {
        assembler.feed(event);
        if (assembler.frame().size() == 10) break;
    }
    ASSERT_EQ(assembler.frame().size(), 10u);
    assembler.endAll();
    EXPECT_TRUE(assembler.frame().empty());
    EXPECT_EQ(assembler.takeTouchesSinceLastTake().size(), 10u) << "touches never handed out are handed out once";
    EXPECT_TRUE(assembler.takeTouchesSinceLastTake().empty());
    BVEvdevFrameAssembler next(testGeometry());
    next.setNextLabel(assembler.nextLabel());
    next.setInitialState(twoDown(), 0);
    ASSERT_EQ(next.frame().size(), 2u);
    EXPECT_EQ(next.frame()[0].label, 11);
}

} // namespace
