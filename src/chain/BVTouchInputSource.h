#pragma once
// The abstract source of touches. The polling thread asks isReceivingTouchData()
// and then currentLabelizedTouches() once per cycle; the main thread sets the
// delegate and calls invalidate().
//
// Delegate: any object; it hears of device changes by inheriting
// BVTouchInputSourceSenderInfoDidChangeDelegate. setDelegate() records that
// once. The delegate is called on the thread that notices the change: the
// polling thread for the NextWindow source (inside currentLabelizedTouches()),
// the main thread (a device taken or refused) or the reader thread (a device
// lost) for the evdev source. Calls are made under the delegate lock, so that
// clearing the delegate waits for a call in progress and two changes noticed
// on two threads reach the delegate in the order they were stored: the last
// call always carries the current information. A delegate must not block
// (the application queues the dictionary for its main thread).

#include "framework/blob/OVBlob.h"
#include "src/chain/BVTouchRecorder.h"
#include "platform/Locks.h"
#include "src/chain/BVTouchSurface.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Keys of the sender-information dictionary; every value is a string.
inline const std::string kTISSenderName = "SenderName";
inline const std::string kTISSenderProductID = "SenderProductID";
inline const std::string kTISSenderModel = "SenderModel";
inline const std::string kTISSenderSerialNumber = "SenderSerialNumber";
inline const std::string kTISSenderVersion = "SenderVersion";
inline const std::string kTISSenderFirmwareVersion = "SenderFirmwareVersion";
// "WIDTHxHEIGHT": the surface the touches are made on, when the source knows
// it (the NextWindow library's display); the main window's live view takes
// its shape. Not a row of the device table.
inline const std::string kBVSenderSurfaceSize = "SenderSurfaceSize";

// With several touch screens in use (BVDeviceTouches): the device's number in
// its source, in decimal, and the identity its own settings are kept under
// (BVTouchSurface::identity). Every source may set them; one that reads a
// single device may leave them out.
inline const std::string kBVSenderDeviceNumber = "SenderDeviceNumber";
inline const std::string kBVSenderIdentity = "SenderIdentity";

using BVSenderInfo = std::map<std::string, std::string>;
// Null while the source has no device.
using BVSenderInfoRef = std::shared_ptr<const BVSenderInfo>;

// One device's touches of one frame, counted in its own surface.
struct BVDeviceTouches {
    // The device's number in its source, from 1: given when the device joins
    // (the lowest number no device in use has) and kept while it stays.
    unsigned device = 1;
    BVTouchSurfaceRef surface;  // null: the touches are screen pixels already
    OVBlobArray touches;
};
using BVDeviceTouchesList = std::vector<BVDeviceTouches>;

class BVTouchInputSource;
// Told that the source has a new report; called on the source's own thread
// (the vendor library's or a reader thread), so it must be quick and must not
// call back into the source.
using BVTouchReportObserver = std::function<void()>;
using BVTouchInputSourceRef = std::shared_ptr<BVTouchInputSource>;

struct BVTouchInputSourceSenderInfoDidChangeDelegate {
    virtual ~BVTouchInputSourceSenderInfoDidChangeDelegate() = default;
    // `senderInfo` is null when the source has no device any more.
    virtual void touchInputSourceSenderInfoDidChange(BVTouchInputSource* source, const BVSenderInfoRef& senderInfo) = 0;
};

class BVTouchInputSource {
public:
    BVTouchInputSource() = default;
    // Releases the sender information; the delegate is not called.
    virtual ~BVTouchInputSource() = default;
    BVTouchInputSource(const BVTouchInputSource&) = delete;
    BVTouchInputSource& operator=(const BVTouchInputSource&) = delete;

    // Releases what a subclass shares across its instances. The base does nothing.
    static void cleanUp() {}

