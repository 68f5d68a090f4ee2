#pragma once
// The tracking data of one frame: the frame's blobs sorted into new, updated
// and ended touches. A kind of touch the frame does not have is an empty
// array. The distribution center builds one per frame and hands the very same
// object to every distributor; consumers treat it and its blobs as read-only
// and may keep the reference on any thread.

#include "framework/blob/OVBlob.h"

#include <cstdint>
#include <memory>

struct OVTrackingData {
    // Active blobs whose isUpdate is false (first seen in this frame), in frame order.
    OVBlobArray newTouches;
    // Active blobs whose isUpdate is true (continuing touches), in frame order.
    OVBlobArray updatedTouches;
    // The blobs of touches that ended with the previous frame, as last seen.
    OVBlobArray endedTouches;
    // The TUIO source the frame belongs to: 0 is the output's one source (its
    // name as set); N from 1 is the Nth touch screen's own source, whose name
    // has ":N" after its name part (before any "@"), with an alive list,
    // frame numbers and keep-alive of its own. A bridge sends frames of
    // source 0 only, or of sources from 1 only.
    std::uint32_t source = 0;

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
