#pragma once
// A point in the touch source's pixel coordinates; also the vector type of a
// blob's acceleration. Not synchronised: a point is changed only by the thread
// that built its frame, before the frame is handed on.

#include <memory>

class OVBlobPoint;
using OVBlobPointRef = std::shared_ptr<OVBlobPoint>;
using OVBlobVector = OVBlobPoint;
using OVBlobVectorRef = OVBlobPointRef;

class OVBlobPoint {
public:
    OVBlobPoint() = default;
    OVBlobPoint(float x, float y) : _x(x), _y(y) {}

    static OVBlobPointRef point() { return std::make_shared<OVBlobPoint>(); }
    static OVBlobPointRef pointWithX(float x, float y) { return std::make_shared<OVBlobPoint>(x, y); }

    float x() const { return _x; }
    void setX(float x) { _x = x; }
    float y() const { return _y; }
    void setY(float y) { _y = y; }

    // Euclidean length of (x, y), computed in double precision.
    float vectorLength() const;
    // Euclidean distance to `other`, computed in double precision.
    float distanceFromBlobPoint(const OVBlobPoint& other) const;

    // An independent point with the same coordinates.
    OVBlobPointRef copy() const { return std::make_shared<OVBlobPoint>(_x, _y); }

private:
    float _x = 0;
    float _y = 0;
};
