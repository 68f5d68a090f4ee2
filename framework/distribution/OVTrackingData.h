#pragma once
// The tracking data of one frame: the frame's blobs sorted into new, updated
// and ended touches. A kind of touch the frame does not have is an empty
// array. The distribution center builds one per frame and hands the very same
// object to every distributor; consumers treat it and its blobs as read-only
// and may keep the reference on any thread.

#include "framework/blob/OVBlob.h"

#include <memory>

struct OVTrackingData {
    // Active blobs whose isUpdate is false (first seen in this frame), in frame order.
    OVBlobArray newTouches;
    // Active blobs whose isUpdate is true (continuing touches), in frame order.
    OVBlobArray updatedTouches;
    // The blobs of touches that ended with the previous frame, as last seen.
    OVBlobArray endedTouches;

    bool empty() const { return newTouches.empty() && updatedTouches.empty() && endedTouches.empty(); }
};

using OVTrackingDataRef = std::shared_ptr<const OVTrackingData>;

// The three kinds of touch by name, for code that walks them alike:
// `data.*kOrvaneTrackingDistributorDataNewTouchesKey` is `data.newTouches`.
using OVTrackingDataKey = OVBlobArray OVTrackingData::*;
inline constexpr OVTrackingDataKey kOrvaneTrackingDistributorDataNewTouchesKey = &OVTrackingData::newTouches;
inline constexpr OVTrackingDataKey kOrvaneTrackingDistributorDataUpdatedTouchesKey = &OVTrackingData::updatedTouches;
inline constexpr OVTrackingDataKey kOrvaneTrackingDistributorDataEndedTouchesKey = &OVTrackingData::endedTouches;

// The array of `key` in `data` (empty when the frame has none of that kind).
inline const OVBlobArray& OVTrackingDataBlobs(const OVTrackingData& data, OVTrackingDataKey key) { return data.*key; }
