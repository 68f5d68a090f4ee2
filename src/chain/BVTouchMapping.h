#pragma once
// Where a contact lands: the geometry from a device's own fractions to the
// fractions of the output monitor, applied in this order:
//   1. the calibration, libinput's matrix (u' = a·u + b·v + c, v' = d·u + e·v + f);
//   2. the rotation, clockwise (90: (1 - v, u); 180: (1 - u, 1 - v); 270: (v, 1 - u));
//   3. the mirror (horizontal: u -> 1 - u; vertical: v -> 1 - v);
//   4. the area the touch surface covers on the monitor ("x y w h").
// Both ends count x to the right and y downward from the top-left corner.
// A calibrated position is kept on the surface (clamped to 0..1): a touch on
// the glass is never placed off the monitor it covers.
//
// A plain value; any thread. The parsers read the settings' texts and answer
// no value for anything malformed.

#include <array>
#include <optional>
#include <string>

enum class BVTouchMirror { none, horizontal, vertical };

struct BVTouchArea {
    double x = 0, y = 0, width = 1, height = 1;
    bool operator==(const BVTouchArea&) const = default;
};

struct BVTouchPosition {
    double x = 0, y = 0;
};

using BVCalibrationMatrix = std::array<double, 6>;
inline constexpr BVCalibrationMatrix kBVIdentityCalibration{1, 0, 0, 0, 1, 0};

struct BVTouchMapping {
    BVCalibrationMatrix calibration = kBVIdentityCalibration;
    int rotation = 0;  // 0, 90, 180 or 270
    BVTouchMirror mirror = BVTouchMirror::none;
    BVTouchArea area;

    // Device fractions -> monitor fractions.
    BVTouchPosition map(double u, double v) const;
    // A contact's extent (a box of `width` x `height` device fractions) ->
    // the extent of the box round it on the monitor, in monitor fractions.
    BVTouchPosition mapExtent(double width, double height) const;
    bool operator==(const BVTouchMapping&) const = default;

    // "a b c d e f" (blanks or commas between); empty text is no value too.
    static std::optional<BVCalibrationMatrix> parseCalibration(const std::string& text);
    static std::string calibrationText(const BVCalibrationMatrix& matrix);
    // "0", "90", "180", "270".
    static std::optional<int> parseRotation(const std::string& text);
    // "none", "horizontal", "vertical".
    static std::optional<BVTouchMirror> parseMirror(const std::string& text);
    static std::string mirrorText(BVTouchMirror mirror);
    // "x y w h": fractions, w and h above 0, the area within 0..1.
    static std::optional<BVTouchArea> parseArea(const std::string& text);
};
