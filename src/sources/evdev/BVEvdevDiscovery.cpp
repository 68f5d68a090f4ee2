/*
 * Lists the input event nodes that may be touch screens and reports their coming and going through
 * libudev. The constructor starts the monitor, enumerate() answers what is present now, and
 * drainMonitor() turns queued messages into events. candidateOf() judges devices for both, so a
 * node plugged in later meets the same test as one found by enumeration. Without a udev context or
 * enumerator, enumerate() scans /dev/input instead.
 */
#include "src/sources/evdev/BVEvdevDiscovery.h"

#include <libudev.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <dirent.h>

namespace {

bool isEventNode(const char* sysname) { return sysname != nullptr && std::strncmp(sysname, "event", 5) == 0; }

// nullopt: not a candidate (udev classified it as something else, or no node).
std::optional<BVEvdevCandidate> candidateOf(udev_device* device) {
    const char* node = udev_device_get_devnode(device);
    if (node == nullptr || !isEventNode(udev_device_get_sysname(device))) return std::nullopt;
    const char* touchScreen = udev_device_get_property_value(device, "ID_INPUT_TOUCHSCREEN");
    BVEvdevCandidate candidate{node, touchScreen != nullptr && std::strcmp(touchScreen, "1") == 0, {}, {}};
    if (!candidate.udevSaysTouchScreen && udev_device_get_property_value(device, "ID_INPUT") != nullptr) return std::nullopt;
    // Both values are copied into strings, since udev's pointers belong to the device, which the
    // callers release right after this.
    if (const char* output = udev_device_get_property_value(device, "WL_OUTPUT")) candidate.outputName = output;
    if (const char* matrix = udev_device_get_property_value(device, "LIBINPUT_CALIBRATION_MATRIX"))
        candidate.calibration = matrix;
    return candidate;
}

// Nothing is known of these nodes but their names, so udevSaysTouchScreen stays false and the full
// rule applies on open. An unreadable directory gives an empty list.
std::vector<BVEvdevCandidate> scanDevInput() {
    std::vector<BVEvdevCandidate> found;
    if (DIR* dir = opendir("/dev/input")) {
        while (dirent* entry = readdir(dir))
            if (isEventNode(entry->d_name)) found.push_back({std::string("/dev/input/") + entry->d_name, false, {}, {}});
        closedir(dir);
    }
    return found;
}

// For "/dev/input/event10" the digits after "event" give 10; a path without "event" gives -1 and
// sorts first.
long nodeNumber(const std::string& node) {
    const auto pos = node.rfind("event");
    return pos == std::string::npos ? -1 : std::strtol(node.c_str() + pos + 5, nullptr, 10);
}

} // namespace

bool BVEvdevNodeLess(const std::string& a, const std::string& b) {
    const long na = nodeNumber(a), nb = nodeNumber(b);
    // Equal numbers fall back to comparing the paths, so different nodes never count as equal.
    return na != nb ? na < nb : a < b;
}

BVEvdevDiscovery::BVEvdevDiscovery() : _udev(udev_new()) {
    if (_udev == nullptr) return;
    // The "udev" source delivers events after the rules have run, so the properties candidateOf()
    // reads are already set.
    _monitor = udev_monitor_new_from_netlink(_udev, "udev");
    if (_monitor == nullptr) return;
    udev_monitor_filter_add_match_subsystem_devtype(_monitor, "input", nullptr);
    // Dropping the monitor makes monitorFileDescriptor() answer -1 and drainMonitor() return
    // nothing; enumerate() still works through _udev.
    if (udev_monitor_enable_receiving(_monitor) < 0) {
        udev_monitor_unref(_monitor);
        _monitor = nullptr;
    }
}

BVEvdevDiscovery::~BVEvdevDiscovery() {
    if (_monitor) udev_monitor_unref(_monitor);
    if (_udev) udev_unref(_udev);
}

int BVEvdevDiscovery::monitorFileDescriptor() const { return _monitor ? udev_monitor_get_fd(_monitor) : -1; }

std::vector<BVEvdevCandidate> BVEvdevDiscovery::enumerate() const {
    std::vector<BVEvdevCandidate> found;
    udev_enumerate* enumerate = _udev ? udev_enumerate_new(_udev) : nullptr;
    if (enumerate == nullptr) {
        found = scanDevInput();
    } else {
        udev_enumerate_add_match_subsystem(enumerate, "input");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            udev_device* device = udev_device_new_from_syspath(_udev, udev_list_entry_get_name(entry));
            // The device may have vanished since the scan.
            if (device == nullptr) continue;
            if (auto candidate = candidateOf(device)) found.push_back(*candidate);
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return BVEvdevNodeLess(a.node, b.node); });
    return found;
}

std::vector<BVEvdevHotplugEvent> BVEvdevDiscovery::drainMonitor() {
    std::vector<BVEvdevHotplugEvent> events;
    if (_monitor == nullptr) return events;
    while (udev_device* device = udev_monitor_receive_device(_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        if (action != nullptr && node != nullptr && isEventNode(udev_device_get_sysname(device))) {
            // A removal skips candidateOf(), so it may name a node that was never a candidate.
            // Actions other than "add" and "remove" are dropped.
            if (std::strcmp(action, "remove") == 0) {
                events.push_back({false, {node, false, {}, {}}});
            } else if (std::strcmp(action, "add") == 0) {
                if (auto candidate = candidateOf(device)) events.push_back({true, *candidate});
            }
        }
        udev_device_unref(device);
    }
    return events;
}
