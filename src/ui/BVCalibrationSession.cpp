/*
 * Runs one calibration as a small state machine. contacts() turns each press and lift into one raw
 * point, take() stores it, and the fifth point makes finish() fit the matrix and check it. The
 * number of stored points is itself the step, so clearing them goes back to the first target.
 */
#include "src/ui/BVCalibrationSession.h"

#include "src/chain/BVCalibrationFit.h"

#include <algorithm>
#include <cmath>

namespace {

// Near the corners (a finger reaches them without touching the bezel), then
// the middle.
constexpr BVTouchPosition kTargetPlaces[BVCalibrationSession::kTargets] = {
    {0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.5, 0.5}};

} // namespace

BVCalibrationSession::BVCalibrationSession(const BVTouchMapping& mapping, double now)
    : _mapping(mapping), _lastActivity(now) {
    _mapping.calibration = kBVIdentityCalibration;
}

BVTouchPosition BVCalibrationSession::target(int step) { return kTargetPlaces[std::clamp(step, 0, kTargets - 1)]; }

void BVCalibrationSession::restart(double now) {
    _raw.clear();
    _result.reset();
    _down = false;
    _checkError = 0;
    _state = State::collecting;
    _lastActivity = now;
}

void BVCalibrationSession::contacts(const std::vector<BVTouchPosition>& fractions, double now) {
    if (_state != State::collecting) return;
    if (!fractions.empty()) {
        _down = true;
        // An empty frame carries no position, so the last one seen is kept for the lift; further
        // fingers are ignored.
        _last = fractions.front();
        _lastActivity = now;
        return;
    }
    if (!_down) return;
    _down = false;
    _lastActivity = now;
    take(_last);
}

void BVCalibrationSession::tick(double now) {
    if (_state == State::collecting && now - _lastActivity > kTimeoutSeconds) _state = State::cancelled;
}

void BVCalibrationSession::take(BVTouchPosition raw) {
    _raw.push_back(raw);
    if (step() == kTargets) finish();
}

void BVCalibrationSession::finish() {
    std::vector<BVTouchPosition> corners(_raw.begin(), _raw.begin() + 4), wanted;
    // The matrix acts before rotation, mirror and area, so the wanted places are taken back
    // through those first.
    for (int i = 0; i < 4; ++i) wanted.push_back(BVCalibrationFit::unmap(_mapping, kTargetPlaces[i]));
    _result = BVCalibrationFit::fit(corners, wanted);
    if (!_result) {
        _checkError = 1;
        _state = State::refused;
        return;
    }
    BVTouchMapping fitted = _mapping;
    fitted.calibration = *_result;
    const BVTouchPosition landed = fitted.map(_raw[4].x, _raw[4].y);
    // A landing at (0.515, 0.47) is off by 0.015 and 0.03; the larger, 0.03, exceeds 0.02 and is
    // refused.
    _checkError = std::max(std::fabs(landed.x - kTargetPlaces[4].x), std::fabs(landed.y - kTargetPlaces[4].y));
    if (_checkError > kCheckTolerance) {
        _result.reset();
        _state = State::refused;
        return;
    }
    _state = State::ready;
}
