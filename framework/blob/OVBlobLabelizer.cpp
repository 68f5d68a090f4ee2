#include "framework/blob/OVBlobLabelizer.h"

#include "framework/blob/OVNotImplementedException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

std::string readableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

void OVBlobLabelizer::initializeNewBlob(const OVBlobRef& blob) {
    auto label = _labelFactory.claimLabel();
    label->setIsNew(true);
    blob->setLabel(label);
    blob->setIsUpdate(false);
}

namespace {

// Sets `point` to (x, y) as a new object would: written in place when the new
// blob is its only owner (a fresh part, perhaps from the source's pool: no
// allocation), else replaced, so that no other holder sees it change.
void setFreshPoint(const OVBlobRef& blob, const OVBlobPointRef& (OVBlob::*get)() const,
                   void (OVBlob::*set)(OVBlobPointRef), float x, float y) {
    const OVBlobPointRef& point = ((*blob).*get)();
    if (point.use_count() == 1) {
        point->setX(x);
        point->setY(y);
    } else {
        ((*blob).*set)(OVBlobPoint::pointWithX(x, y));
    }
}

} // namespace

void OVBlobLabelizer::matchOldBlob(const OVBlobRef& oldBlob, const OVBlobRef& newBlob) {
    newBlob->setLabel(oldBlob->label());
    newBlob->label()->setIsNew(false);
    // Blobs placed on screens of different sizes (the screen changed under a
    // resting finger): the earlier positions are counted in the new screen's
    // pixels, so that a touch that did not move has no motion.
    float sx = 1.0f, sy = 1.0f;
    if (oldBlob->screenWidth() > 0 && oldBlob->screenHeight() > 0 && newBlob->screenWidth() > 0 &&
        newBlob->screenHeight() > 0) {
        sx = newBlob->screenWidth() / oldBlob->screenWidth();
        sy = newBlob->screenHeight() / oldBlob->screenHeight();
    }
    // A copy of the old center: a point of the new blob's own.
    const OVBlobPoint& old = *oldBlob->center();
    setFreshPoint(newBlob, &OVBlob::previousCenter, &OVBlob::setPreviousCenter, old.x() * sx, old.y() * sy);
    newBlob->setIsUpdate(true);
    newBlob->setPreviousCreatedAt(oldBlob->createdAt());
    newBlob->setTrackedSince(oldBlob->trackedSince());
    // Three positions are needed: a touch in its second frame (the old blob
    // was its first, not an update) has no acceleration yet, not N - 2 O.
    if (!oldBlob->isUpdate()) {
        setFreshPoint(newBlob, &OVBlob::acceleration, &OVBlob::setAcceleration, 0.0f, 0.0f);
        return;
    }
    const OVBlobPoint& now = *newBlob->center();
    const OVBlobPoint& before = *oldBlob->previousCenter();
    setFreshPoint(newBlob, &OVBlob::acceleration, &OVBlob::setAcceleration,
                  now.x() - 2.0f * old.x() * sx + before.x() * sx, now.y() - 2.0f * old.y() * sy + before.y() * sy);
}

void OVBlobLabelizer::prepareUnmatchedBlobForRemoval(const OVBlobRef& blob) {
    _labelFactory.freeLabel(blob->label());
}

OVBlobArray OVBlobLabelizer::labelizeBlobs(const OVBlobArray&, OVBlobArray*, bool, OVError*) {
    throw OVNotImplementedException(readableTypeName(typeid(*this)), "labelizeBlobs");
}
