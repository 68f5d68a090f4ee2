/*
 * Opens an evdev node, wraps it in libevdev and turns it down unless it passes the touch-screen
 * checks. open() goes in stages: the descriptor, the libevdev context, then the object that owns
 * both, so that a refusal after that point leaves the releasing to the destructor. Reading goes
 * through next(), which carries _syncing from one call to the following one. Grabbing works on the
 * descriptor alone and keeps its own flag.
 */
#include "src/sources/evdev/BVEvdevDevice.h"

#include "src/app/BVLocalized.h"

#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool hasAbs(const libevdev* d, unsigned code) { return libevdev_has_event_code(d, EV_ABS, code); }
bool hasKey(const libevdev* d, unsigned code) { return libevdev_has_event_code(d, EV_KEY, code); }

BVEvdevAxisRange rangeOf(const libevdev* d, unsigned code) {
    const input_absinfo* abs = libevdev_get_abs_info(d, code);
    return abs ? BVEvdevAxisRange{abs->minimum, abs->maximum} : BVEvdevAxisRange{};
}

BVEvdevDeviceInfo infoOf(libevdev* d, std::string node) {
    BVEvdevDeviceInfo info;
    info.node = std::move(node);
    const char* name = libevdev_get_name(d);
    const char* uniq = libevdev_get_uniq(d);
    info.name = name ? name : "";
    info.uniq = uniq ? uniq : "";
    info.vendor = libevdev_get_id_vendor(d);
    info.product = libevdev_get_id_product(d);
    info.slotCount = libevdev_get_num_slots(d);
    BVEvdevGeometry& g = info.geometry;
    // libevdev answers -1 for a device without slots. info.slotCount keeps that raw value, while
    // the geometry gets at least one slot.
    g.slotCount = info.slotCount > 0 ? info.slotCount : 1;
    g.x = rangeOf(d, ABS_MT_POSITION_X);
    g.y = rangeOf(d, ABS_MT_POSITION_Y);
    // Left unset when the axis is absent: the frame assembler reads an unset touchMajor as "no
    // contact sizes".
    if (hasAbs(d, ABS_MT_TOUCH_MAJOR)) g.touchMajor = rangeOf(d, ABS_MT_TOUCH_MAJOR);
    if (hasAbs(d, ABS_MT_TOUCH_MINOR)) g.touchMinor = rangeOf(d, ABS_MT_TOUCH_MINOR);
    return info;
}

} // namespace

std::optional<std::string> BVEvdevRefusalReason(const libevdev* d, bool udevSaysTouchScreen) {
    if (!hasAbs(d, ABS_MT_POSITION_X) || !hasAbs(d, ABS_MT_POSITION_Y))
        return BVLocalized("EvdevRefusedNoMultitouch");
    // udev's verdict replaces only the button tests; the position axes above and the slots below
    // are required either way.
    if (!udevSaysTouchScreen) {
        const bool direct = libevdev_has_property(d, INPUT_PROP_DIRECT);
        if (hasKey(d, BTN_STYLUS) || hasKey(d, BTN_TOOL_PEN)) return BVLocalized("EvdevRefusedPen");
        // A finger tool alone does not mean a touchpad: a device with INPUT_PROP_DIRECT passes
        // here.
        if (hasKey(d, BTN_TOOL_FINGER) && !direct) return BVLocalized("EvdevRefusedTouchpad");
        if (hasKey(d, BTN_LEFT) || hasKey(d, BTN_RIGHT) || hasKey(d, BTN_MIDDLE))
            return BVLocalized("EvdevRefusedMouse");
        if (!direct && !hasKey(d, BTN_TOUCH)) return BVLocalized("EvdevRefusedNotTouchScreen");
    }
    if (!hasAbs(d, ABS_MT_SLOT)) return BVLocalized("EvdevRefusedProtocolA");
    return std::nullopt;
}

OVError BVEvdevOpenError(const std::string& node, int errorNumber) {
    const std::string key = errorNumber == EACCES || errorNumber == EPERM ? "EvdevOpenDenied" : "EvdevOpenFailed";
    return OVError::make(kBVEvdevErrorDomain, errorNumber, BVLocalizedFormat(key, {node, std::strerror(errorNumber)}));
}

