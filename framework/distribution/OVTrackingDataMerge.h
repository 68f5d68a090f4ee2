#pragma once
// Frames that waited in a consumer's queue, merged into the one frame the
// consumer then processes. The result is the frame the labelizer would have
// made had it seen only the newest report, plus every touch end in between:
// - living: the newest frame's touches (its new and updated ones, their
//   newest blobs, in that frame's order); of these, a touch whose life began
//   within the merged frames is new (so a motion filter reports it and stores
//   its position), the others are updated;
// - ended: every ended touch of every merged frame, each once, oldest first
//   (a touch that started and ended within them included: its end is not
//   lost, and a label that ended and began again is ended first, then new).
// A single frame is answered as it is (the very object); an empty sequence
// gives null.
//
// Threading: a pure function of its argument; the frames are only read.

#include "framework/distribution/OVTrackingData.h"

#include <span>
#include <vector>

OVTrackingDataRef OVMergeTrackingData(std::span<const OVTrackingDataRef> frames);

// What a consumer that fell behind processes instead of `frames`: one merged
// frame per run, where a new run begins at every frame (but the first) that
// ends a touch. So the last values of a touch reach the consumer before its
// end does (merged across its end, a touch that moved and then ended would be
// removed at a position it never had on the wire). The result has at most one
// frame more than `frames` has frames with ends, and is `frames` itself when
// each of them ends a touch.
std::vector<OVTrackingDataRef> OVMergeTrackingDataRuns(std::span<const OVTrackingDataRef> frames);
