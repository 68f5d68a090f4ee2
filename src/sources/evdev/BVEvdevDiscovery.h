#pragma once
// Finds touch screens among the input devices and follows hot-plug, through
// libudev. The monitor (subsystem "input") is started before the enumeration,
// so a device plugged in between the two is not missed (it may be reported
// twice; callers ignore a node they already know).
//
// A device is a candidate when udev says ID_INPUT_TOUCHSCREEN=1, or when udev
// has not classified it (no ID_INPUT property: no udev daemon, a container, a
// mocked device); the caller then applies udev's rule itself when it opens it.
// Devices reported "not initialized" are kept: without a udev daemon every
// device is. Without libudev at all, /dev/input/event* are the candidates.
//
// Threading: main thread only (the monitor's descriptor is watched there).

#include <memory>
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

struct BVEvdevCandidate {
    std::string node;                  // "/dev/input/event3"
    bool udevSaysTouchScreen = false;  // false: apply the rule on open
    // What udev says of where the device's touches land (empty: nothing):
    // WL_OUTPUT, the monitor, and LIBINPUT_CALIBRATION_MATRIX, "a b c d e f".
    std::string outputName;
    std::string calibration;
};

struct BVEvdevHotplugEvent {
    bool added = false;  // false: removed
    BVEvdevCandidate candidate;
};

// Node order: by the number of the event node (event2 before event10).
bool BVEvdevNodeLess(const std::string& a, const std::string& b);

class BVEvdevDiscovery {
public:
    BVEvdevDiscovery();
    ~BVEvdevDiscovery();
    BVEvdevDiscovery(const BVEvdevDiscovery&) = delete;
    BVEvdevDiscovery& operator=(const BVEvdevDiscovery&) = delete;

    // The monitor's descriptor, -1 without udev.
    int monitorFileDescriptor() const;
    // Every candidate now, in node order.
    std::vector<BVEvdevCandidate> enumerate() const;
    // What the monitor has queued (non-blocking); candidates only for "add",
    // every event node for "remove".
    std::vector<BVEvdevHotplugEvent> drainMonitor();

private:
    udev* _udev = nullptr;
    udev_monitor* _monitor = nullptr;
};