BVEvdevDeviceRef BVEvdevDevice::open(const std::string& node, bool udevSaysTouchScreen, OVError* error) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        OVSetError(error, BVEvdevOpenError(node, errno));
        return nullptr;
    }
    libevdev* device = nullptr;
    if (int rc = libevdev_new_from_fd(fd, &device); rc < 0) {
        ::close(fd);
        // libevdev returns a negated errno, so -19 is passed on as 19 (ENODEV).
        OVSetError(error, BVEvdevOpenError(node, -rc));
        return nullptr;
    }
    // From here the object owns descriptor and context, so the refusal below returns without
    // closing anything itself.
    BVEvdevDeviceRef result(new BVEvdevDevice(fd, device, node));
    if (auto reason = BVEvdevRefusalReason(device, udevSaysTouchScreen)) {
        const std::string text = BVLocalizedFormat("EvdevRefused", {node, result->_info.name, *reason});
        OVSetError(error, OVError::make(kBVEvdevErrorDomain, kBVEvdevNotATouchScreen, text));
        return nullptr;
    }
    return result;
}

BVEvdevDevice::BVEvdevDevice(int fd, libevdev* device, std::string node)
    : _fd(fd), _device(device), _info(infoOf(device, std::move(node))) {}

BVEvdevDevice::~BVEvdevDevice() {
    // Closing would release it too; said outright, so that nothing depends on
    // when the last descriptor of the device goes.
    if (_grabbed) setGrabbed(false);
    // libevdev_free() leaves the descriptor open, hence the separate close. The grab is released
    // before both, as its ioctl needs the open descriptor.
    libevdev_free(_device);
    ::close(_fd);
}

std::vector<BVEvdevSlotValues> BVEvdevDevice::slotValues() const {
    // A slot count of -1 becomes an empty vector; cast to size_t unclamped, it would ask for an
    // enormous one.
    std::vector<BVEvdevSlotValues> slots(static_cast<size_t>(std::max(0, _info.slotCount)));
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto slot = static_cast<unsigned>(i);
        slots[i].trackingID = libevdev_get_slot_value(_device, slot, ABS_MT_TRACKING_ID);
        slots[i].x = libevdev_get_slot_value(_device, slot, ABS_MT_POSITION_X);
        slots[i].y = libevdev_get_slot_value(_device, slot, ABS_MT_POSITION_Y);
        slots[i].touchMajor = libevdev_get_slot_value(_device, slot, ABS_MT_TOUCH_MAJOR);
        slots[i].touchMinor = libevdev_get_slot_value(_device, slot, ABS_MT_TOUCH_MINOR);
    }
    return slots;
}

// A refused grab leaves _grabbed as it was, whereas a failed release still clears it.
int BVEvdevDevice::setGrabbed(bool grabbed) {
    if (::ioctl(_fd, EVIOCGRAB, grabbed ? 1 : 0) < 0) {
        const int failure = errno;
        if (!grabbed) _grabbed = false;  // a device that is gone holds no grab
        return failure;
    }
    _grabbed = grabbed;
    return 0;
}

int BVEvdevDevice::currentSlot() const { return libevdev_get_current_slot(_device); }

BVEvdevDevice::ReadResult BVEvdevDevice::next(input_event& event) {
    const unsigned flags = _syncing ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
    const int rc = libevdev_next_event(_device, flags, &event);
    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
        // The SYN_DROPPED itself, then the sync events, until -EAGAIN.
        _syncing = true;
        return ReadResult::Event;
    }
    if (rc == LIBEVDEV_READ_STATUS_SUCCESS) return ReadResult::Event;
    if (rc == -EAGAIN) {
        if (!_syncing) return ReadResult::Again;
        _syncing = false;  // the sync is drained: normal events may follow at once
        // Recurses one level at most: with _syncing now false, a second -EAGAIN returns Again
        // above.
        return next(event);
    }
    return rc == -ENODEV ? ReadResult::Gone : ReadResult::Failed;
}
