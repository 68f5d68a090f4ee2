#pragma once
// Input devices on a umockdev test bed: sysfs entries with udev properties, a
// /dev/input node whose evdev ioctls are answered from a description, and
// events written into the node. Needs the umockdev preload (umockdev-wrapper);
// available() tells whether it is there.
//
// The ioctls are answered on a GLib thread of the bed's own, so the process
// under test may block in them on any thread, the main thread included.

#include <linux/input.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

struct MockInputDevice {
    int number = 0;                      // /dev/input/event<number>
    std::string name = "Mock Touch Screen";
    input_id id{BUS_USB, 0x0eef, 0x7224, 1};
    std::string uniq;
    std::map<unsigned, input_absinfo> axes;  // EV_ABS codes
    std::set<unsigned> keys;                 // EV_KEY codes
    std::set<unsigned> properties;           // INPUT_PROP_*
    std::map<std::string, std::string> udevProperties;
    std::map<unsigned, std::vector<int>> slotValues;  // ABS_MT_* code -> per slot, when opened
    // Every ioctl fails with this errno (0: none). Root opens any node, so a
    // node the user may not read is shown this way: libevdev fails as on open.
    int failIoctlsWith = 0;

    std::string node() const { return "/dev/input/event" + std::to_string(number); }
    std::string sysPath() const;
};

// A protocol-B touch screen with `slots` slots, 0..4095 on both axes.
MockInputDevice mockTouchScreen(int number, int slots = 10);

class MockInputBed {
public:
    static bool available();
    MockInputBed();
    ~MockInputBed();

    // Adds the device; with `announce` the udev monitor hears "add".
    void add(const MockInputDevice& device, bool announce);
    void remove(const MockInputDevice& device);
    void write(const MockInputDevice& device, const std::vector<input_event>& events);

    // The ioctl handler's view (GLib thread).
    const MockInputDevice* find(const std::string& node);
    // EVIOCGRAB as the handler saw it: answers whether the grab was granted
    // (a refused node answers EBUSY, as when another program holds it).
    bool recordGrab(const std::string& node, bool grab);
    bool isGrabbed(const std::string& node);
    void refuseGrabs(const std::string& node);

private:
    UMockdevTestbed* _bed = nullptr;
    GMainContext* _context = nullptr;
    GMainLoop* _loop = nullptr;
    std::thread _thread;
    std::mutex _lock;
    std::map<std::string, MockInputDevice> _devices;
    std::map<std::string, bool> _grabbed;
    std::set<std::string> _refuseGrabs;
};
