#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"

#include "platform/DynamicLibrary.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

// Class-wide state. The library's threads reach it through the callbacks; the
// main thread through sharedSource() and cleanUp(); the polling thread through
// the snapshot.
//
// Locks, in the order they may nest: _touchDevicesLock (the list), then one
// record's lock. g_currentMutex guards only the current-device slot and is
// never held while taking another lock. g_classMutex serialises the class-level
// operations (loading, set-up, clean-up) and is never held while the source is
// torn down or a library function is called by a callback.
namespace {

// The library's functions, looked up at each load. Written only while the
// library is being loaded (no handler of ours is installed then); the entries
// stay valid for as long as the library is mapped, and the library joins its
// own threads before it is unmapped.
struct BVNWLibrary {
#define BVNW_FUNCTION(name) decltype(&::name) name = nullptr;
    BVNW_FUNCTION(SetConnectEventHandler)
    BVNW_FUNCTION(SetDisconnectEventHandler)
    BVNW_FUNCTION(GetConnectedDisplayCount)
    BVNW_FUNCTION(GetConnectedDisplayInfo)
    BVNW_FUNCTION(GetConnectedDeviceCount)
    BVNW_FUNCTION(GetConnectedDeviceID)
    BVNW_FUNCTION(OpenDevice)
    BVNW_FUNCTION(GetTouchDeviceInfo)
    BVNW_FUNCTION(SetReportMode)
    BVNW_FUNCTION(GetTouch)
    BVNW_FUNCTION(CloseDevice)
#undef BVNW_FUNCTION
};

constexpr const char* kDefaultLibraryFileName = "libNWMultiTouch.so";

std::mutex g_classMutex;
std::string g_libraryFileName = kDefaultLibraryFileName;
bool g_initialized = false;        // initialize() ran since the last unload
bool g_sourceExists = false;       // a shared source is alive (maybe only elsewhere)
bool g_cleanUpRequested = false;   // unload once the source is torn down
std::unique_ptr<platform::DynamicLibrary> _dllHandle;
BVNWLibrary g_nw;
std::atomic<bool> g_libraryLoaded{false};
BVNextwindowTouchInputSourceRef _singleton;

// The list lock lives as long as the program: a callback that started before
// a teardown may still be waiting for it afterwards.
platform::Semaphore _touchDevicesLock;
BVNextwindowTouchDeviceRef _touchDevices;  // head, newest first; under _touchDevicesLock

std::mutex g_currentMutex;
BVNextwindowTouchDeviceRef _currentDevice;  // under g_currentMutex

std::atomic<bool> _nextwindowShuttingDown{false};
// True from set-up until teardown begins; records are inserted only while it
// holds (checked under the list lock), so a connect event that races the
// teardown cannot leave a record behind.
std::atomic<bool> g_sourceLive{false};
// The shared source while it is set up and not yet being torn down; the
// report callback tells its observer through it.
std::atomic<BVNextwindowTouchInputSource*> g_reportTarget{nullptr};

// Recording: g_recorderMutex guards g_recorder only; it is taken before the
// list lock where both are held (setRecorder), and never with a record's lock.
std::mutex g_recorderMutex;
BVTouchRecorderRef g_recorder;

BVTouchRecorderRef recorder() {
    std::scoped_lock guard(g_recorderMutex);
    return g_recorder;
}

std::string recordingKey(uint32_t deviceID) { return "nextwindow:" + std::to_string(deviceID); }

std::string decimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

// The name a device's own settings are kept under.
std::string identityOf(uint32_t serial) { return "nextwindow:" + decimal(serial); }

// The pixel space a device reports in: the display the library lists for it
// (its deviceNo is the device's id), else the library's display (the primary
// one it lists, else the first); without any, the screen's own pixels (size 0).
BVTouchSurfaceRef deviceSurface(uint32_t deviceID, uint32_t serial) {
    double width = 0, height = 0;
    bool primary = false, own = false;
    const int32_t count = g_nw.GetConnectedDisplayCount();
    for (int32_t i = 0; i < count && !own; ++i) {
        NWDisplayInfo display{};
        if (g_nw.GetConnectedDisplayInfo(i, &display) != SUCCESS) continue;
        own = display.deviceNo == deviceID;
        if (!own && width > 0 && (primary || !display.isPrimary)) continue;
        width = static_cast<double>(display.displayRect.right) - display.displayRect.left;
        height = static_cast<double>(display.displayRect.bottom) - display.displayRect.top;
        primary = display.isPrimary != 0;
    }
    if (!(width > 0 && height > 0)) width = height = 0;
    auto surface = std::make_shared<BVTouchSurface>(BVTouchSurface::pixelSpace(width, height));
    surface->identity = identityOf(serial);
    return surface;
}

// The record's identity, and the pixel space its positions are in (the main
// screen's size when the library names no display).
BVRecordedDevice recordedDevice(const BVNextwindowTouchDevice& record, const NWDeviceInfo& info) {
    BVRecordedDevice device;
    device.key = recordingKey(record.deviceID);
    device.preferredID = record.deviceID;
    device.serial = info.serialNumber;
    device.model = info.modelNumber;
    device.product = info.productID;
    device.vendor = info.vendorID;
    device.firmwareMajor = info.firmwareVersionMajor;
    device.firmwareMinor = info.firmwareVersionMinor;
    device.surfaceWidth = record.surface->width;
    device.surfaceHeight = record.surface->height;
    if (!(device.surfaceWidth > 0 && device.surfaceHeight > 0)) {
        const platform::Rect screen = platform::mainScreenFrame();
        device.surfaceWidth = screen.width;
        device.surfaceHeight = screen.height;
    }
    return device;
}

// The library's thread, after the report was stored: its touches that are
// down, read from the library (positions as it reports them).
void recordReport(const BVTouchRecorderRef& to, uint32_t deviceID, uint32_t status, uint32_t packetID,
                  uint32_t touches);

BVNextwindowTouchDeviceRef currentDevice() {
    std::scoped_lock guard(g_currentMutex);
    return _currentDevice;
}

void setCurrentDevice(BVNextwindowTouchDeviceRef device) {
    std::scoped_lock guard(g_currentMutex);
    _currentDevice = std::move(device);
}

// A listed device read while every device is: neither leaving nor saying it
// is disconnected.
bool inUse(const BVNextwindowTouchDevice& record) {
    return !record.leaving && record.lastDeviceStatus.load() != DS_DISCONNECTED;
}

bool sameRecord(const std::weak_ptr<BVNextwindowTouchDevice>& a, const BVNextwindowTouchDeviceRef& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// ---- the device list --------------------------------------------------------

void BVNWRelayReport();  // below: tells the shared source's report observer
// Below: tells it of a device that connected or went away, when that is news
// for the loop (the current device's, or any device's while every one is read).
void BVNWRelayDeviceChange(bool current);

BVNextwindowTouchDeviceRef BVNWFindDeviceStructByID(uint32_t deviceID) {
    std::scoped_lock guard(_touchDevicesLock);
    for (auto record = _touchDevices; record; record = record->next)
        if (record->deviceID == deviceID) return record;
    return nullptr;
}

BVNextwindowTouchDeviceRef BVNWCreateDeviceStruct(uint32_t deviceID) {
    auto record = std::make_shared<BVNextwindowTouchDevice>(deviceID);
    g_nw.GetTouchDeviceInfo(deviceID, &record->deviceInfo);  // not shared yet: no lock needed
    record->surface = deviceSurface(deviceID, record->deviceInfo.serialNumber);
    std::scoped_lock guard(_touchDevicesLock);
    if (!g_sourceLive) return nullptr;
    // The lowest number no listed device has.
    std::vector<bool> taken;
    for (auto listed = _touchDevices; listed; listed = listed->next) {
        if (listed->number >= taken.size()) taken.resize(listed->number + 1, false);
        taken[listed->number] = true;
    }
    record->number = 1;
    while (record->number < taken.size() && taken[record->number]) ++record->number;
    record->next = _touchDevices;
    if (_touchDevices) _touchDevices->prev = record;
    _touchDevices = record;
    return record;
}

void BVNWReleaseDeviceStruct(uint32_t deviceID) {
    auto record = BVNWFindDeviceStructByID(deviceID);
    if (!record) return;
    bool wasCurrent = false;
    {
        // Another open device is not promoted: a device becomes current only
        // when it connects while there is none.
        std::scoped_lock guard(g_currentMutex);
        wasCurrent = _currentDevice == record;
        if (wasCurrent) _currentDevice.reset();
    }
    // The loop must see the loss, so that the touches still down end. Told
    // under the record's lock while the record is still listed (see the relay).
    {
        std::scoped_lock recordGuard(record->lock);
        record->leaving = true;
        BVNWRelayDeviceChange(wasCurrent);
    }
    std::scoped_lock guard(_touchDevicesLock);
    auto prev = record->prev.lock();
    if (_touchDevices == record) _touchDevices = record->next;
    if (prev) prev->next = record->next;
    if (record->next) record->next->prev = prev;
    record->next.reset();
    record->prev.reset();
    // The record itself goes when its last holder lets go of it.
}

void BVNWReleaseAllDeviceStructs() {
    std::scoped_lock guard(_touchDevicesLock);
    setCurrentDevice(nullptr);
    for (auto record = std::move(_touchDevices); record;) {
        auto next = std::move(record->next);
        record->prev.reset();
        record = std::move(next);
    }
}

void BVNWMultiTouchDataCallback(uint32_t deviceID, uint32_t status, uint32_t packetID, uint32_t touches, uint32_t ghosts) {
    if (_nextwindowShuttingDown) return;
    auto record = BVNWFindDeviceStructByID(deviceID);
    if (!record) return;
    if (auto to = recorder()) recordReport(to, deviceID, status, packetID, touches);
    std::scoped_lock guard(record->lock);
    record->lastDeviceStatus = status;
    record->lastPacketID = packetID;
    record->lastTouches = touches;
    record->lastGhostTouches = ghosts;
    if (status == DS_TOUCH_INFO) {
        for (uint32_t fresh = touches & ~record->slotsSinceSnapshot; fresh != 0; fresh &= fresh - 1)
            record->firstPacketSinceSnapshot[__builtin_ctz(fresh)] = packetID;
        // The first report naming a slot is read at the snapshot; a later one
        // that says "down" is remembered now (one read per touch, only while
        // reports come faster than snapshots), so that no new contact is missed.
        for (uint32_t again = touches & record->slotsSinceSnapshot; again != 0; again &= again - 1) {
            const auto slot = static_cast<uint32_t>(__builtin_ctz(again));
            NWTouchPoint point{};
            if (g_nw.GetTouch(deviceID, packetID, &point, 1u << slot, 0) == SUCCESS &&
                point.touchEventType == TE_TOUCH_DOWN) {
                record->slotsDownSinceSnapshot |= 1u << slot;
                record->downPacketSinceSnapshot[slot] = packetID;
            }
        }
        record->slotsSinceSnapshot |= touches;
    }
    BVNWRelayReport();
}

bool BVNWConnectToDevice(uint32_t deviceID) {
    int result = g_nw.OpenDevice(deviceID, &BVNWMultiTouchDataCallback);
    if (result != SUCCESS) {
        std::fprintf(stderr, "connecting to Nextwindow device with ID %d failed with code: %d\n",
                     static_cast<int>(deviceID), result);
        return false;
    }
    auto record = BVNWCreateDeviceStruct(deviceID);
    if (!record) {
        g_nw.CloseDevice(deviceID);  // the source is going away: leave the device as we found it
        return false;
    }
    uint32_t firmwareMajor;
    {
        std::scoped_lock guard(record->lock);
        firmwareMajor = record->deviceInfo.firmwareVersionMajor;
    }
    if (firmwareMajor < 2 || g_nw.SetReportMode(deviceID, RM_SLOPESMODE) != SUCCESS)
        g_nw.SetReportMode(deviceID, RM_MULTITOUCH);
    bool becameCurrent = false;
    {
        std::scoped_lock guard(g_currentMutex);
        if (!_currentDevice) _currentDevice = record;
        becameCurrent = _currentDevice == record;
    }
    // A new current device is news for the loop: it announces the device.
    // Told under the record's lock, as a report is (see the relay).
    {
        std::scoped_lock recordGuard(record->lock);
        BVNWRelayDeviceChange(becameCurrent);
    }
    return true;
}

void recordReport(const BVTouchRecorderRef& to, uint32_t deviceID, uint32_t status, uint32_t packetID,
                  uint32_t touches) {
    std::vector<BVRecordedTouch> down;
    if (status == DS_TOUCH_INFO) {
        for (uint32_t left = touches; left != 0; left &= left - 1) {
            const uint32_t slot = static_cast<uint32_t>(__builtin_ctz(left));
            NWTouchPoint point{};
            if (g_nw.GetTouch(deviceID, packetID, &point, 1u << slot, 0) != SUCCESS) continue;
            if (point.touchEventType != TE_TOUCH_DOWN && point.touchEventType != TE_TOUCHING) continue;
            down.push_back({slot, point.touchPos.x, point.touchPos.y});
        }
    }
    to->report(recordingKey(deviceID), down);
}

void BVNWOnConnectHandler(uint32_t deviceID) {
    if (!BVNWConnectToDevice(deviceID)) return;
    auto to = recorder();
    auto record = to ? BVNWFindDeviceStructByID(deviceID) : nullptr;
    if (!record) return;
    NWDeviceInfo info;
    {
        std::scoped_lock guard(record->lock);
        info = record->deviceInfo;
    }
    to->addDevice(recordedDevice(*record, info));
}

void BVNWOnDisconnectHandler(uint32_t deviceID) {
    BVNWReleaseDeviceStruct(deviceID);
    if (auto to = recorder()) to->removeDevice(recordingKey(deviceID));
}

void BVNWLogDevice(const BVNextwindowTouchDevice& record, bool current) {
    const NWDeviceInfo& info = record.deviceInfo;
    std::printf("SerialNumber: %d%s\nModelNumber: %d\nProductID: %d\nVendorID: %d\nFirmwareVersionMajor: %d\n"
                "FirmwareVersionMinor: %d\n",
                static_cast<int>(info.serialNumber), current ? " [Currently used device]" : "",
                static_cast<int>(info.modelNumber), static_cast<int>(info.productID), static_cast<int>(info.vendorID),
                static_cast<int>(info.firmwareVersionMajor), static_cast<int>(info.firmwareVersionMinor));
}

// ---- loading ------------------------------------------------------------------

bool resolve(platform::DynamicLibrary& library, BVNWLibrary& table) {
#define BVNW_RESOLVE(name) table.name = library.function<decltype(table.name)>(#name);
    BVNW_RESOLVE(SetConnectEventHandler)
    BVNW_RESOLVE(SetDisconnectEventHandler)
    BVNW_RESOLVE(GetConnectedDisplayCount)
    BVNW_RESOLVE(GetConnectedDisplayInfo)
    BVNW_RESOLVE(GetConnectedDeviceCount)
    BVNW_RESOLVE(GetConnectedDeviceID)
    BVNW_RESOLVE(OpenDevice)
    BVNW_RESOLVE(GetTouchDeviceInfo)
    BVNW_RESOLVE(SetReportMode)
    BVNW_RESOLVE(GetTouch)
    BVNW_RESOLVE(CloseDevice)
#undef BVNW_RESOLVE
    return table.SetConnectEventHandler && table.SetDisconnectEventHandler && table.GetConnectedDisplayCount &&
           table.GetConnectedDisplayInfo && table.GetConnectedDeviceCount && table.GetConnectedDeviceID &&
           table.OpenDevice && table.GetTouchDeviceInfo && table.SetReportMode && table.GetTouch && table.CloseDevice;
}

// Once before the class is first used (again after an unload). Under g_classMutex.
void initialize() {
    if (g_initialized) return;
    g_initialized = true;
    if (!_dllHandle) {
        std::string directory = platform::executableDirectory();
        if (!directory.empty()) _dllHandle = platform::DynamicLibrary::load(directory + "/" + g_libraryFileName);
        if (!_dllHandle) _dllHandle = platform::DynamicLibrary::load(g_libraryFileName);
        // A library that lacks one of the functions is as good as none.
        if (_dllHandle && !resolve(*_dllHandle, g_nw)) _dllHandle.reset();
    }
    g_libraryLoaded = _dllHandle != nullptr;
    if (!_dllHandle) platform::logf("DLL WARNING!: %s could not be loaded!\n", g_libraryFileName.c_str());
}

// Under g_classMutex. The function table is left as it is: a connect handler
// that began before the teardown may still be finishing on the library's
// thread, and a library that is really unmapped has joined that thread first.
void unloadLibrary() {
    g_libraryLoaded = false;
    _dllHandle.reset();
    g_initialized = false;
    g_cleanUpRequested = false;
}

} // namespace

// Called under the lock of a listed record (by the report callback and by the
// connect and disconnect of the current device): the teardown clears
// g_reportTarget before it takes every listed record's lock, so the source is
// alive for the whole call.
struct BVNWReportRelay {
    static void relay() {
        if (auto* source = g_reportTarget.load()) source->reportArrived();
    }
    static void relayDeviceChange(bool current) {
        auto* source = g_reportTarget.load();
        if (source && (current || source->touchScreens() != BVSettings::TouchScreens::first)) source->reportArrived();
    }
};

namespace {

void BVNWRelayReport() { BVNWReportRelay::relay(); }
void BVNWRelayDeviceChange(bool current) { BVNWReportRelay::relayDeviceChange(current); }

} // namespace

// ---- class-level operations ---------------------------------------------------

BVNextwindowTouchInputSourceRef BVNextwindowTouchInputSource::sharedSource() {
    std::scoped_lock guard(g_classMutex);
    initialize();
    if (!_singleton) {
        _singleton.reset(new BVNextwindowTouchInputSource);
        g_sourceExists = true;
        g_cleanUpRequested = false;
    }
    return _singleton;
}

void BVNextwindowTouchInputSource::cleanUp() {
    BVNextwindowTouchInputSourceRef last;
    {
        std::scoped_lock guard(g_classMutex);
        last = std::move(_singleton);
        g_cleanUpRequested = true;
    }
    last.reset();  // the teardown runs here unless someone else still holds the source
    std::scoped_lock guard(g_classMutex);
    // Unload now, or, if the source is still alive elsewhere, at its teardown:
    // never while it may still call the library.
    if (!g_sourceExists) unloadLibrary();
}

void BVNextwindowTouchInputSource::setLibraryFileName(const std::string& name) {
    std::scoped_lock guard(g_classMutex);
    g_libraryFileName = name.empty() ? kDefaultLibraryFileName : name;
}

bool BVNextwindowTouchInputSource::isLibraryLoaded() { return g_libraryLoaded; }

// ---- set-up and teardown ------------------------------------------------------

// Runs under g_classMutex (from sharedSource); the library's handlers may run
// from the moment they are installed, so everything they use is ready first.
BVNextwindowTouchInputSource::BVNextwindowTouchInputSource() {
    g_sourceLive = true;
    if (!g_libraryLoaded) return;  // without the library no library call is ever made
    g_nw.SetConnectEventHandler(&BVNWOnConnectHandler);
    g_nw.SetDisconnectEventHandler(&BVNWOnDisconnectHandler);
    int32_t displays = g_nw.GetConnectedDisplayCount();
    for (int32_t i = 0; i < displays; ++i) {
        NWDisplayInfo display{};
        g_nw.GetConnectedDisplayInfo(i, &display);
        _displayInfoDict[static_cast<int>(display.deviceNo)] = display;
    }
    _surface = surfaceOf(_displayInfoDict, "");
    uint32_t devices = g_nw.GetConnectedDeviceCount();
    for (uint32_t i = 0; i < devices; ++i) BVNWConnectToDevice(g_nw.GetConnectedDeviceID(i));
    g_reportTarget = this;
}

// The shutting-down mark comes first, so that a report arriving meanwhile
// returns at once instead of waiting for the list lock held below.
BVNextwindowTouchInputSource::~BVNextwindowTouchInputSource() {
    _nextwindowShuttingDown = true;
    g_reportTarget = nullptr;
    g_sourceLive = false;
    if (g_libraryLoaded) {
        g_nw.SetConnectEventHandler(nullptr);
        g_nw.SetDisconnectEventHandler(nullptr);
    }
    setCurrentDevice(nullptr);
    {
        std::scoped_lock listGuard(_touchDevicesLock);
        for (auto record = _touchDevices; record; record = record->next) {
            std::scoped_lock recordGuard(record->lock);
            if (g_libraryLoaded) g_nw.CloseDevice(record->deviceID);
        }
    }
    BVNWReleaseAllDeviceStructs();
    _displayInfoDict.clear();
    _nextwindowShuttingDown = false;
    std::scoped_lock guard(g_classMutex);
    g_sourceExists = false;
    if (g_cleanUpRequested) unloadLibrary();
}

// ---- recording (main thread) ------------------------------------------------------

bool BVNextwindowTouchInputSource::setRecorder(const BVTouchRecorderRef& to) {
    std::scoped_lock guard(g_recorderMutex);
    if (to) {
        std::vector<std::pair<BVNextwindowTouchDeviceRef, NWDeviceInfo>> records;
        {
            std::scoped_lock listGuard(_touchDevicesLock);
            for (auto record = _touchDevices; record; record = record->next) {
                std::scoped_lock recordGuard(record->lock);
                records.emplace_back(record, record->deviceInfo);
            }
        }
        // Oldest first (the list holds the newest at its head), as they connected.
        for (auto it = records.rbegin(); it != records.rend(); ++it) to->addDevice(recordedDevice(*it->first, it->second));
    }
    g_recorder = to;
    return true;
}

// ---- polling thread -------------------------------------------------------------

bool BVNextwindowTouchInputSource::isReceivingTouchData() {
    if (_touchScreens.load() == BVSettings::TouchScreens::first) {
        auto current = currentDevice();
        if (current && current->lastDeviceStatus.load() != DS_DISCONNECTED) return true;
        // Once more after the current device went away: that cycle announces
        // "no device", so the device table does not show it for ever.
        return !current && !sameRecord(_lastDevice, current);
    }
    // Once more after the last device went: that cycle announces its leave.
    if (!_announced.empty()) return true;
    std::scoped_lock guard(_touchDevicesLock);
    for (auto record = _touchDevices; record; record = record->next)
        if (inUse(*record)) return true;
    return false;
}

OVBlobArray BVNextwindowTouchInputSource::currentLabelizedTouches() {
    OVBlobArray blobs;
    readLabelizedTouches(blobs);
    return blobs;
}

void BVNextwindowTouchInputSource::readLabelizedTouches(OVBlobArray& blobs) {
    auto current = currentDevice();
    // Coming from reading every device, what was announced is said again in
    // this mode's terms.
    const bool switched = modeChanged(BVSettings::TouchScreens::first);
    if (switched) _announced.clear();
    const bool again = switched && senderInfo();
    if (again || !sameRecord(_lastDevice, current)) _handleCurrentDeviceChanged(current);
    _lastDevice = current;
    blobs.clear();
    if (!current) return;
    bool tapsHandedOut = false;
    {
        // The whole report and every touch of its packet are read under the
        // record's lock, so a report arriving meanwhile cannot mix two packets.
        std::scoped_lock guard(current->lock);
        const uint32_t down = current->lastDeviceStatus.load() == DS_TOUCH_INFO ? current->lastTouches : 0;
        uint32_t tapsTaken = 0;
        const uint32_t taken = readTouches(*current, down, blobs, tapsTaken);
        current->slotsInLastSnapshot = taken;
        current->slotsSinceSnapshot = 0;
        current->slotsDownSinceSnapshot = 0;
        tapsHandedOut = tapsTaken != 0;
    }
    // Nothing may report again, yet the tap must still end: ask for a cycle.
    if (tapsHandedOut) reportArrived();
}

void BVNextwindowTouchInputSource::readDeviceTouches(BVDeviceTouchesList& devices) {
    const BVSettings::TouchScreens mode = _touchScreens.load();
    if (mode == BVSettings::TouchScreens::first) {
        BVTouchInputSource::readDeviceTouches(devices);
    } else {
        readEveryDevice(devices);
    }
}

bool BVNextwindowTouchInputSource::modeChanged(BVSettings::TouchScreens mode) {
    const bool every = mode != BVSettings::TouchScreens::first;
    const bool changed = every != (_modeSeen != BVSettings::TouchScreens::first);
    _modeSeen = mode;
    return changed;
}

// Polling thread. The records are taken from the list under its lock, then
// read one at a time under each one's own lock (the lock order).
void BVNextwindowTouchInputSource::readEveryDevice(BVDeviceTouchesList& devices) {
    const bool again = modeChanged(_touchScreens.load()) && senderInfo();
    _records.clear();
    {
        std::scoped_lock guard(_touchDevicesLock);
        for (auto record = _touchDevices; record; record = record->next)
            if (inUse(*record)) _records.push_back(record);
    }
    std::sort(_records.begin(), _records.end(),
              [](const BVNextwindowTouchDeviceRef& a, const BVNextwindowTouchDeviceRef& b) { return a->number < b->number; });
    bool changed = again || _records.size() != _announced.size();
    for (size_t i = 0; i < _records.size() && !changed; ++i) changed = !sameRecord(_announced[i], _records[i]);
    if (changed) _handleDevicesChanged(_records);

    devices.resize(_records.size());
    bool tapsHandedOut = false;
    for (size_t i = 0; i < _records.size(); ++i) {
        BVNextwindowTouchDevice& record = *_records[i];
        BVDeviceTouches& entry = devices[i];
        entry.device = record.number;
        entry.surface = record.surface;
        entry.touches.clear();
        std::scoped_lock guard(record.lock);
        const uint32_t down = record.lastDeviceStatus.load() == DS_TOUCH_INFO ? record.lastTouches : 0;
        uint32_t tapsTaken = 0;
        record.slotsInLastSnapshot = readTouches(record, down, entry.touches, tapsTaken);
        record.slotsSinceSnapshot = 0;
        record.slotsDownSinceSnapshot = 0;
        tapsHandedOut |= tapsTaken != 0;
    }
    // The records of a device that left go with the next cycle's snapshot.
    if (tapsHandedOut) reportArrived();
}

// Under the record's lock: appends one blob per slot that is down or touching
// in the latest packet (of the slots `latest` names), in slot order. A slot
// that is not, but that a report named since the last snapshot, may hold a
// touch that went down and came up in between (a tap): it is read from the
// first packet that named it since then, and handed out alive once (it ends
// in the next cycle). Such a packet must say "down" for a slot the last
// snapshot had (a new contact after a lost lift); for another slot,
// "touching" will do. Answers the slots taken, and in `tapsTaken` those read
// as taps. Each blob is labelled by its contact (contactLabel()).
uint32_t BVNextwindowTouchInputSource::readTouches(BVNextwindowTouchDevice& device, uint32_t latest,
                                                   OVBlobArray& blobs, uint32_t& tapsTaken) {
    uint32_t taken = 0;
    blobs.reserve(32);
    for (uint32_t slot = 0; slot < 32; ++slot) {
        const uint32_t mask = 1u << slot;
        NWTouchPoint point{};
        uint32_t packetID = device.lastPacketID;
        bool read = (latest & mask) && readPoint(device, packetID, mask, point);
        if (!read && (device.slotsSinceSnapshot & mask)) {
            const bool continuing = device.slotsInLastSnapshot & mask;
            packetID = continuing && (device.slotsDownSinceSnapshot & mask) ? device.downPacketSinceSnapshot[slot]
                                                                           : device.firstPacketSinceSnapshot[slot];
            read = packetID != device.lastPacketID && readPoint(device, packetID, mask, point) &&
                   (!continuing || point.touchEventType == TE_TOUCH_DOWN);
            if (read) tapsTaken |= mask;
        }
        if (!read) continue;
        OVBlobRef blob = OVBlob::blobInPool(blobPool());
        // The library's pixels of its display, y down: the mapping stage places them.
        blob->center()->setX(point.touchPos.x);
        blob->center()->setY(point.touchPos.y);
        // The blob's label is its own fresh one from the pool: numbered in place.
        blob->label()->setIntLabel(contactLabel(device, slot, packetID, point.touchEventType));
        blobs.push_back(std::move(blob));
        taken |= mask;
    }
    return taken;
}

// A touch of `packetID` that is down or touching.
bool BVNextwindowTouchInputSource::readPoint(const BVNextwindowTouchDevice& device, uint32_t packetID, uint32_t mask,
                                             NWTouchPoint& point) {
    if (g_nw.GetTouch(device.deviceID, packetID, &point, mask, 0) != SUCCESS) return false;
    return point.touchEventType == TE_TOUCH_DOWN || point.touchEventType == TE_TOUCHING;
}

// Under the record's lock: the label of the contact read from `slot` in
// `packetID`. The slot links the reports of one contact; a contact the last
// snapshot did not hand out, or one that went down (or whose slot was lifted)
// since the slot's label was given, is a new contact and takes the next label
// of the run, so that two taps in one slot never read as one touch jumping
// across the screen, even when the lift between them was lost.
int32_t BVNextwindowTouchInputSource::contactLabel(BVNextwindowTouchDevice& device, uint32_t slot, uint32_t packetID,
                                                   int eventType) {
    const uint32_t mask = 1u << slot;
    bool continuing = (device.slotsInLastSnapshot & mask) && device.slotLabels[slot] != 0;
    if (continuing && eventType == TE_TOUCH_DOWN && device.labelPackets[slot] != packetID) continuing = false;
    if (continuing && (device.slotsDownSinceSnapshot & mask) && device.downPacketSinceSnapshot[slot] != device.labelPackets[slot])
        continuing = false;
    const uint32_t first = device.firstPacketSinceSnapshot[slot];
    if (continuing && (device.slotsSinceSnapshot & mask) && first != packetID && first != device.labelPackets[slot]) {
        NWTouchPoint earlier{};
        if (g_nw.GetTouch(device.deviceID, first, &earlier, mask, 0) == SUCCESS &&
            (earlier.touchEventType == TE_TOUCH_DOWN || earlier.touchEventType == TE_TOUCH_UP))
            continuing = false;
    }
    if (!continuing) {
        device.slotLabels[slot] = _nextLabel;
        device.labelPackets[slot] = packetID;
        // Positive labels only: the nil label is -1 and 0 is never handed out.
        _nextLabel = _nextLabel == INT32_MAX ? 1 : _nextLabel + 1;
    }
    return device.slotLabels[slot];
}

// Announces `device` (the current device the snapshot saw) to the delegate,
// on the polling thread.
void BVNextwindowTouchInputSource::_handleCurrentDeviceChanged(const BVNextwindowTouchDeviceRef& device) {
    BVSenderInfoRef info;
    if (device) {
        _surface = surfaceOf(_displayInfoDict, device->surface->identity);
        info = senderInfoOf(*device, _surface, false);
    }
    setDevicesInfo(info ? std::vector<BVSenderInfoRef>{info} : std::vector<BVSenderInfoRef>{});
    setSenderInfo(info);
}

// Announces the devices `records` (in number order) on the polling thread.
void BVNextwindowTouchInputSource::_handleDevicesChanged(const Snapshot& records) {
    std::vector<BVSenderInfoRef> infos;
    _announced.clear();
    for (const auto& record : records) {
        infos.push_back(senderInfoOf(*record, record->surface, true));
        _announced.push_back(record);
    }
    BVSenderInfoRef first = infos.empty() ? nullptr : infos.front();
    setDevicesInfo(std::move(infos));
    setSenderInfo(std::move(first));
}

void BVNextwindowTouchInputSource::setDevicesInfo(std::vector<BVSenderInfoRef> infos) {
    std::scoped_lock guard(_devicesInfoLock);
    _devicesInfo = std::move(infos);
}

std::vector<BVSenderInfoRef> BVNextwindowTouchInputSource::currentDevicesInfo() const {
    std::scoped_lock guard(_devicesInfoLock);
    return _devicesInfo;
}

// The device's row of the device table, with its number and identity when
// `numbered`. Takes the record's lock.
BVSenderInfoRef BVNextwindowTouchInputSource::senderInfoOf(BVNextwindowTouchDevice& device,
                                                           const BVTouchSurfaceRef& surface, bool numbered) {
    auto dictionary = std::make_shared<BVSenderInfo>();
    std::scoped_lock guard(device.lock);
    const NWDeviceInfo& d = device.deviceInfo;
    (*dictionary)[kTISSenderName] = platform::localizedString("NextwindowCompatibleDevice", "NextWindow compatible device");
    (*dictionary)[kTISSenderProductID] = decimal(d.productID);
    (*dictionary)[kTISSenderFirmwareVersion] = decimal(d.firmwareVersionMajor) + "." + decimal(d.firmwareVersionMinor);
    (*dictionary)[kTISSenderModel] = decimal(d.modelNumber);
    (*dictionary)[kTISSenderSerialNumber] = decimal(d.serialNumber);
    // The window draws the touch view in the shape of the device's display.
    if (surface && surface->isPixelSpace && surface->width > 0 && surface->height > 0) {
        (*dictionary)[kBVSenderSurfaceSize] = std::to_string(std::lround(surface->width)) + "x" +
                                              std::to_string(std::lround(surface->height));
    }
    if (numbered) {
        (*dictionary)[kBVSenderDeviceNumber] = std::to_string(device.number);
        (*dictionary)[kBVSenderIdentity] = device.surface->identity;
    }
    return dictionary;
}

// The library reports pixels of the display it is calibrated to: the primary
// one it lists (else the first). Without a display it is the screen's own
// pixels (a pixel space of size 0).
BVTouchSurfaceRef BVNextwindowTouchInputSource::surfaceOf(const std::map<int, NWDisplayInfo>& displays,
                                                          const std::string& identity) {
    const NWDisplayInfo* chosen = nullptr;
    for (const auto& [number, display] : displays) {
        if (chosen == nullptr || (display.isPrimary && !chosen->isPrimary)) chosen = &display;
    }
    double width = 0, height = 0;
    if (chosen != nullptr) {
        width = static_cast<double>(chosen->displayRect.right) - chosen->displayRect.left;
        height = static_cast<double>(chosen->displayRect.bottom) - chosen->displayRect.top;
    }
    if (!(width > 0 && height > 0)) width = height = 0;
    auto surface = std::make_shared<BVTouchSurface>(BVTouchSurface::pixelSpace(width, height));
    surface->identity = identity;
    return surface;
}

// ---- diagnostics -------------------------------------------------------------------

std::optional<NWDisplayInfo> BVNextwindowTouchInputSource::_infoForDisplayWithNumber(int number) const {
    auto it = _displayInfoDict.find(number);
    if (it == _displayInfoDict.end()) return std::nullopt;
    return it->second;
}

void BVNextwindowTouchInputSource::_logDisplay(const NWDisplayInfo& display) const {
    char name[sizeof display.deviceName + 1] = {};
    std::copy(std::begin(display.deviceName), std::end(display.deviceName), name);
    const rect_t& r = display.displayRect;
    const rect_t& w = display.displayWorkRect;
    std::printf("DeviceNo: %d%s\nDeviceName: %s\nDisplayRect: (%.2f, %.2f), (%.2f, %.2f)\n"
                "DisplayWorkRect: (%.2f, %.2f), (%.2f, %.2f)\n",
                static_cast<int>(display.deviceNo), display.isPrimary ? " [Primary]" : "", name, r.left, r.top,
                r.right, r.bottom, w.left, w.top, w.right, w.bottom);
}

void BVNextwindowTouchInputSource::_logAllDisplays() const {
    for (const auto& [number, display] : _displayInfoDict) {
        _logDisplay(display);
        std::printf("----------------------\n");
    }
}

void BVNextwindowTouchInputSource::logAllDevices() {
    auto current = currentDevice();
    std::scoped_lock listGuard(_touchDevicesLock);
    for (auto record = _touchDevices; record; record = record->next) {
        std::scoped_lock recordGuard(record->lock);
        BVNWLogDevice(*record, record == current);
        std::printf("----------------------\n");
    }
}

std::vector<BVNextwindowTouchInputSource::Listed> BVNextwindowTouchInputSource::listedDevices() {
    auto current = currentDevice();
    std::vector<Listed> listed;
    {
        std::scoped_lock listGuard(_touchDevicesLock);
        for (auto record = _touchDevices; record; record = record->next)
            listed.push_back({record->number, record->surface, record == current});
    }
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.number < b.number; });
    return listed;
}

BVTouchSourceRegistration BVNextwindowTouchInputSource::registration() {
    // The source is shared: each make sets the mode of the store it is given.
    BVTouchSourceRegistration registration{"nextwindow", [](platform::UserDefaults& defaults) {
        BVNextwindowTouchInputSourceRef source = create();
        source->setTouchScreens(BVSettings::touchScreens(defaults));
        return BVTouchInputSourceRef(std::move(source));
    }, [] { cleanUp(); }};
    registration.descriptionKey = "SourceNextwindowDescription";
    return registration;
}
