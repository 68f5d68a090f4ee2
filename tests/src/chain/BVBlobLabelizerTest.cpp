/*
 * Feeds hand-built frames of numbered touches through one labelizer and checks which touches
 * start, continue and end. Matching goes by label number: the labelizer remembers the last blob of
 * each number, so the outcome of a frame depends on the frames run before it. The helpers build
 * the blobs and reduce results to plain lists, while the fixture's run() passes a frame on and
 * checks what must hold after every call. Later tests cover repeated numbers, a missing out
 * parameter and a screen that changes size under a resting finger.
 */
#include "src/chain/BVBlobLabelizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One touch of a frame as the source makes it: a fresh blob with a center
// and a fresh label of the source's number.
struct Touch {
    // The number that ties blobs of successive frames together. The position defaults to 0, so
    // cases that only concern numbers can write {{1}, {2}}.
    std::int32_t label;
    float x = 0;
};

// Blobs keep the order of the touches, so tests can index them. Each call makes new label objects
// even for a number used before, which lets a test tell a carried-over label from an equal one.
OVBlobArray frame(const std::vector<Touch>& touches) {
    OVBlobArray blobs;
    for (const auto& touch : touches) {
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(touch.x, 0));
        blob->setLabel(OVBlobLabel::labelWithInteger(touch.label));
        blobs.push_back(blob);
    }
    return blobs;
}

// Sorted, so expectations do not depend on the order in which ended touches are reported.
std::vector<std::int32_t> numbers(const OVBlobArray& blobs) {
    std::vector<std::int32_t> result;
    for (const auto& blob : blobs) result.push_back(blob->label()->intLabel());
    std::sort(result.begin(), result.end());
    return result;
}

// Left in frame order, unlike numbers(), because each flag is matched to the touch at the same
// index.
std::vector<bool> updates(const OVBlobArray& blobs) {
    std::vector<bool> result;
    for (const auto& blob : blobs) result.push_back(blob->isUpdate());
    return result;
}

class BVBlobLabelizerTest : public ::testing::Test {
protected:
    // Runs one frame and checks the invariants that hold after every call.
    OVBlobArray run(const OVBlobArray& blobs, OVBlobArray& ended) {
        // Taken before the call to show that labelizing draws no number from the labelizer's own
        // factory: the numbers in use are the source's.
        auto freeBefore = labelizer.labelFactory().freeLabelNumbers();
        auto result = labelizer.labelizeBlobs(blobs, &ended, true);
        EXPECT_EQ(result, blobs);  // the input itself, updated in place
        EXPECT_EQ(labelizer.labelFactory().freeLabelNumbers(), freeBefore);
        EXPECT_TRUE(labelizer.labelFactory().usedLabelNumbers().empty());
        // The amount does not cap the touches: the AllThirtyTwo case tracks 32 at once and it is
        // still 20.
        EXPECT_EQ(labelizer.labelFactory().curLabelAmount(), 20u);
        return result;
    }
    // Carries the memory from frame to frame within a test; GoogleTest builds a new fixture for
    // each test, so no touch leaks into the next.
    BVBlobLabelizer labelizer;
};

TEST_F(BVBlobLabelizerTest, TouchesStartContinueAndEnd) {
    OVBlobArray ended;
    auto first = frame({{1, 10}, {2, 20}});
    // Held from before the first run, because the second frame arrives with a label object of its
    // own and must leave with this one.
    auto firstLabel1 = first[0]->label();
    run(first, ended);
    EXPECT_EQ(updates(first), (std::vector<bool>{false, false}));
    EXPECT_EQ(first[0]->label(), firstLabel1);  // the source's label, kept
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(labelizer.trackedTouchCount(), 2u);

    auto second = frame({{1, 11}, {2, 22}});
    run(second, ended);
    EXPECT_EQ(updates(second), (std::vector<bool>{true, true}));
    EXPECT_EQ(second[0]->label(), firstLabel1);  // one label object for the whole touch
    EXPECT_FALSE(firstLabel1->isNew());
    EXPECT_EQ(second[0]->previousCenter()->x(), 10);
    EXPECT_EQ(second[1]->previousCenter()->x(), 20);
    EXPECT_TRUE(ended.empty());

    auto third = frame({{1, 12}});
    run(third, ended);
    EXPECT_TRUE(third[0]->isUpdate());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], second[1]);  // reported exactly as last seen
    EXPECT_EQ(ended[0]->center()->x(), 22);
    EXPECT_TRUE(ended[0]->isUpdate());
    EXPECT_EQ(ended[0]->label()->intLabel(), 2);
    EXPECT_EQ(labelizer.trackedTouchCount(), 1u);
    EXPECT_EQ(labelizer.previousBlobForLabel(1), third[0]);

    // A number that comes back later starts a new touch.
    auto fourth = frame({{1, 13}, {2, 30}});
    // The array still holds the blob that ended in the third frame, so finding it empty afterwards
    // shows that each call replaces its contents.
    run(fourth, ended);
    EXPECT_EQ(updates(fourth), (std::vector<bool>{true, false}));
    EXPECT_TRUE(ended.empty());
}

TEST_F(BVBlobLabelizerTest, EndedBlobsAreNotWritten) {
    OVBlobArray ended;
    run(frame({{4, 1}}), ended);
    // Fetched before the empty frame, which ends the touch and removes it from the labelizer's
    // memory.
    auto stored = labelizer.previousBlobForLabel(4);
    auto label = stored->label();
    run({}, ended);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], stored);
    EXPECT_EQ(ended[0]->label(), label);
    EXPECT_EQ(label->intLabel(), 4);
}

