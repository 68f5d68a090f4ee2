#pragma once
// The touch source for NextWindow optical multitouch screens, read through the
// touch library libNWMultiTouch.so, which the source loads itself (beside the
// executable first, then from the library path). It opens every connected
// device, follows devices being plugged in and out, keeps each device's latest
// report and turns the current device's latest report into labelled blobs in
// the library's pixels of its display (y downward from the top edge), which
// the mapping stage places on the output screen.
//
// With "MultipleTouchScreens" `desktop` or `sources` it hands out every
// opened device at once instead (readDeviceTouches()): each in its own pixel
// space (the display of its own, else the library's) under its identity
// "nextwindow:<serial>", numbered from 1 (the lowest free number when it
// connects, kept while it stays).
//
// One shared source per program: create() and sharedSource() answer the same
// object; cleanUp() releases it and unloads the library.
//
// Threads: creation, setTouchScreens() and cleanUp() on the main thread;
// isReceivingTouchData(), currentLabelizedTouches() and readDeviceTouches()
// (and so the delegate's announcements) on the polling thread; the library's
// callbacks on the library's own thread.
// Blob labels: every new contact takes the next label of the run (1, 2, 3 ...,
// as TUIO's session ids count up); the slot links the reports of one contact,
// so a touch keeps its label for as long as it stays in its slot.

#include "nwsim/NWMultiTouch.h"
#include "src/sources/nextwindow/BVNextwindowTouchDevice.h"
#include "src/chain/BVTouchInputSource.h"
#include "src/app/BVSettings.h"
#include "src/chain/BVTouchSourceRegistration.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BVNextwindowTouchInputSource;
using BVNextwindowTouchInputSourceRef = std::shared_ptr<BVNextwindowTouchInputSource>;

class BVNextwindowTouchInputSource : public BVTouchInputSource {
public:
    // The shared source, with one more reference for the caller (loads the
    // library and sets the source up on first use).
    static BVNextwindowTouchInputSourceRef create() { return sharedSource(); }
    static BVNextwindowTouchInputSourceRef sharedSource();
    // Drops the class's reference; once the last reference is gone the source
    // is torn down (devices closed) and the library unloaded. Call after the
    // application has released its own reference. A later use starts afresh.
    static void cleanUp();
    // The registration main() makes: "nextwindow", create() and cleanUp().
    static BVTouchSourceRegistration registration();
    ~BVNextwindowTouchInputSource() override;

    // Which devices the polling thread reads from its next cycle on: `first`
    // (the default) the current device alone, otherwise every one. The
    // registration sets it from the store it is given.
    void setTouchScreens(BVSettings::TouchScreens mode) { _touchScreens = mode; }
    BVSettings::TouchScreens touchScreens() const { return _touchScreens; }

    // `first`: a current device whose latest status is not DS_DISCONNECTED;
    // otherwise any opened device whose latest status is not.
    bool isReceivingTouchData() override;
    // One blob per touch that is down or touching in the current device's
    // latest report, in slot order, labelled by contact; announces a change of
    // the current device to the delegate first. A touch that began and ended
    // since the previous snapshot is in it once (then tells the observer, so
    // that a next cycle ends it).
    OVBlobArray currentLabelizedTouches() override;
    void readLabelizedTouches(OVBlobArray& touches) override;
    // `first`: the current device alone, as device 1 (the base's rule).
    // Otherwise one entry per opened device that is not going away and whose
    // latest status is not DS_DISCONNECTED, in number order, each read as the current device is
    // (labels from the run's one counter, so unique across devices); a change
    // of that set is announced first (setSenderInfo(): the first device's
    // information, or null).
    void readDeviceTouches(BVDeviceTouchesList& devices) override;
    // Any thread: the information of the devices the latest snapshot
    // announced, in number order, each with kBVSenderDeviceNumber and
    // kBVSenderIdentity (`first`: the current device's, as announced).
    std::vector<BVSenderInfoRef> currentDevicesInfo() const override;
    // Records every opened device and each of its reports (read on the
    // library's thread as it arrives, also for devices that are not current).
    bool setRecorder(const BVTouchRecorderRef& recorder) override;
    // The library's pixel space: the size of the display it reports on.
    // Polling thread (the surface changes with the current device there).
    BVTouchSurfaceRef touchSurface() const override { return _surface; }

