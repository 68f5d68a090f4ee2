#pragma once
// One calibration, without any window: four targets near the corners, one at
// a time, then a fifth in the middle as a check. Each target takes one touch
// (its position when it lifts), read in the device's own fractions before any
// mapping. The matrix is fitted by least squares from the four corners; the
// middle touch, mapped with it, must land within 2 % of the monitor of its
// target (on each axis), else the result is refused. 20 s without a touch,
// or cancel(), ends it with nothing to keep.
//
// Main thread (the view feeds it); not synchronised.

#include "src/chain/BVTouchMapping.h"

#include <optional>
#include <vector>

class BVCalibrationSession {
public:
    static constexpr double kTimeoutSeconds = 20.0;
    static constexpr double kCheckTolerance = 0.02;
    static constexpr int kTargets = 5;

    enum class State { collecting, refused, ready, cancelled };

    // `mapping`: the geometry in use (its rotation, mirror and area stay; its
    // calibration is what is fitted anew). `now`: seconds, any clock.
    BVCalibrationSession(const BVTouchMapping& mapping, double now);

    State state() const { return _state; }
    // The target to touch now (0..4), and where it is in monitor fractions.
    int step() const { return static_cast<int>(_raw.size()); }
    // A touch is down now (it counts when it lifts).
    bool isTouching() const { return _down; }
    static BVTouchPosition target(int step);

    // The contacts of one frame, in device fractions (empty: nothing down).
    void contacts(const std::vector<BVTouchPosition>& fractions, double now);
    // Ends the session when the time without a touch is over.
    void tick(double now);
    void cancel() { _state = State::cancelled; }
    // Starts again from the first target (after a refusal).
    void restart(double now);

    // When ready: the matrix to store.
    std::optional<BVCalibrationMatrix> result() const { return _result; }
    // How far the check touch landed from its target, in monitor fractions
    // (the larger of the two axes); once all five are taken.
    double checkError() const { return _checkError; }

private:
    void take(BVTouchPosition raw);
    void finish();

    BVTouchMapping _mapping;
    State _state = State::collecting;
    double _lastActivity;
    bool _down = false;
    BVTouchPosition _last;
    std::vector<BVTouchPosition> _raw;
    std::optional<BVCalibrationMatrix> _result;
    double _checkError = 0;
};
