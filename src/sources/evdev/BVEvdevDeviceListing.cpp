// --list-devices: what the evdev source would find, without starting it.

#include "src/sources/evdev/BVEvdevTouchInputSource.h"

#include "src/app/BVLocalized.h"

#include <cerrno>
#include <cstdio>

std::string BVEvdevTouchInputSource::listDevices(const std::string& wanted) {
    std::string text;
    bool chosen = false;
    BVEvdevDiscovery discovery;
    for (const BVEvdevCandidate& candidate : discovery.enumerate()) {
        OVError error;
        BVEvdevDeviceRef device = BVEvdevDevice::open(candidate.node, candidate.udevSaysTouchScreen, &error);
        if (!device) {
            if (error.code == ENOENT || error.code == ENODEV) continue;
            text += candidate.node + "  " + BVLocalizedFormat("ListRefused", {error.localizedDescription()}) + "\n";
            continue;
        }
        const BVEvdevDeviceInfo& info = device->info();
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", static_cast<unsigned>(info.vendor) & 0xffff,
                      static_cast<unsigned>(info.product) & 0xffff);
        const BVEvdevGeometry& g = info.geometry;
        text += info.node + "  \"" + info.name + "\"  " + ids + "  " +
                BVLocalizedFormat("ListSlots", {std::to_string(info.slotCount)}) + "  " +
                BVLocalizedFormat("EvdevAxisRangesFormat", {std::to_string(g.x.minimum), std::to_string(g.x.maximum),
                                                            std::to_string(g.y.minimum), std::to_string(g.y.maximum)});
        if (!candidate.outputName.empty()) text += "  WL_OUTPUT=" + candidate.outputName;
        if (!candidate.calibration.empty()) text += "  LIBINPUT_CALIBRATION_MATRIX=\"" + candidate.calibration + "\"";
        if (!matchesChoice(wanted, info)) {
            text += "  " + BVLocalizedFormat("ListNotChosen", {wanted});
        } else if (!chosen) {
            text += "  " + BVLocalized("ListInUse");
            chosen = true;
        }
        text += "\n";
    }
    if (text.empty()) text = BVLocalized("ListNoDevices") + "\n";
    return text;
}
