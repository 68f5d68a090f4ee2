#pragma once
// The bridge's labelizer. The touch source already numbers every touch, so two
// blobs of consecutive frames with the same label number are the same touch:
// it keeps the last blob seen for every number, marks each blob of the new
// frame new or continued, and reports the numbers that did not come back as
// ended. The labels that leave it are always the source's; the base's label
// factory is left exactly as it was by every call.
//
// Threading: callers serialise calls under lock() (the polling thread does).
// The blobs of earlier frames are shared with the output threads by then, so
// a call never writes to them; only the current frame's blobs are changed, and
// the shared label of a continuing touch is marked not new (an atomic mark).

#include "framework/blob/OVBlobLabelizer.h"

#include <unordered_map>
#include <vector>

class BVBlobLabelizer : public OVBlobLabelizer {
public:
    BVBlobLabelizer();

    // Answers `blobs` itself, its blobs updated in place. Never fails:
    // `ignoreErrors` and `error` are not used.
    OVBlobArray labelizeBlobs(const OVBlobArray& blobs, OVBlobArray* unmatchedBlobs, bool ignoreErrors,
                              OVError* error = nullptr) override;
    // The same into the caller's arrays, without making one: `labelled`
    // becomes a copy of `blobs`, `unmatched` the ended touches. (What the
    // polling loop calls: a subclass that changes one changes both.)
    void labelizeBlobsInto(const OVBlobArray& blobs, OVBlobArray& labelled, OVBlobArray& unmatched) override;

    // The numbers of the touches alive after the last call (unordered).
    std::size_t trackedTouchCount() const { return _previousBlobs.size(); }
    OVBlobRef previousBlobForLabel(std::int32_t intLabel) const;

private:
    void continueOrStart(const OVBlobRef& blob);
    // Labels `blobs` and puts the previous frame's blobs that did not come
    // back into `ended` (cleared first).
    void labelize(const OVBlobArray& blobs, OVBlobArray& ended);

    // The last blob of every touch alive in the last frame; the map keeps its
    // own copy of each key.
    std::unordered_map<OVBlobLabel, OVBlobRef> _previousBlobs;
    // Scratch of one call, kept for its storage: the ended numbers.
    std::vector<OVBlobLabel> _endedKeys;
    // Map nodes of ended touches, reused for the next touches that start, so
    // touches coming and going do not allocate once as many were down before.
    std::vector<std::unordered_map<OVBlobLabel, OVBlobRef>::node_type> _spareNodes;
};
