/*
 * Fakes evdev input devices for tests by pairing a umockdev test bed with stored device
 * descriptions. add() stores a description, creates the sysfs entry and node, then hooks up
 * onIoctl, which runs on the bed's own GLib thread. Each request is matched to its description by
 * node path, and is completed with an error, with bytes built by answer(), or directly for grabs
 * and slot values. Descriptions and grab records are shared between the test's threads and the
 * GLib thread under _lock. Events do not pass through the handler: write() puts them straight into
 * the node.
 */
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <unistd.h>

namespace {

// Bits past the end are dropped, because the caller's ioctl chooses the buffer size. BTN_TOUCH
// (330) sets bit 2 of byte 41, so a 42-byte buffer is the smallest that shows it.
void setBit(std::vector<unsigned char>& bytes, unsigned bit) {
    if (bit / 8 < bytes.size()) bytes[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
}

// The answer to one evdev ioctl, or false for "not supported".
bool answer(const MockInputDevice& d, unsigned nr, std::vector<unsigned char>& out, int& result) {
    // Copies at most what the caller asked for, so a longer name is cut off without its
    // terminating zero.
    auto put = [&](const void* p, size_t n) { std::memcpy(out.data(), p, std::min(n, out.size())); };
    result = 0;
    if (nr == 0x01) { const int version = EV_VERSION; put(&version, sizeof version); }
    else if (nr == 0x02) put(&d.id, sizeof d.id);
    else if (nr == 0x06) { put(d.name.c_str(), d.name.size() + 1); result = static_cast<int>(d.name.size() + 1); }
    else if (nr == 0x08 && !d.uniq.empty()) { put(d.uniq.c_str(), d.uniq.size() + 1); result = static_cast<int>(d.uniq.size() + 1); }
    else if (nr == 0x07 || nr == 0x08) return false;
    else if (nr == 0x09) { for (unsigned p : d.properties) setBit(out, p); result = static_cast<int>(out.size()); }
    else if (nr == 0x20) { setBit(out, EV_SYN); if (!d.keys.empty()) setBit(out, EV_KEY); if (!d.axes.empty()) setBit(out, EV_ABS); result = static_cast<int>(out.size()); }
    else if (nr == 0x20 + EV_KEY) { for (unsigned k : d.keys) setBit(out, k); result = static_cast<int>(out.size()); }
    else if (nr == 0x20 + EV_ABS) { for (auto& [code, info] : d.axes) setBit(out, code); result = static_cast<int>(out.size()); }
    else if (nr > 0x20 && nr < 0x40) result = static_cast<int>(out.size());  // no codes of other types
    else if (nr >= 0x40 && nr < 0x40 + ABS_CNT) {
        // The request number carries the axis: 0x6f minus 0x40 is 0x2f, ABS_MT_SLOT.
        auto it = d.axes.find(nr - 0x40);
        if (it == d.axes.end()) return false;
        put(&it->second, sizeof it->second);
    } else if (nr >= 0x18 && nr <= 0x1b) { /* key, led, sound, switch state: all up */ }
    else return false;
    return true;
}

// Every path completes the client exactly once and returns TRUE, which tells umockdev that the
// request is dealt with.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer bed) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    const unsigned nr = _IOC_NR(request), size = _IOC_SIZE(request);
    // The pointer is used after find() has released the lock; this works because nothing erases
    // from _devices and map entries do not move.
    const MockInputDevice* device = static_cast<MockInputBed*>(bed)->find(umockdev_ioctl_client_get_devnode(client));
    if (device == nullptr || _IOC_TYPE(request) != 'E') {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    // Comes before the grab and all queries, so a failing device refuses those too and records no
    // grab.
    if (device->failIoctlsWith != 0) {
        umockdev_ioctl_client_complete(client, -1, device->failIoctlsWith);
        return TRUE;
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (nr == 0x90) {  // EVIOCGRAB: the argument is the value itself
        gulong value = 0;
        // Starting from zero and clamping the length means missing bytes read as 0, which is a
        // release.
        std::memcpy(&value, arg->data, std::min(sizeof value, static_cast<size_t>(std::max(arg->data_len, 0))));
        const bool taken = static_cast<MockInputBed*>(bed)->recordGrab(device->node(), value != 0);
        umockdev_ioctl_client_complete(client, taken ? 0 : -1, taken ? 0 : EBUSY);
        return TRUE;
    }
    GError* error = nullptr;
    UMockdevIoctlData* data = size > 0 && (_IOC_DIR(request) & _IOC_READ) ? umockdev_ioctl_data_resolve(arg, 0, size, &error) : nullptr;
    if (error) g_error_free(error);
    if (nr == 0x0a && data) {  // EVIOCGMTSLOTS: the code is in, the values out
        uint32_t code = 0;
        std::memcpy(&code, data->data, sizeof code);
        auto it = device->slotValues.find(code);
        // The first 4 bytes hold the code, the rest one int32 per slot: a 44-byte request has room
        // for 10 slots.
        const size_t count = (size - 4) / 4;
        for (size_t i = 0; i < count; ++i) {
            // Slots without a described value get tracking id -1, which means no contact; 0 would
            // be a valid id.
            int32_t value = code == ABS_MT_TRACKING_ID ? -1 : 0;
            if (it != device->slotValues.end() && i < it->second.size()) value = it->second[i];
            std::memcpy(data->data + 4 + i * 4, &value, 4);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }
    // Zero-filled, so whatever answer() leaves untouched reads as absent, or as up for the state
    // queries.
    std::vector<unsigned char> out(size, 0);
    int result = 0;
    if (!answer(*device, nr, out, result)) {
        // ENOENT is how evdev reports a missing phys or uniq string; libevdev accepts it and
        // carries on, while other errors there make its set-up fail.
        umockdev_ioctl_client_complete(client, -1, nr == 0x07 || nr == 0x08 ? ENOENT : ENOTTY);
        return TRUE;
    }
    if (data) std::memcpy(data->data, out.data(), out.size());
    umockdev_ioctl_client_complete(client, result, 0);
    return TRUE;
}

} // namespace

// A refusal leaves the earlier record as it was, and a release is granted even on a refused node.
bool MockInputBed::recordGrab(const std::string& node, bool grab) {
    std::scoped_lock guard(_lock);
    if (grab && _refuseGrabs.count(node)) return false;
    _grabbed[node] = grab;
    return true;
}

bool MockInputBed::isGrabbed(const std::string& node) {
    std::scoped_lock guard(_lock);
    auto it = _grabbed.find(node);
    return it != _grabbed.end() && it->second;
}

void MockInputBed::refuseGrabs(const std::string& node) {
    std::scoped_lock guard(_lock);
    _refuseGrabs.insert(node);
}

std::string MockInputDevice::sysPath() const {
    return "/sys/devices/virtual/input/input" + std::to_string(number) + "/event" + std::to_string(number);
}

MockInputDevice mockTouchScreen(int number, int slots) {
    MockInputDevice d;
    d.number = number;
    d.axes[ABS_X] = {0, 0, 4095, 0, 0, 0};
    d.axes[ABS_Y] = {0, 0, 4095, 0, 0, 0};
    // The maximum is the last slot index, so 10 slots give 0..9.
    d.axes[ABS_MT_SLOT] = {0, 0, slots - 1, 0, 0, 0};
    d.axes[ABS_MT_POSITION_X] = {0, 0, 4095, 0, 0, 0};
    d.axes[ABS_MT_POSITION_Y] = {0, 0, 4095, 0, 0, 0};
    d.axes[ABS_MT_TRACKING_ID] = {0, 0, 65535, 0, 0, 0};
    d.keys = {BTN_TOUCH};
    d.properties = {INPUT_PROP_DIRECT};
    d.udevProperties = {{"ID_INPUT", "1"}, {"ID_INPUT_TOUCHSCREEN", "1"}};
    return d;
}

bool MockInputBed::available() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// The thread starts in the body, once the context and loop it uses exist.
MockInputBed::MockInputBed() : _bed(umockdev_testbed_new()), _context(g_main_context_new()), _loop(g_main_loop_new(_context, FALSE)) {
    _thread = std::thread([this] {
        g_main_context_push_thread_default(_context);
        g_main_loop_run(_loop);
        g_main_context_pop_thread_default(_context);
    });
}

// The thread is joined before anything is released, since it runs on _loop and _context and its
// handler uses this object.
MockInputBed::~MockInputBed() {
    g_main_loop_quit(_loop);
    _thread.join();
    g_object_unref(_bed);
    g_main_loop_unref(_loop);
    g_main_context_unref(_context);
}

const MockInputDevice* MockInputBed::find(const std::string& node) {
    std::scoped_lock guard(_lock);
    auto it = _devices.find(node);
    return it == _devices.end() ? nullptr : &it->second;
}

void MockInputBed::add(const MockInputDevice& device, bool announce) {
    {
        // The lock must be released before the wait below: the GLib thread takes it in find(), and
        // holding it here could deadlock both.
        std::scoped_lock guard(_lock);
        _devices[device.node()] = device;
    }
    // substr(4) drops "/sys". Number 3 gives "P: /devices/virtual/input/input3/event3" and
    // dev=13:67.
    std::string text = "P: " + device.sysPath().substr(4) + "\nN: input/event" + std::to_string(device.number) +
                       "\nE: DEVNAME=" + device.node() + "\nE: SUBSYSTEM=input\nA: dev=13:" + std::to_string(64 + device.number) + "\n";
    for (auto& [key, value] : device.udevProperties) text += "E: " + key + "=" + value + "\n";
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(_bed, text.c_str(), &error)) << (error ? error->message : "");
    // The handler is attached on the bed's GLib thread, where it will run.
    std::promise<bool> attached;
    // Lives on this stack frame, so the callback must not touch it after set_value(), which lets
    // add() return.
    struct Call { MockInputBed* bed; std::string node; std::promise<bool>* done; } call{this, device.node(), &attached};
    g_main_context_invoke(_context, [](gpointer p) -> gboolean {
        auto* c = static_cast<Call*>(p);
        UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
        g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), c->bed);
        c->done->set_value(umockdev_testbed_attach_ioctl(c->bed->_bed, c->node.c_str(), handler, nullptr));
        g_object_unref(handler);
        return G_SOURCE_REMOVE;
    }, &call);
    ASSERT_TRUE(attached.get_future().get());
    // Sent last, so a listener that opens the node at once finds its ioctls answered.
    if (announce) umockdev_testbed_uevent(_bed, device.sysPath().c_str(), "add");
}

// The uevent goes out while the sysfs entry still exists. The description and grab record stay, so
// isGrabbed() still answers for a removed node.
void MockInputBed::remove(const MockInputDevice& device) {
    umockdev_testbed_uevent(_bed, device.sysPath().c_str(), "remove");
    umockdev_testbed_remove_device(_bed, device.sysPath().c_str());
}

// Needs an earlier add(). Events go in exactly as given, so the caller supplies any EV_SYN; a
// short write fails the test.
void MockInputBed::write(const MockInputDevice& device, const std::vector<input_event>& events) {
    const int fd = umockdev_testbed_get_dev_fd(_bed, device.node().c_str());
    ASSERT_GE(fd, 0);
    const auto bytes = static_cast<ssize_t>(events.size() * sizeof(input_event));
    ASSERT_EQ(::write(fd, events.data(), static_cast<size_t>(bytes)), bytes);
}
