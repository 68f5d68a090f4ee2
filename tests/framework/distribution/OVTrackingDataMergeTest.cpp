/*
 * Checks how queued tracking frames are merged into one frame, and how a queue is split into runs
 * that are merged separately. Cases are written as label numbers; a builder turns them into real
 * frames and can later look up the blob it made for a label in a given frame. The tests compare
 * blob references, so a merged frame passes only if it holds the very objects expected, in the
 * expected order. The run test takes its expected contents from the single merge, so it relies on
 * the table of merge cases for what a merged frame should contain.
 */
#include "framework/distribution/OVTrackingDataMerge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Labels = std::vector<int>;

// One queued frame by label numbers, as the labelizer sorts them.
struct QueuedFrame {
    // The empty defaults let a case name just the lists it needs. Designated initializers must
    // keep this order: added, updated, ended.
    Labels added = {}, updated = {}, ended = {};
};

// Where a blob of the merged frame must come from: its label and the index of
// the queued frame that holds that very blob.
using Origins = std::vector<std::pair<int, int>>;

// The order within the expected lists counts, since they are compared index by index.
struct MergeCase {
    const char* name;
    std::vector<QueuedFrame> queued;
    Origins added, updated, ended;
};

// Builds the queued frames like a labelizer: a touch keeps its label object
// for its life, and every frame has blobs of its own.
class QueuedFrames {
public:
    explicit QueuedFrames(const std::vector<QueuedFrame>& frames) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            auto data = std::make_shared<OVTrackingData>();
            // Ended blobs are built before the erase below, while the map still holds the touch's
            // label object, so an end shares its label with the earlier blobs of that life.
            for (int label : frames[i].ended) data->endedTouches.push_back(blob(label, i, true));
            for (int label : frames[i].ended) _lives.erase(label);
            for (int label : frames[i].added) {
                // A start always gets a fresh label object, so label 5 added in frames 0 and 2 has
                // two distinct objects behind the same number.
                _lives[label] = OVBlobLabel::labelWithInteger(label);
                data->newTouches.push_back(blob(label, i, false));
            }
            for (int label : frames[i].updated) data->updatedTouches.push_back(blob(label, i, true));
            _frames.push_back(std::move(data));
        }
    }
    const std::vector<OVTrackingDataRef>& frames() const { return _frames; }
    // Searches new, then updated, then ended touches and returns the first match, so a frame that
    // both ended and restarted a label would yield the new blob. An index out of range throws.
    OVBlobRef find(int label, int frame) const {
        const OVTrackingData& data = *_frames.at(static_cast<std::size_t>(frame));
        for (const auto* blobs : {&data.newTouches, &data.updatedTouches, &data.endedTouches})
            for (const OVBlobRef& b : *blobs)
                if (b->label()->intLabel() == label) return b;
        return nullptr;
    }

private:
    OVBlobRef blob(int label, std::size_t frame, bool isUpdate) {
        auto& life = _lives[label];
        if (!life) life = OVBlobLabel::labelWithInteger(label);   // a touch down before the first frame
        // The position encodes the origin: touch 2 in frame 1 sits at (1, 2).
        auto b = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(float(frame), float(label)));
        b->setLabel(life);
        b->setIsUpdate(isUpdate);
        return b;
    }
    // Label object of each touch now down, by label number.
    std::map<int, OVBlobLabelRef> _lives;
    std::vector<OVTrackingDataRef> _frames;
};

class TrackingDataMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(TrackingDataMergeTest, QueuedFramesBecomeOneFrame) {
    const MergeCase& c = GetParam();
    QueuedFrames queued(c.queued);
    OVTrackingDataRef merged = OVMergeTrackingData(queued.frames());
    ASSERT_NE(merged, nullptr);
    // A failed ASSERT inside the lambda leaves only the lambda, so the other kinds are still
    // checked. The size check must come first, as the loop indexes the blobs by the expected
    // count.
    auto expectOrigins = [&](const OVBlobArray& blobs, const Origins& origins, const char* kind) {
        ASSERT_EQ(blobs.size(), origins.size()) << kind;
        for (std::size_t i = 0; i < origins.size(); ++i) {
            EXPECT_EQ(blobs[i], queued.find(origins[i].first, origins[i].second))
                << kind << " #" << i << ": touch " << origins[i].first << " from frame " << origins[i].second;
        }
    };
    expectOrigins(merged->newTouches, c.added, "new");
    expectOrigins(merged->updatedTouches, c.updated, "updated");
    expectOrigins(merged->endedTouches, c.ended, "ended");
}

