#pragma once
// Fitting libinput's calibration matrix to touches of known targets. The
// targets are places on the monitor; the matrix works in the device's own
// fractions before the rotation, mirror and area, so each target is first
// taken back through those (unmapped) and the matrix fitted by least squares
// from the touches' raw fractions to these places.
//
// Plain functions; any thread.

#include "src/chain/BVTouchMapping.h"

#include <optional>
#include <vector>

class BVCalibrationFit {
public:
    // Where `onMonitor` (fractions of the monitor) is in the calibrated device
    // fractions of `mapping` (its calibration is not used).
    static BVTouchPosition unmap(const BVTouchMapping& mapping, BVTouchPosition onMonitor);
    // The matrix that takes each `raw[i]` closest to `calibrated[i]` (at least
    // three points not on one line); no value when they do not determine one.
    static std::optional<BVCalibrationMatrix> fit(const std::vector<BVTouchPosition>& raw,
                                                  const std::vector<BVTouchPosition>& calibrated);
};
