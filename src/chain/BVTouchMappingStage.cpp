/*
 * Turns each contact from its device's own surface units into pixels of an output screen,
 * rewriting the blobs in place. mapTouches() and mapDevices() pass each device to mapDevice(),
 * which keeps one cached entry per device and calls resolve() only when the surface, the screen
 * list or the settings generation differs from what the entry was made with. Settings callbacks
 * merely raise that generation, so the new lookup happens on the polling thread with its next
 * frame. placeBlob() does the arithmetic from the cached placement, and the front entry's
 * placement is copied out under a mutex for other threads.
 */
#include "src/chain/BVTouchMappingStage.h"

#include "platform/Log.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr platform::Rect kNominalSurfaceScreen{0, 0, 1920, 1080};

// The surface's size in its own units; a pixel space of size 0 is the screen's.
BVTouchPosition surfaceSize(const BVTouchSurface& surface, const platform::Rect& screen) {
    // Dividing by the screen's size here and multiplying by it later cancel out, so under the
    // identity mapping a contact on the screen keeps its x and only has its y turned over.
    if (surface.isPixelSpace && !(surface.width > 0 && surface.height > 0)) return {screen.width, screen.height};
    // A dimension of zero or less becomes 1: the callers never divide by zero, and the coordinate
    // is taken as a fraction already.
    return {surface.width > 0 ? surface.width : 1, surface.height > 0 ? surface.height : 1};
}

bool sameFrame(const platform::Rect& a, const platform::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string whereText(const BVTouchPlacement& placement) {
    char frame[64];
    const platform::Rect& r = placement.screen;
    // The forced sign separates the numbers: a 1920 x 1080 screen at (-1920, 0) reads
    // "1920x1080-1920+0".
    std::snprintf(frame, sizeof frame, "%.0fx%.0f%+.0f%+.0f", r.width, r.height, r.x, r.y);
    if (!placement.hasScreen) return std::string("the touch device's own surface (no screen)");
    return (placement.screenName.empty() ? std::string("the main screen") : placement.screenName) + " (" + frame + ")";
}

} // namespace

BVTouchMappingStage::BVTouchMappingStage() = default;
BVTouchMappingStage::~BVTouchMappingStage() = default;

void BVTouchMappingStage::setSettings(platform::UserDefaults* defaults) {
    _observations.clear();
    _defaults = defaults;
    if (defaults != nullptr) {
        for (const std::string& key : BVTouchScreenSettings::keys())
            _observations.push_back(defaults->observe(key, [this](const std::string&, const platform::DefaultsValue&) {
                settingsChanged();
            }));
    }
    // Needed for a null store too: entries resolved from the former settings must go stale.
    settingsChanged();
}

BVTouchPlacement BVTouchMappingStage::placement() const {
    // The copy is made under the lock, so the caller gets a whole placement that later frames
    // cannot change.
    std::scoped_lock guard(_placementMutex);
    return _published;
}

void BVTouchMappingStage::setRawTouchObserver(RawTouchObserver observer) {
    // mapDevice() holds this mutex while it calls the observer, so an observer must not call this
    // method from inside its own call: the mutex is not recursive.
    std::scoped_lock guard(_observerMutex);
    _rawObserver = std::move(observer);
}

const platform::ScreenInfo* BVTouchMappingStage::chooseScreen(const platform::ScreenList& screens,
                                                              const std::string& name, bool* found) {
    // The first screen with the wanted name wins at once. Until then the first primary one is
    // remembered, and a list without a primary falls back to its front. The result points into
    // `screens` and is valid no longer than that list.
    const platform::ScreenInfo* main = nullptr;
    for (const platform::ScreenInfo& screen : screens) {
        if (!name.empty() && screen.name == name) {
            if (found) *found = true;
            return &screen;
        }
        if (screen.primary && main == nullptr) main = &screen;
    }
    if (found) *found = false;
    return main != nullptr ? main : (screens.empty() ? nullptr : &screens.front());
}

