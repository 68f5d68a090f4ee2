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
// Several touch screens (mapDevices()): each device is placed by its own
// surface and settings, onto its own monitor. Desktop-wide (setDesktopWide),
// the pixels and the stamped size are those of the rectangle round every
// screen, so TUIO positions are fractions of the whole desktop; otherwise of
// the device's monitor. A placement is kept per device and worked out again
// only when that device's surface, a setting or the screens change.
//
// Threads: mapTouches() on the polling thread; the setters on the main
// thread; placement() and settingsChanged() on any thread.
// Locks: _placementMutex and _observerMutex are leaves.

#include "framework/blob/OVBlob.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "src/chain/BVTouchInputSource.h"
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
    // What the blob pixels count in (TUIO positions are fractions of it): the
    // screen, or desktop-wide the rectangle round every screen.
    platform::Rect frame;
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
    // Places every device's touches, each by its own surface.
    void mapDevices(const BVDeviceTouchesList& devices);
    // Positions in fractions of the whole desktop rather than of each
    // device's monitor. Main thread, before frames flow.
    void setDesktopWide(bool desktopWide) { _desktopWide = desktopWide; }

    // The store the settings are read from and observed in (it outlives the
    // stage); null: no settings (the identity on the main screen).
    void setSettings(platform::UserDefaults* defaults);
    // A device's own setting was written: worked out again from the next frame.
    void settingsChanged() { ++_generation; }
    // Where the touches of the first device of the last frame land.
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
    // What one device's placement was worked out from, and what the log
    // heard of it. Polling thread only.
    struct Resolved {
        unsigned device = 1;
        BVTouchSurfaceRef surface;
        std::uint64_t generation = 0;
        platform::ScreenListRef screens;
        std::string warnedAbsent;
        bool saidWhere = false;
        BVTouchPlacement placement;
    };

    void mapDevice(unsigned device, const OVBlobArray& blobs, const BVTouchSurfaceRef& surface,
                   const platform::ScreenListRef& screens, std::uint64_t generation, bool named);
    Resolved& resolvedFor(unsigned device);
    void resolve(Resolved& resolved, bool named);
    static void placeBlob(OVBlob& blob, const BVTouchMapping& mapping, const BVTouchSurface& surface,
                          const platform::Rect& screen, const platform::Rect& frame);

    platform::UserDefaults* _defaults = nullptr;  // main thread writes before frames flow
    std::atomic<std::uint64_t> _generation{1};
    std::vector<platform::ObservationRef> _observations;  // after what their callbacks touch

    bool _desktopWide = false;  // main thread writes before frames flow
    // Polling thread only: one per device of the last frame.
    std::vector<Resolved> _resolved;

    mutable std::mutex _placementMutex;  // guards _published
    BVTouchPlacement _published;
    std::mutex _observerMutex;  // guards _rawObserver; held around its calls
    RawTouchObserver _rawObserver;
};
