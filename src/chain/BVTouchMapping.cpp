/*
 * Turns a touch position on the unit square into its place inside an area of the unit square, and
 * converts the settings behind that to and from text. A position passes through calibration,
 * rotation, mirror and area in that order, and an extent takes the same path without offsets or
 * clamping. The parsers answer nullopt for text they can't use in full, so a caller never gets a
 * half-read setting.
 */
#include "src/chain/BVTouchMapping.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace {

// The corner (0, 0) goes to (1, 0) at 90, (1, 1) at 180 and (0, 1) at 270; any other value leaves
// the point unturned.
BVTouchPosition rotated(int rotation, double u, double v) {
    switch (rotation) {
    case 90: return {1 - v, u};
    case 180: return {1 - u, 1 - v};
    case 270: return {v, 1 - u};
    default: return {u, v};
    }
}

std::optional<std::vector<double>> numbers(const std::string& text, std::size_t count) {
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::istringstream in(spaced);
    std::vector<double> values;
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // The whole word must be a number, so "0.5x" fails; strtod also accepts "inf" and "nan",
        // which the finite check refuses.
        if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
        values.push_back(value);
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

} // namespace

BVTouchPosition BVTouchMapping::map(double u, double v) const {
    const BVCalibrationMatrix& m = calibration;
    // Clamping before the turn keeps the result inside the area: u = 0.98 with an offset of 0.05
    // gives 1.03, held at 1.
    const double cu = std::clamp(m[0] * u + m[1] * v + m[2], 0.0, 1.0);
    const double cv = std::clamp(m[3] * u + m[4] * v + m[5], 0.0, 1.0);
    BVTouchPosition p = rotated(rotation, cu, cv);
    // The mirror follows the rotation, so it flips the turned axes: (0.2, 0.3) at 90 becomes (0.7,
    // 0.2), then horizontally (0.3, 0.2).
    if (mirror == BVTouchMirror::horizontal) p.x = 1 - p.x;
    if (mirror == BVTouchMirror::vertical) p.y = 1 - p.y;
    return {area.x + p.x * area.width, area.y + p.y * area.height};
}

BVTouchPosition BVTouchMapping::mapExtent(double width, double height) const {
    // The box round the calibrated rectangle (a sheared one is wider), turned
    // a quarter when the rotation is; a mirror keeps the extent.
    const BVCalibrationMatrix& m = calibration;
    // Absolute values keep the size positive when calibration flips an axis.
    double w = std::fabs(m[0]) * width + std::fabs(m[1]) * height;
    double h = std::fabs(m[3]) * width + std::fabs(m[4]) * height;
    if (rotation == 90 || rotation == 270) std::swap(w, h);
    return {w * area.width, h * area.height};
}

std::optional<BVCalibrationMatrix> BVTouchMapping::parseCalibration(const std::string& text) {
    auto values = numbers(text, 6);
    if (!values) return std::nullopt;
    BVCalibrationMatrix matrix{};
    std::copy(values->begin(), values->end(), matrix.begin());
    return matrix;
}

std::string BVTouchMapping::calibrationText(const BVCalibrationMatrix& matrix) {
    std::string text;
    for (double value : matrix) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", value == 0 ? 0.0 : value);  // no "-0"
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}

std::optional<int> BVTouchMapping::parseRotation(const std::string& text) {
    for (int rotation : {0, 90, 180, 270})
        if (text == std::to_string(rotation)) return rotation;
    return std::nullopt;
}

std::optional<BVTouchMirror> BVTouchMapping::parseMirror(const std::string& text) {
    if (text == "none") return BVTouchMirror::none;
    if (text == "horizontal") return BVTouchMirror::horizontal;
    if (text == "vertical") return BVTouchMirror::vertical;
    return std::nullopt;
}

std::string BVTouchMapping::mirrorText(BVTouchMirror mirror) {
    switch (mirror) {
    case BVTouchMirror::horizontal: return "horizontal";
    case BVTouchMirror::vertical: return "vertical";
    default: return "none";
    }
}

std::optional<BVTouchArea> BVTouchMapping::parseArea(const std::string& text) {
    auto values = numbers(text, 4);
    if (!values) return std::nullopt;
    const BVTouchArea area{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
    // Lets through decimal fractions whose binary sum lands just above 1.
    constexpr double slack = 1e-9;
    if (area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0 || area.x + area.width > 1 + slack ||
        area.y + area.height > 1 + slack) {
        return std::nullopt;
    }
    return area;
}
