/*
 * Measures lengths and distances; (3, 4) has length 5.
 */
#include "framework/blob/OVBlobPoint.h"

#include <cmath>

float OVBlobPoint::vectorLength() const {
    return static_cast<float>(std::hypot(static_cast<double>(_x), static_cast<double>(_y)));
}

float OVBlobPoint::distanceFromBlobPoint(const OVBlobPoint& other) const {
    // Widening before subtracting avoids rounding the difference to float.
    return static_cast<float>(std::hypot(static_cast<double>(_x) - other._x, static_cast<double>(_y) - other._y));
}