// The rectangle round every screen, in the desktop's coordinates.
static platform::Rect desktopFrame(const platform::ScreenList& screens) {
    if (screens.empty()) return {};
    // Starts from a real screen rather than from 0, because the edges may be negative or lie away
    // from the origin. Screens of 1920 x 1080 at (0, 0) and 1280 x 1024 at (-1280, 0) give left
    // -1280 and right 1920: a frame 3200 wide and 1080 high.
    double left = screens.front().frame.x, top = screens.front().frame.y;
    double right = left + screens.front().frame.width, bottom = top + screens.front().frame.height;
    for (const platform::ScreenInfo& screen : screens) {
        left = std::min(left, screen.frame.x);
        top = std::min(top, screen.frame.y);
        right = std::max(right, screen.frame.x + screen.frame.width);
        bottom = std::max(bottom, screen.frame.y + screen.frame.height);
    }
    return {left, top, right - left, bottom - top};
}

// Polling thread: the placement for the entry's surface with the settings
// and screens it was stamped with. `named`: the log says which device.
void BVTouchMappingStage::resolve(Resolved& resolved, bool named) {
    const BVTouchSurface& surface = *resolved.surface;
    BVTouchScreenConfig config;
    if (_defaults != nullptr) config = BVTouchScreenSettings(*_defaults).configFor(surface.identity);
    const std::string wanted = BVTouchScreenSettings::outputScreenFor(config, surface);
    BVTouchPlacement placement;
    placement.mapping = BVTouchScreenSettings::mappingFor(config, surface);
    placement.identity = surface.identity;
    bool found = false;
    if (const platform::ScreenInfo* screen = chooseScreen(*resolved.screens, wanted, &found)) {
        placement.screenName = screen->name;
        placement.screen = screen->frame;
        placement.hasScreen = true;
    } else if (surface.isPixelSpace && surface.width > 0 && surface.height > 0) {
        placement.screen = platform::Rect{0, 0, surface.width, surface.height};
    } else {
        placement.screen = kNominalSurfaceScreen;
    }
    placement.frame = _desktopWide && placement.hasScreen ? desktopFrame(*resolved.screens) : placement.screen;
    const std::string device = named ? "the touches of " + (surface.identity.empty() ? std::string("a device")
                                                                                      : surface.identity)
                                     : std::string("touches");
    // resolve() runs again for any changed setting, so the absent name is remembered to keep the
    // warning from repeating. Finding the screen clears the memory, and losing it later warns
    // again.
    if (!wanted.empty() && !found && placement.hasScreen && wanted != resolved.warnedAbsent) {
        platform::log(platform::LogLevel::Warning,
                      "output screen \"" + wanted + "\" is not there: " + device + " go to the main screen");
    }
    resolved.warnedAbsent = found ? std::string() : wanted;
    const BVTouchPlacement& before = resolved.placement;
    // Only the screen is compared: a new rotation or calibration alone logs nothing.
    if (placement.screenName != before.screenName || placement.hasScreen != before.hasScreen ||
        !sameFrame(placement.screen, before.screen) || !resolved.saidWhere) {
        platform::log(platform::LogLevel::Info, device + " land on " + whereText(placement));
        resolved.saidWhere = true;
    }
    resolved.placement = std::move(placement);
}

BVTouchMappingStage::Resolved& BVTouchMappingStage::resolvedFor(unsigned device) {
    for (Resolved& resolved : _resolved)
        if (resolved.device == device) return resolved;
    // Growing the vector can move its entries, so a reference returned earlier must not be kept
    // across this call.
    Resolved& added = _resolved.emplace_back();
    added.device = device;
    return added;
}

void BVTouchMappingStage::mapTouches(const OVBlobArray& blobs, const BVTouchSurfaceRef& surface) {
    if (!surface) return;
    mapDevice(1, blobs, surface, platform::screens(), _generation.load(), false);
    if (_resolved.size() > 1) _resolved.resize(1);  // the only device now (mapDevice made entry 1 first)
}

void BVTouchMappingStage::mapDevices(const BVDeviceTouchesList& devices) {
    // One screen list and settings generation for every device of the frame.
    const platform::ScreenListRef screens = platform::screens();
    const std::uint64_t generation = _generation.load();
    for (const BVDeviceTouches& device : devices)
        if (device.surface)
            mapDevice(device.device, device.touches, device.surface, screens, generation, devices.size() > 1);
    // Devices that left are forgotten; no allocation while the set stays.
    if (_resolved.size() > devices.size() || devices.empty()) {
        // Runs after the mapping, when newcomers already have entries. With entries 1 and 2 and a
        // frame of devices 2 and 3, mapping makes three entries against two devices, and entry 1
        // is erased.
        std::erase_if(_resolved, [&](const Resolved& resolved) {
            return std::none_of(devices.begin(), devices.end(), [&](const BVDeviceTouches& device) {
                return device.device == resolved.device && device.surface;
            });
        });
    }
}