// Frames that differ only in data: the ended numbers of each frame.
struct SequenceCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<std::vector<Touch>> frames;
    // One list per frame, in ascending order because numbers() sorts.
    std::vector<std::vector<std::int32_t>> endedPerFrame;
    std::size_t trackedAtEnd;
};

class BVBlobLabelizerSequenceTest : public BVBlobLabelizerTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(BVBlobLabelizerSequenceTest, EndedTouchesPerFrame) {
    const auto& c = GetParam();
    // Stops here on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(c.frames.size(), c.endedPerFrame.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        SCOPED_TRACE(i);
        OVBlobArray ended;
        run(frame(c.frames[i]), ended);
        EXPECT_EQ(numbers(ended), c.endedPerFrame[i]);
    }
    EXPECT_EQ(labelizer.trackedTouchCount(), c.trackedAtEnd);
}

// In Replacement, {1, 2} is followed by {2, 3}: 1 is missing and ends, 2 continues, 3 starts, and
// two stay tracked. LastLiftThenIdle expects 5 to end once and not again in the next empty frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, BVBlobLabelizerSequenceTest,
    ::testing::Values(SequenceCase{"EmptyAfterTouches", {{{1}, {2}, {3}}, {}}, {{}, {1, 2, 3}}, 0},
                      SequenceCase{"EmptyAfterEmpty", {{}, {}}, {{}, {}}, 0},
                      SequenceCase{"Replacement", {{{1}, {2}}, {{2}, {3}}}, {{}, {1}}, 2},
                      SequenceCase{"LastLiftThenIdle", {{{5}}, {}, {}}, {{}, {5}, {}}, 0},
                      SequenceCase{"LabelZeroIsOrdinary", {{{0}}, {{0}}, {}}, {{}, {}, {0}}, 0},
                      SequenceCase{"AllThirtyTwo",
                                   {{{1},  {2},  {3},  {4},  {5},  {6},  {7},  {8},  {9},  {10}, {11},
                                     {12}, {13}, {14}, {15}, {16}, {17}, {18}, {19}, {20}, {21}, {22},
                                     {23}, {24}, {25}, {26}, {27}, {28}, {29}, {30}, {31}, {32}},
                                    {}},
                                   {{},
                                    {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
                                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// Blobs are handled in order within a frame: the one at x 1 is remembered first, so the one at x 2
// finds it as its predecessor and then takes its place in the memory.
TEST_F(BVBlobLabelizerTest, DuplicateNumberContinuesTheFirstBlob) {
    OVBlobArray ended;
    auto blobs = frame({{3, 1}, {3, 2}});
    run(blobs, ended);
    EXPECT_EQ(updates(blobs), (std::vector<bool>{false, true}));
    EXPECT_EQ(blobs[1]->previousCenter()->x(), 1);
    EXPECT_TRUE(ended.empty());  // the first is not reported as ended
    EXPECT_EQ(labelizer.previousBlobForLabel(3), blobs[1]);
}

TEST_F(BVBlobLabelizerTest, WithoutTheOutParameterEndedTouchesAreStillForgotten) {
    // Calls the labelizer directly because run() always passes an array.
    labelizer.labelizeBlobs(frame({{1}, {2}}), nullptr, true);
    labelizer.labelizeBlobs(frame({{2}}), nullptr, true);
    EXPECT_EQ(labelizer.trackedTouchCount(), 1u);
    EXPECT_EQ(labelizer.previousBlobForLabel(1), nullptr);
}

TEST_F(BVBlobLabelizerTest, NewTouchKeepsTheSourcesIsNewMark) {
    OVBlobArray ended;
    auto blobs = frame({{9}});
    blobs[0]->label()->setIsNew(true);
    auto other = frame({{8}});
    run(blobs, ended);
    run(other, ended);
    // Checked after a second frame in which touch 9 has ended, so neither starting nor ending a
    // touch clears the mark.
    EXPECT_TRUE(blobs[0]->label()->isNew());
    EXPECT_FALSE(other[0]->label()->isNew());
}

} // namespace

namespace {

// A finger resting while the screen grows from 1000 x 500 to 2000 x 1000:
// its blobs are placed at the same fractions, so it has not moved: no speed
// and no acceleration, although its pixels doubled.
TEST_F(BVBlobLabelizerTest, ATouchRestingWhileTheScreenChangesHasNoMotion) {
    OVBlobArray ended;
    // The fractions stay the same: 250 / 1000 and 500 / 2000 are both 0.25, 100 / 500 and 200 /
    // 1000 are both 0.2.
    const struct { float x, y, width, height; } frames[] = {
        {250, 100, 1000, 500}, {250, 100, 1000, 500}, {500, 200, 2000, 1000}, {500, 200, 2000, 1000}};
    for (const auto& f : frames) {
        OVBlobArray blobs = frame({{1, f.x}});
        blobs[0]->center()->setY(f.y);
        blobs[0]->setScreenSize(f.width, f.height);
        run(blobs, ended);
        // In the third frame the previous center must read 500, not the 250 it was placed at, so
        // it is expressed in the new screen's pixels. The first frame has no predecessor and
        // expects 0.
        EXPECT_FLOAT_EQ(blobs[0]->previousCenter()->x(), blobs[0]->isUpdate() ? f.x : 0) << f.width;
        EXPECT_FLOAT_EQ(blobs[0]->previousCenter()->y(), blobs[0]->isUpdate() ? f.y : 0) << f.width;
        EXPECT_FLOAT_EQ(blobs[0]->acceleration()->x(), 0) << f.width;
        EXPECT_FLOAT_EQ(blobs[0]->acceleration()->y(), 0) << f.width;
    }
}

} // namespace
