#pragma once
// The touch source for Linux touch screens: any evdev device speaking the
// kernel's multitouch protocol B, read through libevdev, found and followed
// through libudev.
//
// Which devices: with "MultipleTouchScreens" `first` the one "TouchDevice"
// chooses (the first by node order when empty), and after it is lost the next
// one there is; with `desktop` or `sources` every touch screen there is and
// every one plugged in later ("TouchDevice" is then not asked: said once in
// the log). Each device in use has a number from 1: the lowest no other
// device in use holds when it joins, kept while it stays.
//
// Threads:
// - main thread: create(), invalidate(), hot-plug (the udev monitor's
//   descriptor is watched on the main loop), taking a new device;
// - the reader thread: blocks in poll() on every device in use and a wake-up
//   descriptor, drains each ready device until -EAGAIN at its own rate,
//   assembles one frame per SYN_REPORT and calls reportArrived() after each;
//   it also notices a device going away (ENODEV);
// - the polling thread: isReceivingTouchData(), currentLabelizedTouches(),
//   readDeviceTouches().
// The sender information changes (and the delegate hears of it) on the main
// thread when a device is taken and on the reader thread when one is lost. The
// report observer is called on the reader thread, and once on the main thread
// when a device is taken (its touches already down are a report too).
//
// Locks, in this order: _announceLock (held while the information is worked
// out and handed to setSenderInfo(), so the delegate's last call carries the
// current devices), then _lock (the devices in use, their assemblers and the
// label counter). No delegate or observer is called while _lock is held.
//
// Labels are unique in the source's life, counting from 1, across devices.
// A touch that began and ended between two polls is handed out once, then
// missing (so the labelizer ends it). Losing a device ends all its touches in
// one frame; the others go on untouched.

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
    // Every touch screen at once ("MultipleTouchScreens" `desktop` or
    // `sources`); `device` is then not asked.
    bool everyDevice = false;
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
    // Its registration: "evdev", reading "TouchDevice" (--device) and
    // "MultipleTouchScreens" in the store it is made with. It found a device when one is in use, or
    // when a touch screen is there that could not be opened (the error: the
    // alert; the source stays, so that replugging after the remedy works).
    static BVTouchSourceRegistration registration();

    // A device in use, or touches still to be handed out.
    bool isReceivingTouchData() override;
    // The touches of every device in use together (what `first` reads).
    OVBlobArray currentLabelizedTouches() override;
    // `first`: one entry, device 1, as the base makes it. Otherwise one entry
    // per device in number order, each in its own surface; a device lost
    // gives an entry once more without the touches it had handed out, then
    // none.
    void readDeviceTouches(BVDeviceTouchesList& devices) override;
    // Every device in use in number order, each with kBVSenderDeviceNumber
    // and kBVSenderIdentity; without one, currentSenderInfo() alone if any
    // (a refusal).
    std::vector<BVSenderInfoRef> currentDevicesInfo() const override;
    // Main thread: stops hot-plug and the reader, closes the device. Idempotent.
    void invalidate() override;
    BVSenderInfoRef currentSenderInfo() const override { return senderInfo(); }
    // Records every device in use and every frame each reports (the reader thread
    // hands each one over after it closed it).
    bool setRecorder(const BVTouchRecorderRef& recorder) override;
    // Fractions of the area of the device taken last (and what udev says of
    // it), kept after it is lost.
    BVTouchSurfaceRef touchSurface() const override;

    // Every touch device there is now, one line each (node, name,
    // vendor:product, slots, axis ranges, the monitor its touches land on),
    // those a source made with `defaults` would take marked ("TouchDevice",
    // "MultipleTouchScreens"), the refused ones with the reason; for
    // --list-devices. The monitor: the device's own "OutputScreen", else the
    // common one, else udev's WL_OUTPUT, else the main screen, among
    // platform::screens(). Main thread; opens each device for a moment.
    static std::string listDevices(const platform::UserDefaults& defaults);
    // Whether `info` is the device `wanted` names (empty: any).
    static bool matchesChoice(const std::string& wanted, const BVEvdevDeviceInfo& info);

    // Any thread. The node of the device in use with the lowest number,
    // empty without a device.
    std::string deviceNode() const;
    // Any thread. The nodes of the devices in use, in number order.
    std::vector<std::string> deviceNodes() const;
    // Any thread: there is a device in use and every one is taken for the
    // bridge alone.
    bool isGrabbed() const;
    // Main thread: asks wantsGrab again for each device in use and takes or
    // gives it back (a setting changed); the device table hears of it.
    void applyGrabSetting();
    // The latest failure to open a touch screen (cleared when one is taken).
    std::optional<OVError> lastError() const;
    // Devices looked at and not taken, with the reason (node, reason), newest last.
    std::vector<std::pair<std::string, std::string>> refusedDevices() const;

private:
    // A device in use, or lost and still to end its touches (device null).
    struct Member {
        unsigned number = 0;
        BVEvdevDeviceRef device;
        std::unique_ptr<BVEvdevFrameAssembler> assembler;
        BVTouchSurfaceRef surface;
        BVSenderInfoRef info;         // as the device table shows it
        int grabFailure = 0;          // errno of the last refused grab, 0 if none
        bool dropRequested = false;   // the main thread saw the node removed
    };
    using MemberList = std::vector<std::unique_ptr<Member>>;

    explicit BVEvdevTouchInputSource(BVEvdevOptions options);
    void start();
    void takeDevices(const std::vector<BVEvdevCandidate>& candidates);
    bool matchesOptions(const BVEvdevDeviceInfo& info) const;
    void adopt(const BVEvdevDeviceRef& device, const BVEvdevCandidate& candidate);
    void announce();
    void handleHotplug();
    void readerLoop();
    void drain(const BVEvdevDeviceRef& device);
    void lose(const BVEvdevDeviceRef& device);
    void wake();
    // Under _lock.
    Member* memberOf(const BVEvdevDeviceRef& device) const;
    bool hasDeviceInUse() const;
    unsigned freeNumber() const;
    BVSenderInfoRef senderInfoFor(const Member& member) const;
    static BVTouchSurfaceRef surfaceFor(const BVEvdevDeviceInfo& info, const BVEvdevCandidate& candidate);
    void fillBlobs(const BVEvdevFrame& frame, OVBlobArray& blobs);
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

    std::mutex _announceLock;
    mutable std::mutex _lock;
    MemberList _members;                              // in number order; under _lock
    BVTouchSurfaceRef _surface;                       // of the device taken last (kept after it is lost); under _lock
    BVTouchSurfaceRef _takenSurface;                  // of the touches handed out last; under _lock
    BVTouchRecorderRef _recorder;                     // under _lock; null while not recording
    int32_t _nextLabel = 1;                           // under _lock; every assembler takes labels from it
    std::optional<OVError> _lastError;
    std::vector<std::pair<std::string, std::string>> _refused;
    std::vector<BVEvdevFrame> _polledFrames;          // polling thread: one per entry, reused
    platform::ObservationRef _grabObservation;  // main thread; ended by invalidate()
};
