#include "src/chain/BVTouchMappingStage.h"

#include "framework/OVScreenPreferencesController.h"

namespace {

// The surface's size in its own units; a pixel space of size 0 is the screen's.
BVTouchPosition surfaceSize(const BVTouchSurface& surface, const platform::Rect& screen) {
    if (surface.isPixelSpace && !(surface.width > 0 && surface.height > 0)) return {screen.width, screen.height};
    return {surface.width > 0 ? surface.width : 1, surface.height > 0 ? surface.height : 1};
}

} // namespace

void BVTouchMappingStage::setMapping(const BVTouchMapping& mapping) {
    std::scoped_lock guard(_mappingMutex);
    _mapping = mapping;
}

BVTouchMapping BVTouchMappingStage::mapping() const {
    std::scoped_lock guard(_mappingMutex);
    return _mapping;
}

void BVTouchMappingStage::mapTouches(const OVBlobArray& blobs, const BVTouchSurface* surface) {
    if (surface == nullptr || blobs.empty()) return;
    const BVTouchMapping geometry = mapping();
    const platform::Rect screen = OVScreenPreferencesController::screen();
    for (const OVBlobRef& blob : blobs) placeBlob(*blob, geometry, *surface, screen);
}

BVTouchPosition BVTouchMappingStage::placeOnScreen(const BVTouchMapping& mapping, const BVTouchSurface& surface,
                                                const platform::Rect& screen, BVTouchPosition surfacePoint) {
    const BVTouchPosition size = surfaceSize(surface, screen);
    const BVTouchPosition onMonitor = mapping.map(surfacePoint.x / size.x, surfacePoint.y / size.y);
    return {onMonitor.x * screen.width, screen.height - onMonitor.y * screen.height};
}

void BVTouchMappingStage::placeBlob(OVBlob& blob, const BVTouchMapping& mapping, const BVTouchSurface& surface,
                                    const platform::Rect& screen) {
    const BVTouchPosition size = surfaceSize(surface, screen);
    OVBlobPoint& center = *blob.center();
    const BVTouchPosition placed = placeOnScreen(mapping, surface, screen, {center.x(), center.y()});
    center.setX(static_cast<float>(placed.x));
    center.setY(static_cast<float>(placed.y));
    OVBlobBox& box = *blob.boundingBox();
    const float boxWidth = box.size()->width(), boxHeight = box.size()->height();
    if (boxWidth > 0 || boxHeight > 0) {
        const BVTouchPosition extent = mapping.mapExtent(boxWidth / size.x, boxHeight / size.y);
        const double width = extent.x * screen.width;
        const double height = extent.y * screen.height;
        box.size()->setWidth(static_cast<float>(width));
        box.size()->setHeight(static_cast<float>(height));
        box.origin()->setX(static_cast<float>(placed.x - width / 2));
        box.origin()->setY(static_cast<float>(placed.y - height / 2));
    }
    blob.setScreenSize(static_cast<float>(screen.width), static_cast<float>(screen.height));
}
