/*
 * Holds a width and a height as plain floats, stored as given with no range check, so negative
 * values are kept.
 */
#pragma once
// The extent of a bounding box. Not synchronised (see OVBlobPoint).

#include <memory>

// Declared ahead so that the reference alias exists before the class uses it in its own
// signatures.
class OVBlobSize;
using OVBlobSizeRef = std::shared_ptr<OVBlobSize>;

class OVBlobSize {
public:
    OVBlobSize() = default;
    OVBlobSize(float width, float height) : _width(width), _height(height) {}

    static OVBlobSizeRef sizeWithWidth(float width, float height) { return std::make_shared<OVBlobSize>(width, height); }

    float width() const { return _width; }
    void setWidth(float width) { _width = width; }
    float height() const { return _height; }
    void setHeight(float height) { _height = height; }

    OVBlobSizeRef copy() const { return std::make_shared<OVBlobSize>(_width, _height); }

private:
    float _width = 0;
    float _height = 0;
};
