/*
 * Folds a backlog of frames into fewer ones. OVMergeTrackingDataRuns cuts it before each later
 * frame that ends a touch and has OVMergeTrackingData reduce each piece to one frame. That
 * function walks the piece oldest first, noting ends and births, then sorts the last frame's
 * living touches into new or updated by those births.
 */
#include "framework/distribution/OVTrackingDataMerge.h"

#include <cstdint>
#include <unordered_set>

namespace {

std::int32_t labelNumber(const OVBlobRef& blob) { return blob->label()->intLabel(); }

} // namespace

OVTrackingDataRef OVMergeTrackingData(std::span<const OVTrackingDataRef> frames) {
    if (frames.empty()) return nullptr;
    if (frames.size() == 1) return frames.front();
    auto merged = std::make_shared<OVTrackingData>();
    merged->source = frames.back()->source;   // callers merge the frames of one source only
    // Label numbers whose current life began within the merged frames.
    std::unordered_set<std::int32_t> bornHere;
    // The same touch (its label object) is never listed as ended twice.
    std::unordered_set<const OVBlobLabel*> endedLabels;
    for (const OVTrackingDataRef& frame : frames) {
        if (!frame) continue;
        for (const OVBlobRef& blob : frame->endedTouches) {
            // Ends come before the same frame's new touches, so a label number that ends and is
            // reused within one frame stays in the set.
            bornHere.erase(labelNumber(blob));
            if (endedLabels.insert(blob->label().get()).second) merged->endedTouches.push_back(blob);
        }
        for (const OVBlobRef& blob : frame->newTouches) bornHere.insert(labelNumber(blob));
    }
    const OVTrackingDataRef& newest = frames.back();
    if (!newest) return merged;
    for (const OVTrackingDataKey key : {kOrvaneTrackingDistributorDataNewTouchesKey,
                                        kOrvaneTrackingDistributorDataUpdatedTouchesKey}) {
        for (const OVBlobRef& blob : OVTrackingDataBlobs(*newest, key)) {
            (bornHere.contains(labelNumber(blob)) ? merged->newTouches : merged->updatedTouches).push_back(blob);
        }
    }
    return merged;
}

std::vector<OVTrackingDataRef> OVMergeTrackingDataRuns(std::span<const OVTrackingDataRef> frames) {
    std::vector<OVTrackingDataRef> merged;
    std::size_t runStart = 0;
    for (std::size_t i = 1; i <= frames.size(); ++i) {
        // With ends in frames 2 and 3 of frames 0 to 4, the runs are 0-1, 2 and 3-4. The size test
        // closes the last run and keeps frames[i] in range.
        const bool endsRun = i == frames.size() || (frames[i] && !frames[i]->endedTouches.empty());
        if (!endsRun) continue;
        merged.push_back(OVMergeTrackingData(frames.subspan(runStart, i - runStart)));
        runStart = i;
    }
    return merged;
}
