#pragma once
// Records every report of every device in use as a scenario file of the
// stand-in touch library, so that a session seen on site plays again in the
// lab (`--scenario FILE`). The file: a "display" line (the main screen the
// positions were mapped onto), one "device" line per device present at the
// start (its identity, its surface, "reports=recorded"), then "at T ..." lines
// with T in seconds from the start: down/move/up per touch slot, plug and
// unplug for devices that come and go. Positions are pixels of the device's
// surface, origin top-left, y downward, as the touch library reports them.
//
// The file is created (truncated) by create(), so a path that cannot be
// written is said at once. Lines are written as reports come, through the C
// library's buffer; a write that fails later (a full disk) is said once in
// the log when it happens and by stop().
//
// Threads: create() and stop() on the main thread; addDevice(), removeDevice()
// and report() from any thread (the sources' reader and library threads).
// One mutex guards everything; it is a leaf: nothing else is taken under it
// and no callback runs under it.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Who a device is, as a scenario's device line says it.
struct BVRecordedDevice {
    std::string key;              // unique in the run: "nextwindow:3", "evdev:/dev/input/event5"
    std::uint32_t preferredID = 0; // the library's device id, kept when free; 0: the next free
    std::uint32_t serial = 0, model = 0, product = 0, vendor = 0, firmwareMajor = 0, firmwareMinor = 0;
    std::string name;             // empty: none
    double surfaceWidth = 0, surfaceHeight = 0;
};

// One touch down in a report: its slot (0-31) and where it is.
struct BVRecordedTouch {
    std::uint32_t slot = 0;
    double x = 0, y = 0;
};

class BVTouchRecorder;
using BVTouchRecorderRef = std::shared_ptr<BVTouchRecorder>;

class BVTouchRecorder {
public:
    // Creates the file and writes the display line; null with `error` (the
    // path and the system's reason) when it cannot.
    static BVTouchRecorderRef create(const std::string& path, double displayWidth, double displayHeight,
                                     std::string* error);
    ~BVTouchRecorder();
    BVTouchRecorder(const BVTouchRecorder&) = delete;
    BVTouchRecorder& operator=(const BVTouchRecorder&) = delete;

    // A device in use: a "device" line before the first event, a plug line after.
    // A key already known is ignored.
    void addDevice(const BVRecordedDevice& device);
    // Its touches lift, then an unplug line. An unknown key is ignored.
    void removeDevice(const std::string& key);
    // The touches down in one report of the device (slots not listed are up).
    // Lines only for what changed. A device not added is ignored.
    void report(const std::string& key, const std::vector<BVRecordedTouch>& down);

    // Lifts the touches still down (at the time of the call), flushes and
    // closes the file; later calls do nothing. False with `error` when any
    // write failed.
    bool stop(std::string* error = nullptr);
    const std::string& path() const { return _path; }
    // Event lines written so far.
    std::uint64_t eventCount() const;

    // A name as a scenario's name= attribute holds it: bytes outside
    // printable ASCII and the separators ' ', '%', '#', '=' as %XX.
    static std::string escapedName(const std::string& name);

private:
    struct Device {
        std::uint32_t id = 0;
        std::map<std::uint32_t, std::pair<double, double>> down;  // slot -> position
    };
    BVTouchRecorder(std::string path, std::FILE* file);
    double secondsSinceStart() const;
    void writeLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::uint32_t takeID(std::uint32_t preferred);
    std::string deviceAttributes(const BVRecordedDevice& device, std::uint32_t id) const;

    const std::string _path;
    const double _start;  // platform::now() at creation
    mutable std::mutex _mutex;
    std::FILE* _file;  // null once stopped
    bool _failed = false;
    int _errno = 0;
    bool _eventsBegun = false;
    std::uint64_t _events = 0;
    std::map<std::string, Device> _devices;  // by key
    std::set<std::uint32_t> _usedIDs;
};
