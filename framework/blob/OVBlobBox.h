#pragma once
// A bounding box: an origin and a size, both held by shared reference and never
// null. Not synchronised (see OVBlobPoint).

#include "framework/blob/OVBlobPoint.h"
#include "framework/blob/OVBlobSize.h"

#include <memory>

class OVBlobBox;
using OVBlobBoxRef = std::shared_ptr<OVBlobBox>;

class OVBlobBox {
public:
    // Keeps the given objects; a null origin or size becomes a fresh (0, 0).
    explicit OVBlobBox(OVBlobPointRef origin = nullptr, OVBlobSizeRef size = nullptr);

    static OVBlobBoxRef box(OVBlobPointRef origin = nullptr, OVBlobSizeRef size = nullptr) {
        return std::make_shared<OVBlobBox>(std::move(origin), std::move(size));
    }

    const OVBlobPointRef& origin() const { return _origin; }
    // Stores the given object itself (a null one becomes a fresh (0, 0)).
    void setOrigin(OVBlobPointRef origin);
    const OVBlobSizeRef& size() const { return _size; }
    void setSize(OVBlobSizeRef size);

    // Deep: a new box holding a copy of the origin and a copy of the size.
    OVBlobBoxRef copy() const;

private:
    OVBlobPointRef _origin;
    OVBlobSizeRef _size;
};
