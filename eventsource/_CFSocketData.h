#pragma once
// The per-socket record of the event source and the object that holds it.
//
// `_CFSocketData` is the delegate of the socket's select input source: it turns
// the reported readiness into the socket's callbacks (main thread). Its record
// is guarded by the registry lock (CFSocketRegistry::lock()); the lock is never
// held while the callback runs.
//
// Both names begin with an underscore and a capital letter, which ISO C++
// reserves; they are kept because they are the names this layer is known by.

#include "eventsource/CFSocket.h"

#include <memory>

struct _CFSocketDataStruct {
    CFRunLoopSourceRef runloopSource;                  // created by the first CFSocketCreateRunLoopSource
    CFSocketRef socket;
    CFSocketCallBack callback = nullptr;
    CFSocketContext context;
    CFOptionFlags flags = kCFSocketCloseOnInvalidate;
    CFOptionFlags enabledCallbacks = kCFSocketNoCallBack;
    bool isConnecting = false;
};

class _CFSocketData : public platform::SelectInputSourceDelegate {
public:
    explicit _CFSocketData(_CFSocketDataStruct record) : _data(std::move(record)) {}
    // Invalidates the source (if any) and applies the context's release, unless
    // CFSocketInvalidate already did. Never destroyed under the registry lock.
    ~_CFSocketData() override;
    _CFSocketData(const _CFSocketData&) = delete;
    _CFSocketData& operator=(const _CFSocketData&) = delete;

    // The record; only under the registry lock.
    _CFSocketDataStruct* data() { return &_data; }
    // Under the registry lock: CFSocketInvalidate has applied the release.
    void markInfoReleased() { _infoReleased = true; }

    // Main thread, from the select input source.
    void selectInputSource(platform::SelectInputSource* source, unsigned events) override;

private:
    struct Call;
    bool isCurrent(const platform::SelectInputSource* source) const;
    Call prepareCall() const;
    static void invoke(const Call& call, CFSocketCallBackType type, const void* data);
    void dispatchRead(platform::SelectInputSource* source);
    void dispatchWrite(platform::SelectInputSource* source);
    bool connectAttemptAwaitsReport(const platform::SelectInputSource* source) const;

    _CFSocketDataStruct _data;
    bool _infoReleased = false;
};

// Recomputes the record's event mask and gives it to its select input source
// (nothing while there is none). Under the registry lock.
void CFSocketPrivateAdjustSelectInputSourceCallbacks(const CFSocketRef& socket, _CFSocketDataStruct* record);
