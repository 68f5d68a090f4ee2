#pragma once
// The touch source for NextWindow optical multitouch screens, read through the
// touch library libNWMultiTouch.so, which the source loads itself (beside the
// executable first, then from the library path). It opens every connected
// device, follows devices being plugged in and out, keeps each device's latest
// report and turns the current device's latest report into labelled blobs in
// the library's pixels of its display (y downward from the top edge), which
// the mapping stage places on the output screen.
//
// One shared source per program: create() and sharedSource() answer the same
// object; cleanUp() releases it and unloads the library.
//
// Threads: creation and cleanUp() on the main thread; isReceivingTouchData()
// and currentLabelizedTouches() (and so the delegate's announcement) on the
// polling thread; the library's callbacks on the library's own thread.
// Blob labels: every new contact takes the next label of the run (1, 2, 3 ...,
// as TUIO's session ids count up); the slot links the reports of one contact,
// so a touch keeps its label for as long as it stays in its slot.

#include "nwsim/NWMultiTouch.h"
#include "src/sources/nextwindow/BVNextwindowTouchDevice.h"
#include "src/chain/BVTouchInputSource.h"
#include "src/chain/BVTouchSourceRegistration.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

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

    // A current device whose latest status is not DS_DISCONNECTED.
    bool isReceivingTouchData() override;
    // One blob per touch that is down or touching in the current device's
    // latest report, in slot order, labelled by contact; announces a change of
    // the current device to the delegate first. A touch that began and ended
    // since the previous snapshot is in it once (then tells the observer, so
    // that a next cycle ends it).
    OVBlobArray currentLabelizedTouches() override;
    void readLabelizedTouches(OVBlobArray& touches) override;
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

    std::map<int, NWDisplayInfo> _displayInfoDict;  // by display number; read at set-up
    // Set up at construction, then on the polling thread when the current
    // device changes; read by the polling thread.
    BVTouchSurfaceRef _surface;
    // The current device as seen by the previous snapshot; identity only
    // (a weak reference, so a new record never passes for a freed one).
    std::weak_ptr<BVNextwindowTouchDevice> _lastDevice;
    // The next contact's label; polling thread only (under a record's lock).
    int32_t _nextLabel = 1;
};