    // Diagnostics (output on standard output); called by nothing else.
    int _numDisplays() const { return static_cast<int>(_displayInfoDict.size()); }
    std::optional<NWDisplayInfo> _infoForDisplayWithNumber(int number) const;
    void _logDisplay(const NWDisplayInfo& display) const;
    void _logAllDisplays() const;
    static void logAllDevices();
    // Every opened device in number order, and whether it is the current one
    // (the one `first` reads). Any thread.
    struct Listed {
        unsigned number = 0;
        BVTouchSurfaceRef surface;  // its identity and pixel space
        bool current = false;
    };
    static std::vector<Listed> listedDevices();

    // Tests: the file name the library is loaded by ("libNWMultiTouch.so").
    static void setLibraryFileName(const std::string& name);
    static bool isLibraryLoaded();

private:
    friend struct BVNWReportRelay;  // lets the library's report callback tell the observer
    BVNextwindowTouchInputSource();  // the one-time set-up of the shared source
    void _handleCurrentDeviceChanged(const BVNextwindowTouchDeviceRef& device);
    uint32_t readTouches(BVNextwindowTouchDevice& device, uint32_t latest, OVBlobArray& blobs,
                         uint32_t& tapsTaken);
    static bool readPoint(const BVNextwindowTouchDevice& device, uint32_t packetID, uint32_t mask, NWTouchPoint& point);
    int32_t contactLabel(BVNextwindowTouchDevice& device, uint32_t slot, uint32_t packetID, int eventType);
    static BVTouchSurfaceRef surfaceOf(const std::map<int, NWDisplayInfo>& displays, const std::string& identity);
    BVSenderInfoRef senderInfoOf(BVNextwindowTouchDevice& device, const BVTouchSurfaceRef& surface, bool numbered);
    void setDevicesInfo(std::vector<BVSenderInfoRef> infos);
    using Snapshot = std::vector<BVNextwindowTouchDeviceRef>;
    void _handleDevicesChanged(const Snapshot& records);
    void readEveryDevice(BVDeviceTouchesList& devices);
    // Polling thread: records the mode this cycle reads in; true when the
    // previous cycle read one device and this one every device, or the other
    // way round (what was announced is then said again).
    bool modeChanged(BVSettings::TouchScreens mode);

    std::map<int, NWDisplayInfo> _displayInfoDict;  // by display number; read at set-up
    // Set up at construction, then on the polling thread when the current
    // device changes; read by the polling thread.
    BVTouchSurfaceRef _surface;
    // The current device as seen by the previous snapshot; identity only
    // (a weak reference, so a new record never passes for a freed one).
    std::weak_ptr<BVNextwindowTouchDevice> _lastDevice;
    // The next contact's label; polling thread only (under a record's lock).
    int32_t _nextLabel = 1;

    std::atomic<BVSettings::TouchScreens> _touchScreens{BVSettings::TouchScreens::first};
    // Polling thread only: the mode of the previous cycle; the devices the
    // previous snapshot of every device announced, in number order, by
    // identity only (a record's number never changes); the records of this
    // cycle (storage kept).
    BVSettings::TouchScreens _modeSeen = BVSettings::TouchScreens::first;
    std::vector<std::weak_ptr<BVNextwindowTouchDevice>> _announced;
    Snapshot _records;
    // Guards _devicesInfo, which the polling thread writes as it announces.
    mutable std::mutex _devicesInfoLock;
    std::vector<BVSenderInfoRef> _devicesInfo;
};
