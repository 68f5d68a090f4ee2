#pragma once
// The touch source for Linux touch screens: any evdev device speaking the
// kernel's multitouch protocol B, read through libevdev, found and followed
// through libudev.
//
// Threads:
// - main thread: create(), invalidate(), hot-plug (the udev monitor's
//   descriptor is watched on the main loop), taking a new device;
// - the reader thread: blocks in poll() on the device and a wake-up
//   descriptor, drains the device until -EAGAIN at the device's own rate,
//   assembles one frame per SYN_REPORT and calls reportArrived() after each;
//   it also notices the device going away (ENODEV);
// - the polling thread: isReceivingTouchData(), currentLabelizedTouches().
// The sender information changes (and the delegate hears of it) on the main
// thread when a device is taken and on the reader thread when it is lost. The
// report observer is called on the reader thread, and once on the main thread
// when a device is taken (its touches already down are a report too).
//
// Lock: _lock guards the device in use, the assembler and the carried touches;
// no delegate or observer is called while it is held.
//
// Labels are unique in the source's life, counting from 1, also across devices.
// A touch that began and ended between two polls is handed out once, then
// missing (so the labelizer ends it). Losing the device ends all its touches
// in one frame and announces "no device"; the next touch screen plugged in
// (or already present) is then taken.

#include "framework/OVError.h"
#include "src/sources/evdev/BVEvdevDevice.h"
#include "src/sources/evdev/BVEvdevDiscovery.h"
#include "src/chain/BVTouchInputSource.h"
#include "src/chain/BVTouchSourceRegistration.h"
#include "platform/UserDefaults.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform { class SelectInputSource; class Thread; }

// Sender information beyond the keys every source knows.
inline const std::string kBVSenderVendorID = "SenderVendorID";      // decimal, as the product id
inline const std::string kBVSenderDeviceNode = "SenderDeviceNode";  // "/dev/input/event5"
inline const std::string kBVSenderSlots = "SenderSlots";            // number of touch slots
inline const std::string kBVSenderAxisRanges = "SenderAxisRanges";  // x and y minimum..maximum
// Present (with the reason) when the information is that of a device not taken.
inline const std::string kBVSenderRefusal = "SenderRefusal";
// Present while the device is asked to be taken for the bridge alone
// ("GrabTouchScreen"): that it is, or why it could not be.
inline const std::string kBVSenderExclusive = "SenderExclusive";

struct BVEvdevOptions {
    // Which touch screen ("TouchDevice"): its name, its node, or vendor:product
    // in hex ("0eef:7224"); empty: the first by node order.
    std::string device;
    // Whether the device of this identity is to be taken for the bridge alone
    // (EVIOCGRAB, so the desktop does not act on the same touches); asked on
    // the main thread when a device is taken and by applyGrabSetting().
    std::function<bool(const std::string& identity)> wantsGrab;
};

class BVEvdevTouchInputSource;
using BVEvdevTouchInputSourceRef = std::shared_ptr<BVEvdevTouchInputSource>;

class BVEvdevTouchInputSource : public BVTouchInputSource, public std::enable_shared_from_this<BVEvdevTouchInputSource> {
public:
    // Main thread, with a Qt application. Starts the monitor, enumerates,
    // takes the chosen touch screen and starts the reader. Answers a source
    // even without a touch screen (one may be plugged in later). `error` is
    // filled when no device was taken because a touch screen could not be
    // opened (EACCES: the node and the remedy), for the shell's alert.
    static BVEvdevTouchInputSourceRef create(const BVEvdevOptions& options, OVError* error = nullptr);
    ~BVEvdevTouchInputSource() override;
    // Its registration: "evdev", reading "TouchDevice" (--device) in the
    // store it is made with. It found a device when one is in use, or
    // when a touch screen is there that could not be opened (the error: the
    // alert; the source stays, so that replugging after the remedy works).
    static BVTouchSourceRegistration registration();

