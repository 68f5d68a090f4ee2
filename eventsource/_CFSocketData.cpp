#include "eventsource/_CFSocketData.h"

#include "eventsource/CFSocketRegistry.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

// A callback ready to run outside the registry lock. The context's retain (when
// set) holds `info` for the duration of the call, so a socket invalidated on
// another thread meanwhile cannot release it under the callback's feet.
struct _CFSocketData::Call {
    CFSocketCallBack callback = nullptr;
    CFSocketRef socket;
    void* info = nullptr;
    void (*release)(const void*) = nullptr;
};

_CFSocketData::~_CFSocketData() {
    if (_data.runloopSource) {
        _data.runloopSource->clearDelegate();
        _data.runloopSource->invalidate();
        _data.runloopSource.reset();
    }
    if (!_infoReleased && _data.context.release != nullptr) _data.context.release(_data.context.info);
    _data.context.info = nullptr;
}

void CFSocketPrivateAdjustSelectInputSourceCallbacks(const CFSocketRef&, _CFSocketDataStruct* record) {
    if (record == nullptr || !record->runloopSource) return;
    const CFOptionFlags enabled = record->enabledCallbacks;
    unsigned mask = 0;
    if (((enabled & kCFSocketConnectCallBack) != 0 && record->isConnecting) || (enabled & kCFSocketWriteCallBack) != 0)
        mask |= platform::kSelectWriteEvent;
    if ((enabled & (kCFSocketReadCallBack | kCFSocketAcceptCallBack)) != 0) mask |= platform::kSelectReadEvent;
    record->runloopSource->setSelectEventMask(mask);
}

// Under the registry lock: reports from `source` still belong to this record.
bool _CFSocketData::isCurrent(const platform::SelectInputSource* source) const {
    return _data.runloopSource.get() == source && source->isValid() &&
           CFSocketRegistry::shared().isRegistered(this, _data.socket->fileDescriptor());
}

_CFSocketData::Call _CFSocketData::prepareCall() const {
    Call call{_data.callback, _data.socket, _data.context.info, nullptr};
    if (_data.context.retain != nullptr) {
        _data.context.retain(call.info);
        call.release = _data.context.release;
    }
    return call;
}

void _CFSocketData::invoke(const Call& call, CFSocketCallBackType type, const void* data) {
    if (call.callback != nullptr) call.callback(call.socket, type, nullptr, data, call.info);
    if (call.release != nullptr) call.release(call.info);
}

void _CFSocketData::selectInputSource(platform::SelectInputSource* source, unsigned events) {
    if ((events & platform::kSelectReadEvent) != 0) {
        // A failed connection attempt makes the socket readable too (error and
        // hang-up count as readable). The attempt's outcome is settled first, so
        // its owner hears "connect failed" rather than a read of nothing.
        if (connectAttemptAwaitsReport(source)) dispatchWrite(source);
        dispatchRead(source);
    }
    if ((events & platform::kSelectWriteEvent) != 0) dispatchWrite(source);
    // The except event is never requested and is ignored.
}

bool _CFSocketData::connectAttemptAwaitsReport(const platform::SelectInputSource* source) const {
    CFSocketNativeHandle fd = -1;
    {
        std::scoped_lock guard(CFSocketRegistry::shared().lock());
        if (!isCurrent(source) || !_data.isConnecting || (_data.enabledCallbacks & kCFSocketConnectCallBack) == 0)
            return false;
        fd = _data.socket->fileDescriptor();
    }
    pollfd probe{fd, POLLOUT, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

void _CFSocketData::dispatchRead(platform::SelectInputSource* source) {
    Call call;
    {
        std::scoped_lock guard(CFSocketRegistry::shared().lock());
        if (!isCurrent(source)) return;
        if ((_data.enabledCallbacks & kCFSocketReadCallBack) == 0) {
            _data.enabledCallbacks &= ~kCFSocketReadCallBack;
            CFSocketPrivateAdjustSelectInputSourceCallbacks(_data.socket, &_data);
            return;
        }
        call = prepareCall();
    }
    invoke(call, kCFSocketReadCallBack, nullptr);
    std::scoped_lock guard(CFSocketRegistry::shared().lock());
    if (isCurrent(source) && _data.flags == 0) {
        _data.enabledCallbacks &= ~kCFSocketReadCallBack;
        CFSocketPrivateAdjustSelectInputSourceCallbacks(_data.socket, &_data);
    }
}

void _CFSocketData::dispatchWrite(platform::SelectInputSource* source) {
    Call call;
    CFSocketCallBackType type = kCFSocketWriteCallBack;
    int error = 0;
    {
        std::scoped_lock guard(CFSocketRegistry::shared().lock());
        if (!isCurrent(source)) return;
        const bool connecting = _data.isConnecting;
        _data.isConnecting = false;
        if (connecting && (_data.enabledCallbacks & kCFSocketConnectCallBack) != 0) {
            // The connect callback fires once per attempt: disabled before it
            // runs, so a new attempt started from inside it stands.
            type = kCFSocketConnectCallBack;
            socklen_t length = sizeof(error);
            if (::getsockopt(_data.socket->fileDescriptor(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            _data.enabledCallbacks &= ~kCFSocketConnectCallBack;
            CFSocketPrivateAdjustSelectInputSourceCallbacks(_data.socket, &_data);
        } else if ((_data.enabledCallbacks & kCFSocketWriteCallBack) == 0) {
            _data.enabledCallbacks &= ~kCFSocketWriteCallBack;
            CFSocketPrivateAdjustSelectInputSourceCallbacks(_data.socket, &_data);
            return;
        } else if (connecting) {
            CFSocketPrivateAdjustSelectInputSourceCallbacks(_data.socket, &_data);
        }
        call = prepareCall();
    }
    invoke(call, type, type == kCFSocketConnectCallBack && error != 0 ? &error : nullptr);
}
