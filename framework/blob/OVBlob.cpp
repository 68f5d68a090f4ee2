#include "framework/blob/OVBlob.h"

#include "platform/Clock.h"

OVBlob::OVBlob(OVBlobPointRef center, OVBlobBoxRef boundingBox, OVBlobEdgeVerticesRef edgeVertices)
    : _createdAt(platform::now()), _trackedSince(_createdAt) {
    setCenter(std::move(center));
    setBoundingBox(std::move(boundingBox));
    setEdgeVertices(std::move(edgeVertices));
    _previousCenter = OVBlobPoint::point();
    _acceleration = OVBlobPoint::point();
    _label = std::make_shared<OVBlobLabel>();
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
    for (const auto& vertex : *_edgeVertices) vertices->push_back(vertex ? vertex->copy() : nullptr);
    auto result = std::make_shared<OVBlob>(_center->copy(), _boundingBox->copy(), std::move(vertices));
    result->_previousCenter = _previousCenter->copy();
    result->_acceleration = _acceleration->copy();
    result->_label = _label->copy();
    result->_isUpdate = _isUpdate;
    result->_createdAt = _createdAt;
    result->_previousCreatedAt = _previousCreatedAt;
    result->_trackedSince = _trackedSince;
    result->_screenWidth = _screenWidth;
    result->_screenHeight = _screenHeight;
    return result;
}
