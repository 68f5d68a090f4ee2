#pragma once
// The abstract source of touches. The polling thread asks isReceivingTouchData()
// and then currentLabelizedTouches() once per cycle; the main thread sets the
// delegate and calls invalidate().
//
// Delegate: any object; it hears of device changes by inheriting
// BVTouchInputSourceSenderInfoDidChangeDelegate. setDelegate() records that
// once. The delegate is called on the thread that is inside the source when
// the change is noticed (the polling thread), under the delegate lock, so that
// clearing the delegate waits for a call in progress.

#include "framework/blob/OVBlob.h"
#include "platform/Locks.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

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

using BVSenderInfo = std::map<std::string, std::string>;
// Null while the source has no device.
using BVSenderInfoRef = std::shared_ptr<const BVSenderInfo>;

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
    // Called only after isReceivingTouchData() answered true.
    virtual OVBlobArray currentLabelizedTouches() = 0;
    // Stops the source's work. The base does nothing.
    virtual void invalidate() {}
    // The base answers null.
    virtual BVSenderInfoRef currentSenderInfo() const { return nullptr; }

    // Not owned; null clears it.
    template <typename Delegate>
    void setDelegate(Delegate* delegate);
    const void* delegate() const;

    // Any thread; null clears it. Clearing waits for a call in progress.
    void setReportObserver(BVTouchReportObserver observer);

protected:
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
};

template <typename Delegate>
void BVTouchInputSource::setDelegate(Delegate* delegate) {
    BVTouchInputSourceSenderInfoDidChangeDelegate* didChange = nullptr;
    if constexpr (std::is_polymorphic_v<Delegate>) {
        didChange = dynamic_cast<BVTouchInputSourceSenderInfoDidChangeDelegate*>(delegate);
    }
    setDelegateOps(delegate, didChange);
}
