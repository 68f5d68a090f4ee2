// --list-devices: what the evdev source would find, without starting it.

#include "src/sources/evdev/BVEvdevTouchInputSource.h"

#include "platform/Screen.h"
#include "src/app/BVLocalized.h"
#include "src/app/BVSettings.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/chain/BVTouchScreenSettings.h"

#include <cerrno>
#include <cstdio>

namespace {

// Where the device's touches land, as the mapping stage resolves it.
std::string monitorText(const BVTouchScreenSettings& settings, const BVTouchSurface& surface,
                        const platform::ScreenList& screens) {
    // Has to come first, because the screen chosen below is dereferenced unconditionally.
    if (screens.empty()) return BVLocalized("ListDeviceNoScreen");
    const std::string named = BVTouchScreenSettings::outputScreenFor(settings.configFor(surface.identity), surface);
    bool found = false;
    const platform::ScreenInfo* screen = BVTouchMappingStage::chooseScreen(screens, named, &found);
    std::string text = BVLocalizedFormat("ListDeviceScreen", {screen->name.empty() ? std::string("\"\"") : screen->name});
    // A configured monitor that is not connected is named after the screen that takes its place,
    // so the line shows both.
    if (!named.empty() && !found) text += " " + BVLocalizedFormat("ListDeviceScreenMissing", {named});
    return text;
}

} // namespace

// Opens the candidates one after another in node order and appends a line for each, with the
// reason where one is refused. Each device is let go at the end of its pass, so this loop holds no
// more than one open.
std::string BVEvdevTouchInputSource::listDevices(const platform::UserDefaults& defaults) {
    const std::string wanted = BVSettings::touchDevice(defaults);
    const bool everyDevice = BVSettings::touchScreens(defaults) != BVSettings::TouchScreens::first;
    const BVTouchScreenSettings settings(defaults);
    const platform::ScreenListRef screens = platform::screens();
    std::string text;
    bool chosen = false;
    BVEvdevDiscovery discovery;
    for (const BVEvdevCandidate& candidate : discovery.enumerate()) {
        OVError error;
        BVEvdevDeviceRef device = BVEvdevDevice::open(candidate.node, candidate.udevSaysTouchScreen, &error);
        if (!device) {
            // The node went away between the enumeration and the open, or has no device behind it,
            // so it gets no line. A refused device carries code -2, which does not collide with
            // ENOENT (2).
            if (error.code == ENOENT || error.code == ENODEV) continue;
            text += candidate.node + "  " + BVLocalizedFormat("ListRefused", {error.localizedDescription()}) + "\n";
            continue;
        }
        const BVEvdevDeviceInfo& info = device->info();
        char ids[16];
        // The masks keep each id to four hex digits, so the text is nine characters plus the
        // terminator and fits the buffer: 0x12 and 0xab give "0012:00ab".
        std::snprintf(ids, sizeof ids, "%04x:%04x", static_cast<unsigned>(info.vendor) & 0xffff,
                      static_cast<unsigned>(info.product) & 0xffff);
        const BVEvdevGeometry& g = info.geometry;
        text += info.node + "  \"" + info.name + "\"  " + ids + "  " +
                BVLocalizedFormat("ListSlots", {std::to_string(info.slotCount)}) + "  " +
                BVLocalizedFormat("EvdevAxisRangesFormat", {std::to_string(g.x.minimum), std::to_string(g.x.maximum),
                                                            std::to_string(g.y.minimum), std::to_string(g.y.maximum)});
        if (!candidate.outputName.empty()) text += "  WL_OUTPUT=" + candidate.outputName;
        if (!candidate.calibration.empty()) text += "  LIBINPUT_CALIBRATION_MATRIX=\"" + candidate.calibration + "\"";
        text += "  " + monitorText(settings, *surfaceFor(info, candidate), *screens);
        // When only the first device is used, the first match in node order is marked and later
        // matches get no note: with event3 and event5 both matching, event3 is in use and event5
        // ends after its monitor text. A refused device never gets this far, so it does not use up
        // the choice.
        if (everyDevice) {
            text += "  " + BVLocalized("ListInUse");
        } else if (!matchesChoice(wanted, info)) {
            text += "  " + BVLocalizedFormat("ListNotChosen", {wanted});
        } else if (!chosen) {
            text += "  " + BVLocalized("ListInUse");
            chosen = true;
        }
        text += "\n";
    }
    // Also reached when every candidate vanished before it could be opened; a refused device
    // counts as text.
    if (text.empty()) text = BVLocalized("ListNoDevices") + "\n";
    return text;
}
