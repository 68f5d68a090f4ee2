#include "src/chain/BVBlobLabelizer.h"

#include <algorithm>
#include <vector>

namespace {
// Buckets for more touches than a screen reports, so the map never rehashes.
constexpr std::size_t kExpectedTouches = 64;
} // namespace

BVBlobLabelizer::BVBlobLabelizer() {
    _previousBlobs.reserve(kExpectedTouches);
    _endedKeys.reserve(kExpectedTouches);
    _spareNodes.reserve(kExpectedTouches);
}

OVBlobArray BVBlobLabelizer::labelizeBlobs(const OVBlobArray& blobs, OVBlobArray* unmatchedBlobs, bool, OVError*) {
    OVBlobArray ended;
    labelize(blobs, ended);
    if (unmatchedBlobs != nullptr) *unmatchedBlobs = std::move(ended);
    return blobs;
}

void BVBlobLabelizer::labelizeBlobsInto(const OVBlobArray& blobs, OVBlobArray& labelled, OVBlobArray& unmatched) {
    labelize(blobs, unmatched);
    if (&labelled != &blobs) labelled.assign(blobs.begin(), blobs.end());
}

void BVBlobLabelizer::labelize(const OVBlobArray& blobs, OVBlobArray& ended) {
    // Pass 1: continue or start every touch of this frame; the last blob of a
    // number wins, so a duplicate number continues the first blob.
    for (const auto& blob : blobs) {
        if (blob) continueOrStart(blob);
    }

    // Pass 2: every stored blob that is not of this frame ended. It is reported
    // exactly as last seen. Ending a touch in the base means claiming and
    // giving back a label; that is done on the factory directly, because the
    // stored blob already belongs to an earlier frame's dictionary and must
    // not be written, not even for a moment.
    ended.clear();
    _endedKeys.clear();
    for (const auto& [label, stored] : _previousBlobs) {
        if (std::find(blobs.begin(), blobs.end(), stored) != blobs.end()) continue;
        labelFactory().freeLabel(labelFactory().claimLabel());
        _endedKeys.push_back(label);
        ended.push_back(stored);
    }

    // Pass 3: forget the ended numbers.
    // Their nodes are kept (the blob released) for the touches that start later.
    for (const auto& key : _endedKeys) {
        auto node = _previousBlobs.extract(key);
        if (node.empty()) continue;
        node.mapped().reset();
        _spareNodes.push_back(std::move(node));
    }
}

void BVBlobLabelizer::continueOrStart(const OVBlobRef& blob) {
    auto found = _previousBlobs.find(*blob->label());
    if (found != _previousBlobs.end()) {
        matchOldBlob(found->second, blob);   // the label keeps its number
        found->second = blob;
        return;
    }
    // A new touch: the base marks it new with a claimed label, which goes
    // straight back; the blob keeps the label the source gave it.
    OVBlobLabelRef sourceLabel = blob->label();
    initializeNewBlob(blob);
    labelFactory().freeLabel(blob->label());
    blob->setLabel(sourceLabel);
    if (_spareNodes.empty()) {
        _previousBlobs.emplace(*sourceLabel, blob);
        return;
    }
    auto node = std::move(_spareNodes.back());
    _spareNodes.pop_back();
    node.key() = *sourceLabel;
    node.mapped() = blob;
    _previousBlobs.insert(std::move(node));
}

OVBlobRef BVBlobLabelizer::previousBlobForLabel(std::int32_t intLabel) const {
    auto found = _previousBlobs.find(OVBlobLabel(intLabel));
    return found == _previousBlobs.end() ? nullptr : found->second;
}
