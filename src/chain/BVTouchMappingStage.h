#pragma once
// The one place where a touch's coordinates are worked out. Every touch
// source hands over its contacts in its own surface (BVTouchSurface); the
// stage places them on the output screen, read afresh for every frame, as
// the blob pixels the outputs read: x from the screen's left edge, y upward
// from its bottom edge, in pixels of that screen. Each blob is stamped with
// the size of the screen it was placed on, so its normalised position (what
// TUIO sends) stays what it was when the screen changes under a resting
// finger. Nothing else in the chain converts coordinates.
//
// A contact's box (its extent on the surface, where the device reports one)
// goes through the same geometry: its size is the extent mapped by the
// linear part, its origin the mapped box's bottom-left corner.
//
// Threads: mapTouches() on the polling thread; setMapping() on any thread
// (the geometry answers from the next frame on).

#include "framework/blob/OVBlob.h"
#include "platform/Screen.h"
#include "src/chain/BVTouchMapping.h"
#include "src/chain/BVTouchSurface.h"

#include <mutex>

class BVTouchMappingStage {
public:
    // Places `blobs`, counted in `surface`. A null surface leaves them as they
    // are: a source that already answers screen pixels.
    void mapTouches(const OVBlobArray& blobs, const BVTouchSurface* surface);

    void setMapping(const BVTouchMapping& mapping);
    BVTouchMapping mapping() const;

    // One contact, for tests and the calibration view: `surfacePoint` in the
    // surface's units (y down) to pixels of `screen` (y up).
    static BVTouchPosition placeOnScreen(const BVTouchMapping& mapping, const BVTouchSurface& surface,
                                      const platform::Rect& screen, BVTouchPosition surfacePoint);

private:
    static void placeBlob(OVBlob& blob, const BVTouchMapping& mapping, const BVTouchSurface& surface,
                          const platform::Rect& screen);

    mutable std::mutex _mappingMutex;  // guards _mapping; leaf lock
    BVTouchMapping _mapping;
};