void BVTouchMappingStage::mapDevice(unsigned device, const OVBlobArray& blobs, const BVTouchSurfaceRef& surface,
                                    const platform::ScreenListRef& screens, std::uint64_t generation, bool named) {
    {
        std::scoped_lock guard(_observerMutex);
        // Has to come before placeBlob(), which overwrites the surface coordinates the observer
        // wants.
        if (_rawObserver) _rawObserver(blobs, *surface);
    }
    const bool first = _resolved.empty() || _resolved.front().device == device;
    Resolved& resolved = resolvedFor(device);
    // These are the inputs that make an entry stale. _desktopWide is not among them, which is why
    // it must be set before frames flow.
    if (surface != resolved.surface || screens != resolved.screens || generation != resolved.generation) {
        resolved.surface = surface;
        resolved.screens = screens;
        // Stores the number read before resolving, not the current one: a setting written
        // meanwhile has raised the counter, so the next frame resolves again.
        resolved.generation = generation;
        resolve(resolved, named);
        if (first) {
            std::scoped_lock guard(_placementMutex);
            _published = resolved.placement;
        }
    }
    const BVTouchPlacement& placement = resolved.placement;
    // Each blob may pass here once per frame only; a second pass would read screen pixels as
    // surface units.
    for (const OVBlobRef& blob : blobs) placeBlob(*blob, placement.mapping, *surface, placement.screen, placement.frame);
}

BVTouchPosition BVTouchMappingStage::placeOnScreen(const BVTouchMapping& mapping, const BVTouchSurface& surface,
                                                   const platform::Rect& screen, BVTouchPosition surfacePoint) {
    const BVTouchPosition size = surfaceSize(surface, screen);
    const BVTouchPosition onMonitor = mapping.map(surfacePoint.x / size.x, surfacePoint.y / size.y);
    // The mapping counts y downward and the blobs upward, hence the subtraction. On a 1920 x 1080
    // screen, point (0.25, 0.25) of a fraction surface with the identity mapping lands at x = 480,
    // y = 1080 - 270 = 810.
    return {onMonitor.x * screen.width, screen.height - onMonitor.y * screen.height};
}

// `frame` is what the pixels count in: `screen` itself, or a rectangle round
// it (the desktop), whose bottom-left corner is then the origin (y upward).
void BVTouchMappingStage::placeBlob(OVBlob& blob, const BVTouchMapping& mapping, const BVTouchSurface& surface,
                                    const platform::Rect& screen, const platform::Rect& frame) {
    const BVTouchPosition size = surfaceSize(surface, screen);
    OVBlobPoint& center = *blob.center();
    // Distance from the frame's bottom-left corner to the screen's; zero when the two are the
    // same. For a 1920 x 1080 screen at (1920, 0) in a desktop of 3840 x 1440 at (0, 0) it is
    // (1920, 1440 - 1080 = 360).
    const BVTouchPosition offset{screen.x - frame.x, (frame.y + frame.height) - (screen.y + screen.height)};
    BVTouchPosition placed = placeOnScreen(mapping, surface, screen, {center.x(), center.y()});
    placed.x += offset.x;
    placed.y += offset.y;
    center.setX(static_cast<float>(placed.x));
    center.setY(static_cast<float>(placed.y));
    OVBlobBox& box = *blob.boundingBox();
    // Both are read before either is overwritten, since a rotation can make the new width depend
    // on the old height.
    const float boxWidth = box.size()->width(), boxHeight = box.size()->height();
    // A contact without an extent keeps its box untouched, origin included.
    if (boxWidth > 0 || boxHeight > 0) {
        const BVTouchPosition extent = mapping.mapExtent(boxWidth / size.x, boxHeight / size.y);
        const double width = extent.x * screen.width;
        const double height = extent.y * screen.height;
        box.size()->setWidth(static_cast<float>(width));
        box.size()->setHeight(static_cast<float>(height));
        // The box is centred again on the placed contact: a centre at x = 100 with a width of 20
        // gives an origin at 90.
        box.origin()->setX(static_cast<float>(placed.x - width / 2));
        box.origin()->setY(static_cast<float>(placed.y - height / 2));
    }
    blob.setScreenSize(static_cast<float>(frame.width), static_cast<float>(frame.height));
}
