/*
 * Computes the six numbers of an affine matrix from pairs of raw and wanted positions. unmap
 * yields the wanted side by undoing a mapping's steps, last applied first. fit sums the normal
 * equations over the pairs and solves them once per axis with a shared determinant.
 */
#include "src/chain/BVCalibrationFit.h"

#include <array>
#include <cmath>

namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

double determinant(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cramer's rule on the normal equations; `det` is that of `m`.
std::array<double, 3> solve(const Matrix3& m, const std::array<double, 3>& b, double det) {
    std::array<double, 3> x{};
    for (int column = 0; column < 3; ++column) {
        Matrix3 replaced = m;
        for (int row = 0; row < 3; ++row) replaced[row][column] = b[row];
        x[column] = determinant(replaced) / det;
    }
    return x;
}

} // namespace

BVTouchPosition BVCalibrationFit::unmap(const BVTouchMapping& mapping, BVTouchPosition onMonitor) {
    const BVTouchArea& area = mapping.area;
    // An area without width leaves x alone instead of dividing by zero. With area.x 0.5 and width
    // 0.5, 0.75 becomes 0.5.
    double x = area.width > 0 ? (onMonitor.x - area.x) / area.width : onMonitor.x;
    double y = area.height > 0 ? (onMonitor.y - area.y) / area.height : onMonitor.y;
    if (mapping.mirror == BVTouchMirror::horizontal) x = 1 - x;
    if (mapping.mirror == BVTouchMirror::vertical) y = 1 - y;
    // At 90, (0.2, 0.3) goes back to (0.3, 0.8); a value not listed counts as no turn.
    switch (mapping.rotation) {  // the inverse of each turn
    case 90: return {y, 1 - x};
    case 180: return {1 - x, 1 - y};
    case 270: return {1 - y, x};
    default: return {x, y};
    }
}

std::optional<BVCalibrationMatrix> BVCalibrationFit::fit(const std::vector<BVTouchPosition>& raw,
                                                         const std::vector<BVTouchPosition>& calibrated) {
    if (raw.size() < 3 || raw.size() != calibrated.size()) return std::nullopt;
    // Normal equations of the rows [u v 1]: one system for x', one for y'.
    Matrix3 normal{};
    std::array<double, 3> forX{}, forY{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::array<double, 3> row{raw[i].x, raw[i].y, 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) normal[r][c] += row[r] * row[c];
            forX[r] += row[r] * calibrated[i].x;
            forY[r] += row[r] * calibrated[i].y;
        }
    }
    const double det = determinant(normal);
    // Touches all on one line (or one point) fix no matrix.
    if (!(std::fabs(det) > 1e-9)) return std::nullopt;
    const std::array<double, 3> a = solve(normal, forX, det);
    const std::array<double, 3> d = solve(normal, forY, det);
    BVCalibrationMatrix matrix{a[0], a[1], a[2], d[0], d[1], d[2]};
    // The determinant depends on `raw` alone, so a non-finite `calibrated` value gets past the
    // check above and is caught here.
    for (double value : matrix)
        if (!std::isfinite(value)) return std::nullopt;
    return matrix;
}
