/*
 * Builds, fills and duplicates touch blobs. Both constructors and the reference setters replace
 * null with a fresh default, which is why copy() can dereference the parts unchecked. Blobs come
 * either from the ordinary heap or, through blobInPool(), entirely from a block pool; copy() uses
 * the heap in both cases.
 */
#include "framework/blob/OVBlob.h"

#include "platform/Clock.h"

#include <type_traits>
#include <utility>

OVBlob::OVBlob(OVBlobPointRef center, OVBlobBoxRef boundingBox, OVBlobEdgeVerticesRef edgeVertices)
    : _createdAt(platform::now()), _trackedSince(_createdAt) {
    setCenter(std::move(center));
    setBoundingBox(std::move(boundingBox));
    setEdgeVertices(std::move(edgeVertices));
    _previousCenter = OVBlobPoint::point();
    _acceleration = OVBlobPoint::point();
    _label = std::make_shared<OVBlobLabel>();
}

// _trackedSince can be initialised from _createdAt because _createdAt is declared first in the
// class.
OVBlob::OVBlob(Parts parts) : _createdAt(platform::now()), _trackedSince(_createdAt) {
    setCenter(std::move(parts.center));
    setPreviousCenter(std::move(parts.previousCenter));
    setAcceleration(std::move(parts.acceleration));
    setBoundingBox(std::move(parts.boundingBox));
    setEdgeVertices(std::move(parts.edgeVertices));
    setLabel(std::move(parts.label));
}

OVBlobRef OVBlob::blobInPool(const OVBlockPoolRef& pool) {
    // The type_identity argument only carries T, so that the lambda can deduce which type to make.
    // allocate_shared puts the object and its reference counts in one pool block.
    auto make = [&pool]<typename T, typename... Args>(std::type_identity<T>, Args&&... args) {
        return std::allocate_shared<T>(OVPoolAllocator<T>(pool), std::forward<Args>(args)...);
    };
    // Each call makes a separate point, so changing the center later leaves the previous center,
    // acceleration and box origin alone.
    auto point = [&] { return make(std::type_identity<OVBlobPoint>{}); };
    Parts parts{point(),
                point(),
                point(),
                make(std::type_identity<OVBlobBox>{}, point(), make(std::type_identity<OVBlobSize>{})),
                make(std::type_identity<OVBlobEdgeVertices>{}),
                make(std::type_identity<OVBlobLabel>{})};
    // All the parts are non-null here, so the setters run by the constructor keep them and make no
    // heap defaults.
    return make(std::type_identity<OVBlob>{}, std::move(parts));
}

void OVBlob::setCenter(OVBlobPointRef center) {
    _center = center ? std::move(center) : OVBlobPoint::point();
}

void OVBlob::setPreviousCenter(OVBlobPointRef previousCenter) {
    _previousCenter = previousCenter ? std::move(previousCenter) : OVBlobPoint::point();
}

void OVBlob::setAcceleration(OVBlobVectorRef acceleration) {
    _acceleration = acceleration ? std::move(acceleration) : OVBlobPoint::point();
}

void OVBlob::setBoundingBox(OVBlobBoxRef boundingBox) {
    _boundingBox = boundingBox ? std::move(boundingBox) : OVBlobBox::box();
}

void OVBlob::setEdgeVertices(OVBlobEdgeVerticesRef edgeVertices) {
    _edgeVertices = edgeVertices ? std::move(edgeVertices) : std::make_shared<OVBlobEdgeVertices>();
}

void OVBlob::setLabel(OVBlobLabelRef label) {
    _label = label ? std::move(label) : std::make_shared<OVBlobLabel>();
}

OVBlobRef OVBlob::copy() const {
    auto vertices = std::make_shared<OVBlobEdgeVertices>();
    vertices->reserve(_edgeVertices->size());
    // A null vertex stays null in the copy, which keeps the count and order of the outline.
    for (const auto& vertex : *_edgeVertices) vertices->push_back(vertex ? vertex->copy() : nullptr);
    auto result = std::make_shared<OVBlob>(_center->copy(), _boundingBox->copy(), std::move(vertices));
    // The constructor has just set zero vectors, a nil label and the present time, so the
    // remaining state is overwritten here. A field added to the class must be added to this list
    // too.
    result->_previousCenter = _previousCenter->copy();
    result->_acceleration = _acceleration->copy();
    // A separate label object: marking the original's label not new later does not reach the copy.
    result->_label = _label->copy();
    result->_isUpdate = _isUpdate;
    result->_createdAt = _createdAt;
    result->_previousCreatedAt = _previousCreatedAt;
    result->_trackedSince = _trackedSince;
    result->_screenWidth = _screenWidth;
    result->_screenHeight = _screenHeight;
    return result;
}