// Rows give the queued frames, then the expected new, updated and ended origins as {label, frame}.
// In the second row touch 2 starts in frame 1 and moves in frame 2, so {2, 2} is expected among
// the new: the kind comes from the start, the blob from the newest frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackingDataMergeTest,
    ::testing::Values(
        MergeCase{"continuing touches take their newest blobs",
                  {{.updated = {1, 2}}, {.updated = {1, 2}}, {.updated = {2, 1}}},
                  {}, {{2, 2}, {1, 2}}, {}},
        MergeCase{"a touch that started in the queue stays new",
                  {{.updated = {1}}, {.added = {2}, .updated = {1}}, {.updated = {1, 2}}},
                  {{2, 2}}, {{1, 2}}, {}},
        MergeCase{"new ones come first, in the newest frame's order",
                  {{.added = {1}}, {.added = {2}, .updated = {1}}},
                  {{2, 1}, {1, 1}}, {}, {}},
        MergeCase{"an end in the middle is kept",
                  {{.updated = {1, 2}}, {.updated = {1}, .ended = {2}}, {.updated = {1}}},
                  {}, {{1, 2}}, {{2, 1}}},
        MergeCase{"a touch that started and ended in the queue is ended once",
                  {{.updated = {1}}, {.added = {3}, .updated = {1}}, {.updated = {1, 3}}, {.updated = {1}, .ended = {3}}},
                  {}, {{1, 3}}, {{3, 3}}},
        MergeCase{"ends in separate frames, each once, oldest first",
                  {{.ended = {1}}, {.ended = {2}}, {.updated = {4}, .ended = {3}}},
                  {}, {{4, 2}}, {{1, 0}, {2, 1}, {3, 2}}},
        MergeCase{"a label that ended and began again is ended and new",
                  {{.updated = {1}}, {.ended = {1}}, {.added = {1}}, {.updated = {1}}},
                  {{1, 3}}, {}, {{1, 1}}},
        MergeCase{"the last lift: nothing living, every end",
                  {{.updated = {1, 2}}, {.updated = {2}, .ended = {1}}, {.ended = {2}}},
                  {}, {}, {{1, 1}, {2, 2}}},
        MergeCase{"two lives of one label end separately",
                  {{.added = {5}}, {.ended = {5}}, {.added = {5}}, {.ended = {5}}},
                  {}, {}, {{5, 1}, {5, 3}}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores here, and names must stay unique
        // after the replacement. The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Runs: a new merged frame begins at every frame (but the first) that ends a
// touch; each run is merged as above. Sizes of the runs, by case.
TEST(TrackingDataMergeRunsTest, ARunEndsBeforeEachFrameThatEndsATouch) {
    struct RunCase {
        const char* name;
        std::vector<QueuedFrame> queued;
        std::vector<std::size_t> runs;   // frames merged into each result
    };
    // In the third case frame 2 of four ends touch 2, so frames 0 and 1 form one run and frames 2
    // and 3 the next: {2, 2}.
    const RunCase cases[] = {
        {"no ends: one frame", {{.updated = {1}}, {.updated = {1}}, {.updated = {1}}}, {3}},
        {"an end first: still one", {{.updated = {1}, .ended = {2}}, {.updated = {1}}}, {2}},
        {"an end in the middle", {{.updated = {1, 2}}, {.updated = {1, 2}}, {.updated = {1}, .ended = {2}}, {.updated = {1}}},
         {2, 2}},
        {"the last lift", {{.updated = {1}}, {.updated = {1}}, {.ended = {1}}}, {2, 1}},
        {"every frame ends one", {{.ended = {1}}, {.ended = {2}}, {.ended = {3}}}, {1, 1, 1}},
    };
    for (const RunCase& c : cases) {
        QueuedFrames queued(c.queued);
        const std::vector<OVTrackingDataRef> runs = OVMergeTrackingDataRuns(queued.frames());
        // Must stop the test on a mismatch, because the loop below indexes the expected sizes by
        // run.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        std::size_t start = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            // The expected sizes must add up to no more than the queued frames, or this span would
            // reach past their end.
            std::span<const OVTrackingDataRef> part(queued.frames().data() + start, c.runs[r]);
            OVTrackingDataRef expected = OVMergeTrackingData(part);
            EXPECT_EQ(runs[r]->newTouches, expected->newTouches) << c.name << ", run " << r;
            EXPECT_EQ(runs[r]->updatedTouches, expected->updatedTouches) << c.name << ", run " << r;
            EXPECT_EQ(runs[r]->endedTouches, expected->endedTouches) << c.name << ", run " << r;
            start += c.runs[r];
        }
    }
}

TEST(TrackingDataMergeEdgeTest, OneFrameIsItselfAndNoneIsNull) {
    auto only = std::make_shared<const OVTrackingData>();
    std::vector<OVTrackingDataRef> one{only};
    EXPECT_EQ(OVMergeTrackingData(one), only) << "the very object, as every distributor got it";
    // An empty queue gives null rather than an empty frame, so a caller must check before using
    // the result.
    EXPECT_EQ(OVMergeTrackingData({}), nullptr);
}

} // namespace