    // True while touches can be read. The base answers false.
    virtual bool isReceivingTouchData() { return false; }
    // The touches down now, one labelled blob each; empty means no touch.
    // Called only after isReceivingTouchData() answered true. Each center (and
    // box) is counted in touchSurface(); the mapping stage places them.
    virtual OVBlobArray currentLabelizedTouches() = 0;
    // The same touches into `touches`, which is cleared first, so a caller
    // that keeps the array from cycle to cycle reuses its storage. The base
    // assigns currentLabelizedTouches().
    virtual void readLabelizedTouches(OVBlobArray& touches) { touches = currentLabelizedTouches(); }
    // The surface of the touches the latest currentLabelizedTouches() (or
    // readLabelizedTouches()) answered,
    // asked right after it on the same thread. The base answers null: the
    // blobs are screen pixels already and the stage leaves them alone.
    virtual BVTouchSurfaceRef touchSurface() const { return nullptr; }
    // Every device in use and its touches now, one entry per device in
    // number order (a device with no touch down has an entry without
    // touches; a device that left has none, so its touches end). Labels are
    // unique across the devices of a source. `devices` is the caller's, kept
    // from cycle to cycle: the source reuses its entries' storage. Called
    // instead of readLabelizedTouches() and touchSurface(), after
    // isReceivingTouchData() answered true. The base answers one entry,
    // device 1, from readLabelizedTouches() and touchSurface().
    //
    // A source reads every touch screen there is when its store says
    // "MultipleTouchScreens" is "desktop" or "sources", and the one it
    // chooses (as ever) for "first".
    virtual void readDeviceTouches(BVDeviceTouchesList& devices);
    // The information of every device in use, in number order (the device
    // table's rows). The base answers currentSenderInfo() alone, if any. A
    // source whose set of devices changes announces it through
    // setSenderInfo() (the first device's information, or null with none),
    // so the delegate hears of every join and leave.
    virtual std::vector<BVSenderInfoRef> currentDevicesInfo() const;
    // Stops the source's work. The base does nothing.
    virtual void invalidate() {}
    // The base answers null.
    virtual BVSenderInfoRef currentSenderInfo() const { return nullptr; }
    // Main thread. From now on every report of every device in use goes to
    // `recorder` too (the devices in use are added to it first); null stops
    // that. Answers false when the source cannot record; the base cannot.
    virtual bool setRecorder(const BVTouchRecorderRef& recorder) {
        (void)recorder;
        return false;
    }

    // Not owned; null clears it.
    template <typename Delegate>
    void setDelegate(Delegate* delegate);
    const void* delegate() const;

    // Any thread; null clears it. Clearing waits for a call in progress.
    void setReportObserver(BVTouchReportObserver observer);

protected:
    // Where the source makes its blobs (OVBlob::blobInPool): the memory of
    // one frame's blobs is reused by later frames once every consumer has let
    // them go. Any thread.
    const OVBlockPoolRef& blobPool() const { return _blobPool; }
    // The source's own thread: calls the observer, if any.
    void reportArrived();
    // Stores the new sender information, then tells the delegate.
    void setSenderInfo(BVSenderInfoRef senderInfo);
    BVSenderInfoRef senderInfo() const;

private:
    void setDelegateOps(const void* identity, BVTouchInputSourceSenderInfoDidChangeDelegate* didChange);

    mutable platform::RecursiveMutex _delegateLock;  // guards the delegate; held around its calls
    const void* _delegate = nullptr;
    BVTouchInputSourceSenderInfoDidChangeDelegate* _senderInfoDidChange = nullptr;
    platform::RecursiveMutex _reportObserverLock;  // guards _reportObserver; held around its calls
    BVTouchReportObserver _reportObserver;
    mutable platform::RecursiveMutex _senderInfoLock;  // guards _senderInfoDict
    BVSenderInfoRef _senderInfoDict;
    const OVBlockPoolRef _blobPool = OVBlockPool::create();
};

template <typename Delegate>
void BVTouchInputSource::setDelegate(Delegate* delegate) {
    BVTouchInputSourceSenderInfoDidChangeDelegate* didChange = nullptr;
    if constexpr (std::is_polymorphic_v<Delegate>) {
        didChange = dynamic_cast<BVTouchInputSourceSenderInfoDidChangeDelegate*>(delegate);
    }
    setDelegateOps(delegate, didChange);
}
