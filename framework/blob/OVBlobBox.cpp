/*
 * Builds and duplicates boxes; construction goes through the setters, so both share one null rule.
 */
#include "framework/blob/OVBlobBox.h"

OVBlobBox::OVBlobBox(OVBlobPointRef origin, OVBlobSizeRef size) {
    setOrigin(std::move(origin));
    setSize(std::move(size));
}

void OVBlobBox::setOrigin(OVBlobPointRef origin) {
    _origin = origin ? std::move(origin) : OVBlobPoint::point();
}

void OVBlobBox::setSize(OVBlobSizeRef size) {
    _size = size ? std::move(size) : std::make_shared<OVBlobSize>();
}

OVBlobBoxRef OVBlobBox::copy() const {
    // Copying only the references would let two boxes move together.
    return std::make_shared<OVBlobBox>(_origin->copy(), _size->copy());
}
