#include "src/chain/BVTouchMappingStage.h"

#include "platform/Log.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <cstdio>

namespace {

constexpr platform::Rect kNominalSurfaceScreen{0, 0, 1920, 1080};

// The surface's size in its own units; a pixel space of size 0 is the screen's.
BVTouchPosition surfaceSize(const BVTouchSurface& surface, const platform::Rect& screen) {
    if (surface.isPixelSpace && !(surface.width > 0 && surface.height > 0)) return {screen.width, screen.height};
    return {surface.width > 0 ? surface.width : 1, surface.height > 0 ? surface.height : 1};
}

bool sameFrame(const platform::Rect& a, const platform::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string whereText(const BVTouchPlacement& placement) {
    char frame[64];
    const platform::Rect& r = placement.screen;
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
    settingsChanged();
}

BVTouchPlacement BVTouchMappingStage::placement() const {
    std::scoped_lock guard(_placementMutex);
    return _published;
}

void BVTouchMappingStage::setRawTouchObserver(RawTouchObserver observer) {
    std::scoped_lock guard(_observerMutex);
    _rawObserver = std::move(observer);
}

const platform::ScreenInfo* BVTouchMappingStage::chooseScreen(const platform::ScreenList& screens,
                                                              const std::string& name, bool* found) {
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

// Polling thread: the placement for `surface` with the settings and screens of now.
void BVTouchMappingStage::resolve(const BVTouchSurfaceRef& surface) {
    BVTouchScreenConfig config;
    if (_defaults != nullptr) config = BVTouchScreenSettings(*_defaults).configFor(surface->identity);
    const std::string wanted = BVTouchScreenSettings::outputScreenFor(config, *surface);
    BVTouchPlacement placement;
    placement.mapping = BVTouchScreenSettings::mappingFor(config, *surface);
    placement.identity = surface->identity;
    bool found = false;
    if (const platform::ScreenInfo* screen = chooseScreen(*_resolvedScreens, wanted, &found)) {
        placement.screenName = screen->name;
        placement.screen = screen->frame;
        placement.hasScreen = true;
    } else if (surface->isPixelSpace && surface->width > 0 && surface->height > 0) {
        placement.screen = platform::Rect{0, 0, surface->width, surface->height};
    } else {
        placement.screen = kNominalSurfaceScreen;
    }
    if (!wanted.empty() && !found && placement.hasScreen && wanted != _warnedAbsent) {
        platform::log(platform::LogLevel::Warning,
                      "output screen \"" + wanted + "\" is not there: the touches go to the main screen");
    }
    _warnedAbsent = found ? std::string() : wanted;
    if (placement.screenName != _current.screenName ||
        placement.hasScreen != _current.hasScreen || !sameFrame(placement.screen, _current.screen) || !_saidWhere) {
        platform::log(platform::LogLevel::Info, "touches land on " + whereText(placement));
        _saidWhere = true;
    }
    _current = placement;
    std::scoped_lock guard(_placementMutex);
    _published = std::move(placement);
}

void BVTouchMappingStage::mapTouches(const OVBlobArray& blobs, const BVTouchSurfaceRef& surface) {
    if (!surface) return;
    {
        std::scoped_lock guard(_observerMutex);
        if (_rawObserver) _rawObserver(blobs, *surface);
    }
    platform::ScreenListRef screens = platform::screens();
    const std::uint64_t generation = _generation.load();
    if (surface != _resolvedSurface || screens != _resolvedScreens || generation != _resolvedGeneration) {
        _resolvedSurface = surface;
        _resolvedScreens = std::move(screens);
        _resolvedGeneration = generation;
        resolve(surface);
    }
    for (const OVBlobRef& blob : blobs) placeBlob(*blob, _current.mapping, *surface, _current.screen);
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
