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
// The geometry (BVTouchMapping) and the output screen come from the device's
// settings (BVTouchScreenSettings) and what the system says of the device;
// they are worked out again when the device, a setting or the screens
// change. A named screen that is not there means the main screen, said once
// in the log; where the touches land is logged whenever it changes. Without any screen (a headless run) the "screen" is the
// device's own surface: a pixel space keeps its size, fractions become a
// nominal 1920 x 1080, so the TUIO values are fractions of the device.
//
// A contact's box (its extent on the surface, where the device reports one)
// goes through the same geometry: its size is the extent round the mapped
// box, its origin the mapped box's bottom-left corner.
//
// Threads: mapTouches() on the polling thread; the setters on the main
// thread; placement() and settingsChanged() on any thread.
// Locks: _placementMutex and _observerMutex are leaves.

#include "framework/blob/OVBlob.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "src/chain/BVTouchMapping.h"
#include "src/chain/BVTouchSurface.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Where the touches land now.
struct BVTouchPlacement {
    std::string screenName;     // the screen chosen; empty for the main screen without a name
    platform::Rect screen;      // its frame (the device's surface when there is no screen)
    bool hasScreen = false;     // false: no screen at all (headless)
    BVTouchMapping mapping;
    std::string identity;       // of the device whose touches are placed
};

class BVTouchMappingStage {
public:
    BVTouchMappingStage();
    ~BVTouchMappingStage();
    BVTouchMappingStage(const BVTouchMappingStage&) = delete;
    BVTouchMappingStage& operator=(const BVTouchMappingStage&) = delete;

    // Places `blobs`, counted in `surface`. A null surface leaves them as they
    // are: a source that already answers screen pixels.
    void mapTouches(const OVBlobArray& blobs, const BVTouchSurfaceRef& surface);

    // The store the settings are read from and observed in (it outlives the
    // stage); null: no settings (the identity on the main screen).
    void setSettings(platform::UserDefaults* defaults);
    // A device's own setting was written: worked out again from the next frame.
    void settingsChanged() { ++_generation; }
    BVTouchPlacement placement() const;

    // Called on the polling thread with each frame's contacts before they are
    // placed (the calibration reads the device's own surface); null clears it.
    // Clearing waits for a call in progress.
    using RawTouchObserver = std::function<void(const OVBlobArray& blobs, const BVTouchSurface& surface)>;
    void setRawTouchObserver(RawTouchObserver observer);

    // One contact: `surfacePoint` in the surface's units (y down) to pixels of
    // `screen` (y up).
    static BVTouchPosition placeOnScreen(const BVTouchMapping& mapping, const BVTouchSurface& surface,
                                         const platform::Rect& screen, BVTouchPosition surfacePoint);
    // The screen named `name` in `screens`, else the main one; `found` tells
    // whether a named one was there. Null for an empty list.
    static const platform::ScreenInfo* chooseScreen(const platform::ScreenList& screens, const std::string& name,
                                                    bool* found = nullptr);

private:
    void resolve(const BVTouchSurfaceRef& surface);
    static void placeBlob(OVBlob& blob, const BVTouchMapping& mapping, const BVTouchSurface& surface,
                          const platform::Rect& screen);

    platform::UserDefaults* _defaults = nullptr;  // main thread writes before frames flow
    std::atomic<std::uint64_t> _generation{1};
    std::vector<platform::ObservationRef> _observations;  // after what their callbacks touch

    // Polling thread only: what the current placement was worked out from.
    BVTouchSurfaceRef _resolvedSurface;
    std::uint64_t _resolvedGeneration = 0;
    platform::ScreenListRef _resolvedScreens;
    std::string _warnedAbsent;
    bool _saidWhere = false;  // the log has heard where the touches land
    BVTouchPlacement _current;

    mutable std::mutex _placementMutex;  // guards _published
    BVTouchPlacement _published;
    std::mutex _observerMutex;  // guards _rawObserver; held around its calls
    RawTouchObserver _rawObserver;
};
