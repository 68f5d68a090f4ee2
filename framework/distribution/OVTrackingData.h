#pragma once
// The tracking-data dictionary: one immutable map per frame from up to three
// keys to the blobs of that frame. A key is present only when its array is not
// empty. The distribution center builds one per frame and hands the very same
// object to every distributor; consumers treat the map and its blobs as
// read-only and may keep the reference on any thread.

#include "framework/blob/OVBlob.h"

#include <map>
#include <memory>
#include <string>

// Active blobs whose isUpdate is false (first seen in this frame), in frame order.
inline const std::string kOrvaneTrackingDistributorDataNewTouchesKey = "OrvaneTrackingDataNewTouches";
// Active blobs whose isUpdate is true (continuing touches), in frame order.
inline const std::string kOrvaneTrackingDistributorDataUpdatedTouchesKey = "OrvaneTrackingDataUpdatedTouches";
// The blobs of touches that ended with the previous frame, as last seen.
inline const std::string kOrvaneTrackingDistributorDataEndedTouchesKey = "OrvaneTrackingDataEndedTouches";

using OVTrackingData = std::map<std::string, OVBlobArray>;
using OVTrackingDataRef = std::shared_ptr<const OVTrackingData>;

// The array under `key`, or an empty array when the key is absent.
inline const OVBlobArray& OVTrackingDataBlobs(const OVTrackingData& data, const std::string& key) {
    static const OVBlobArray kEmpty;
    auto it = data.find(key);
    return it == data.end() ? kEmpty : it->second;
}
