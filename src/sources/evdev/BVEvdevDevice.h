#pragma once
// One opened evdev input node, read through libevdev: what the device is
// (name, ids, axes), whether it is a protocol-B touch screen, and its events.
//
// Errors: open() answers null with an OVError in the domain kBVEvdevErrorDomain
// whose code is the errno of the failure (EACCES: no permission on the node;
// the description names the node and the remedy) or kBVEvdevNotATouchScreen.
//
// Threading: made on any thread; after that one thread at a time reads it (the
// reader thread of the source). The descriptor is non-blocking.

#include "framework/OVError.h"
#include "src/sources/evdev/BVEvdevFrameAssembler.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct libevdev;

inline const std::string kBVEvdevErrorDomain = "BrenvoTUIOEvdev";
inline constexpr int kBVEvdevNotATouchScreen = -2;

// What libevdev reports of a device, as the device table shows it.
struct BVEvdevDeviceInfo {
    std::string node;  // "/dev/input/event5"
    std::string name;
    int vendor = 0, product = 0;
    std::string uniq;  // the serial, often empty
    int slotCount = 0;
    BVEvdevGeometry geometry;  // screen size left at its defaults
};

// Why a device that libevdev can read is not a touch screen this source can
// use; nullopt when it is one. Applies udev's own touch-screen rule (absolute
// MT axes, INPUT_PROP_DIRECT or BTN_TOUCH, no pen or tool buttons, no mouse
// buttons, not a touchpad), then asks for protocol B (ABS_MT_SLOT).
std::optional<std::string> BVEvdevRefusalReason(const libevdev* device, bool udevSaysTouchScreen);

class BVEvdevDevice;
using BVEvdevDeviceRef = std::shared_ptr<BVEvdevDevice>;

class BVEvdevDevice {
public:
    // Opens `node` read-only and non-blocking and checks that it is a protocol-B
    // touch screen: by udev's rule unless udev has said so already
    // (`udevSaysTouchScreen`); protocol B always. Null on failure, with the
    // reason in `error`.
    static BVEvdevDeviceRef open(const std::string& node, bool udevSaysTouchScreen, OVError* error = nullptr);
    ~BVEvdevDevice();
    BVEvdevDevice(const BVEvdevDevice&) = delete;
    BVEvdevDevice& operator=(const BVEvdevDevice&) = delete;

    int fileDescriptor() const { return _fd; }
    const BVEvdevDeviceInfo& info() const { return _info; }
    // The slots' values as the device holds them now (touches already down).
    std::vector<BVEvdevSlotValues> slotValues() const;
    int currentSlot() const;

    // Takes the device for this process alone (EVIOCGRAB), or gives it back;
    // answers 0 or the errno of the refusal (EBUSY: another program has it).
    // Any thread (a plain ioctl on the descriptor; libevdev's state is not
    // touched). A grabbed device is given back when it is destroyed.
    int setGrabbed(bool grabbed);
    bool isGrabbed() const { return _grabbed.load(); }

    enum class ReadResult { Event, Again, Gone, Failed };
    // The next event as libevdev hands it out. After SYN_DROPPED it switches to
    // the sync events by itself and back when they are drained.
    ReadResult next(input_event& event);

private:
    BVEvdevDevice(int fd, libevdev* device, std::string node);

    int _fd = -1;
    libevdev* _device = nullptr;
    bool _syncing = false;
    std::atomic<bool> _grabbed{false};
    BVEvdevDeviceInfo _info;
};

// The description of a failure to open `node` with `errorNumber` (EACCES gets
// the remedy: the udev rule or the group "input").
OVError BVEvdevOpenError(const std::string& node, int errorNumber);
