#pragma once
// One touch in one frame: its center, the center of the previous frame, its
// acceleration, bounding box, optional outline, label and three time stamps.
//
// Every object field is a shared reference and never null: constructors fill
// what they are not given with fresh defaults, and setters store the given
// object itself (a null argument stores a fresh default instead, so readers
// never have to check). createdAt is the construction time unless the reader
// of the touch stamps it with the time of the report it came from.
//
// Threading: not synchronised. The thread that builds a frame fills its blobs;
// once the frame is handed to the distribution center, every consumer treats
// the blobs as read-only. Only the shared label's isNew mark may still change
// (see OVBlobLabel). Two blobs are equal only if they are the same object.

#include "framework/blob/OVBlobBox.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/blob/OVBlockPool.h"

#include <memory>
#include <vector>

class OVBlob;
using OVBlobRef = std::shared_ptr<OVBlob>;
// The blobs of one frame, in the order given by their producer.
using OVBlobArray = std::vector<OVBlobRef>;
// The outline of a touch. Nothing in the bridge fills it; it is only copied.
using OVBlobEdgeVertices = std::vector<OVBlobPointRef>;
using OVBlobEdgeVerticesRef = std::shared_ptr<OVBlobEdgeVertices>;

class OVBlob {
public:
    // Keeps the given objects (null ones become fresh defaults); previous
    // center and acceleration are (0, 0), the label is nil, isUpdate false;
    // one clock reading goes into createdAt and trackedSince.
    explicit OVBlob(OVBlobPointRef center = nullptr, OVBlobBoxRef boundingBox = nullptr,
                    OVBlobEdgeVerticesRef edgeVertices = nullptr);

    // Every part of a blob, as the parts constructor keeps them.
    struct Parts {
        OVBlobPointRef center;
        OVBlobPointRef previousCenter;
        OVBlobVectorRef acceleration;
        OVBlobBoxRef boundingBox;
        OVBlobEdgeVerticesRef edgeVertices;
        OVBlobLabelRef label;
    };
    // Keeps every given part (null ones become fresh defaults); isUpdate
    // false, one clock reading into createdAt and trackedSince.
    explicit OVBlob(Parts parts);

    static OVBlobRef blob() { return std::make_shared<OVBlob>(); }
    // A blob as blob() makes it, but the blob and each of its eight parts
    // (center, previous center, acceleration, box with origin and size,
    // edge vertices, nil label) are made in `pool`: no heap allocation once
    // the pool has served a frame of that size before. The parts are still
    // shared objects of their own; each returns to the pool when its last
    // owner lets go, on whichever thread.
    static OVBlobRef blobInPool(const OVBlockPoolRef& pool);
    static OVBlobRef blobWithCenter(OVBlobPointRef center, OVBlobBoxRef boundingBox = nullptr,
                                    OVBlobEdgeVerticesRef edgeVertices = nullptr) {
        return std::make_shared<OVBlob>(std::move(center), std::move(boundingBox), std::move(edgeVertices));
    }

    const OVBlobPointRef& center() const { return _center; }
    void setCenter(OVBlobPointRef center);
    const OVBlobPointRef& previousCenter() const { return _previousCenter; }
    void setPreviousCenter(OVBlobPointRef previousCenter);
    const OVBlobVectorRef& acceleration() const { return _acceleration; }
    void setAcceleration(OVBlobVectorRef acceleration);
    const OVBlobBoxRef& boundingBox() const { return _boundingBox; }
    void setBoundingBox(OVBlobBoxRef boundingBox);
    const OVBlobEdgeVerticesRef& edgeVertices() const { return _edgeVertices; }
    void setEdgeVertices(OVBlobEdgeVerticesRef edgeVertices);
    const OVBlobLabelRef& label() const { return _label; }
    void setLabel(OVBlobLabelRef label);

    bool isUpdate() const { return _isUpdate; }
    void setIsUpdate(bool isUpdate) { _isUpdate = isUpdate; }
    double createdAt() const { return _createdAt; }
    // Before the blob is labelled: the time of the report it was read from.
    void setCreatedAt(double seconds) { _createdAt = seconds; }
    double previousCreatedAt() const { return _previousCreatedAt; }
    void setPreviousCreatedAt(double seconds) { _previousCreatedAt = seconds; }
    double trackedSince() const { return _trackedSince; }
    void setTrackedSince(double seconds) { _trackedSince = seconds; }

    // The size in pixels of the screen the center and the box are counted in,
    // as the mapping stage placed them; (0, 0) until a stage has (readers then
    // take the screen of the moment). A touch's normalised position is its
    // center over this size, so it does not change when the screen does.
    float screenWidth() const { return _screenWidth; }
    float screenHeight() const { return _screenHeight; }
    void setScreenSize(float width, float height) {
        _screenWidth = width;
        _screenHeight = height;
    }

    // Deep: copies of every record (the box deeply, each edge vertex, the
    // label); the copy shares no object with this blob.
    OVBlobRef copy() const;

private:
    OVBlobPointRef _center;
    OVBlobPointRef _previousCenter;
    OVBlobVectorRef _acceleration;
    OVBlobBoxRef _boundingBox;
    OVBlobEdgeVerticesRef _edgeVertices;
    OVBlobLabelRef _label;
    bool _isUpdate = false;
    double _createdAt;
    double _previousCreatedAt = 0.0;
    double _trackedSince;
    float _screenWidth = 0, _screenHeight = 0;
};