    // A device in use, or touches still to be handed out.
    bool isReceivingTouchData() override;
    OVBlobArray currentLabelizedTouches() override;
    // Main thread: stops hot-plug and the reader, closes the device. Idempotent.
    void invalidate() override;
    BVSenderInfoRef currentSenderInfo() const override { return senderInfo(); }
    // Records the device in use and every frame it reports (the reader thread
    // hands each one over after it closed it).
    bool setRecorder(const BVTouchRecorderRef& recorder) override;
    // Fractions of the device's area (and what udev says of the device).
    BVTouchSurfaceRef touchSurface() const override;

    // Every touch device there is now, one line each (node, name,
    // vendor:product, slots, axis ranges), the one a source would take for
    // `wanted` ("TouchDevice") marked, the refused ones with the reason; for
    // --list-devices. Main thread; opens each device for a moment.
    static std::string listDevices(const std::string& wanted);
    // Whether `info` is the device `wanted` names (empty: any).
    static bool matchesChoice(const std::string& wanted, const BVEvdevDeviceInfo& info);

    // Any thread. The node in use, empty without a device.
    std::string deviceNode() const;
    // Any thread: the device in use is taken for the bridge alone.
    bool isGrabbed() const;
    // Main thread: asks wantsGrab again for the device in use and takes or
    // gives it back (a setting changed); the device table hears of it.
    void applyGrabSetting();
    // The latest failure to open a touch screen (cleared when one is taken).
    std::optional<OVError> lastError() const;
    // Devices looked at and not taken, with the reason (node, reason), newest last.
    std::vector<std::pair<std::string, std::string>> refusedDevices() const;

private:
    explicit BVEvdevTouchInputSource(BVEvdevOptions options);
    void start();
    void takeFirstDevice(const std::vector<BVEvdevCandidate>& candidates);
    bool matchesOptions(const BVEvdevDeviceInfo& info) const;
    void adopt(const BVEvdevDeviceRef& device, const BVEvdevCandidate& candidate);
    void announce(const BVEvdevDeviceRef& device);
    void handleHotplug();
    void readerLoop();
    void drain(const BVEvdevDeviceRef& device);
    void lose(const BVEvdevDeviceRef& device);
    void wake();
    BVSenderInfoRef senderInfoFor(const BVEvdevDevice& device) const;
    static BVTouchSurfaceRef surfaceFor(const BVEvdevDeviceInfo& info, const BVEvdevCandidate& candidate);
    void showRefusal(const std::string& node, const std::string& reason);
    // Any thread, without _lock: the device joins `recorder` with the touches it has down now.
    void recordDevice(const BVTouchRecorderRef& recorder, const BVEvdevDeviceInfo& info);
    void recordFrame(const BVEvdevDeviceRef& device);

    struct MonitorWatch;
    const BVEvdevOptions _options;
    std::unique_ptr<BVEvdevDiscovery> _discovery;       // main thread
    std::shared_ptr<platform::SelectInputSource> _monitorSource;  // main thread
    std::shared_ptr<MonitorWatch> _monitorWatch;
    std::unique_ptr<platform::Thread> _reader;
    int _wakeFd = -1;
    std::atomic<bool> _stopping{false};

    mutable std::mutex _lock;
    BVEvdevDeviceRef _device;                         // in use; under _lock
    std::unique_ptr<BVEvdevFrameAssembler> _assembler;  // of _device; under _lock
    BVTouchSurfaceRef _surface;                       // of _device (kept after it is lost); under _lock
    BVTouchSurfaceRef _takenSurface;                  // of the touches handed out last; under _lock
    BVEvdevFrame _carried;                            // ended touches of a lost device, not yet handed out
    BVTouchRecorderRef _recorder;                     // under _lock; null while not recording
    int32_t _nextLabel = 1;
    bool _dropRequested = false;                      // main thread saw the node removed
    std::optional<OVError> _lastError;
    std::vector<std::pair<std::string, std::string>> _refused;
    int _grabFailure = 0;  // main thread: errno of the last refused grab, 0 if none
    platform::ObservationRef _grabObservation;  // main thread; ended by invalidate()
};
