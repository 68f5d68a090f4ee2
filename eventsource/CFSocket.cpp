/*
 * Joins a native socket handle to a registry record and a select input source, so that readiness
 * can become callbacks. Creation files the record under the handle; creating the run loop source
 * then makes the record that source's delegate and sets its event mask. Later calls look the
 * record up again and read or change it under the registry lock. Invalidation takes the record out
 * of the registry before tearing anything down, so calls that come afterwards find no record and
 * return an empty, zero or error result.
 */
#include "eventsource/CFSocket.h"

#include "eventsource/CFSocketRegistry.h"
#include "eventsource/_CFSocketData.h"
#include "platform/MainLoop.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

// ---- the platform socket object ----

std::shared_ptr<CFSocket> CFSocket::create(CFSocketNativeHandle native) {
    if (native < 0) return nullptr;
    return std::shared_ptr<CFSocket>(new CFSocket(native));
}

// The flag is tested and set under the mutex, so of several concurrent callers one goes on to
// close and the others get false. The watch is copied out so that its invalidation runs with the
// mutex free.
bool CFSocket::close() {
    platform::SelectInputSourceRef watch;
    {
        std::scoped_lock guard(_mutex);
        if (_closed) return false;
        _closed = true;
        watch = _watch;
    }
    if (watch) {
        // Tears the watch down first, then closes the number (on the main thread).
        watch->invalidate(true);
        return true;
    }
    return ::close(_fd) == 0;
}

bool CFSocket::isClosed() const {
    std::scoped_lock guard(_mutex);
    return _closed;
}

// Shares its mutex with close(): either the close came first and the source is refused, or the
// source is stored in time for close() to find it.
bool CFSocket::attachSelectInputSource(platform::SelectInputSourceRef source) {
    std::scoped_lock guard(_mutex);
    if (_closed) return false;
    _watch = std::move(source);
    return true;
}

// ---- the functions ----

namespace {

using Guard = std::scoped_lock<std::mutex>;

std::mutex& registryLock() { return CFSocketRegistry::shared().lock(); }

// Under the registry lock: the socket's record, or null.
_CFSocketDataStruct* recordOf(const CFSocketRef& socket) {
    std::shared_ptr<_CFSocketData> data = CFSocketRegistry::shared().find(socket.get());
    return data ? data->data() : nullptr;
}

// Adds bits, then strips bits, so a flag in both sets ends up off. With 5 enabled, adding 8 gives
// 13, and removing 4 from that gives 9. Adding 8 to 13 changes nothing, and the source is left
// alone.
void changeCallbacks(const CFSocketRef& socket, CFOptionFlags add, CFOptionFlags remove) {
    Guard guard(registryLock());
    _CFSocketDataStruct* record = recordOf(socket);
    if (record == nullptr) return;
    const CFOptionFlags before = record->enabledCallbacks;
    record->enabledCallbacks = (before | add) & ~remove;
    if (record->enabledCallbacks != before) CFSocketPrivateAdjustSelectInputSourceCallbacks(socket, record);
}

} // namespace

CFSocketRef CFSocketCreateWithNative(CFAllocatorRef, CFSocketNativeHandle native, CFOptionFlags enabledCallbacks,
                                     CFSocketCallBack callback, const CFSocketContext* context) {
    CFSocketRef socket = CFSocket::create(native);
    if (!socket) return nullptr;
    _CFSocketDataStruct record;
    record.socket = socket;
    record.callback = callback;
    record.enabledCallbacks = enabledCallbacks;
    record.flags = kCFSocketCloseOnInvalidate;
    if (context != nullptr) record.context = *context;
    // The record's own hold on info, balanced by one release, made either in CFSocketInvalidate or
    // in the record's destructor.
    if (record.context.retain != nullptr) record.context.retain(record.context.info);
    auto data = std::make_shared<_CFSocketData>(std::move(record));
    std::shared_ptr<_CFSocketData> replaced;
    {
        Guard guard(registryLock());
        replaced = CFSocketRegistry::shared().insert(native, std::move(data));
    }
    // `replaced` (a stale record of a number that was closed without being
    // invalidated) is released here, outside the lock.
    return socket;
}

CFRunLoopSourceRef CFSocketCreateRunLoopSource(CFAllocatorRef, const CFSocketRef& socket, CFIndex) {
    Guard guard(registryLock());
    std::shared_ptr<_CFSocketData> data = CFSocketRegistry::shared().find(socket.get());
    if (!data) return nullptr;
    _CFSocketDataStruct* record = data->data();
    // A source invalidated by unscheduling is replaced, so the socket can be
    // scheduled again.
    if (!record->runloopSource || !record->runloopSource->isValid()) {
        // The outgoing source must stop reporting to this record before another takes its place.
        if (record->runloopSource) record->runloopSource->clearDelegate();
        auto source = platform::SelectInputSource::create(socket->fileDescriptor());
        // A socket already closed must not be watched: its number may be reused.
        if (!socket->attachSelectInputSource(source)) source->invalidate();
        // Weak because the record owns the source: a strong pointer back would form a cycle and
        // keep both alive.
        source->setDelegate(std::weak_ptr<platform::SelectInputSourceDelegate>(data));
        record->runloopSource = std::move(source);
    }
    // Runs for a reused source too, so the mask matches the flags enabled now.
    CFSocketPrivateAdjustSelectInputSourceCallbacks(socket, record);
    return record->runloopSource;
}

void CFSocketEnableCallBacks(const CFSocketRef& socket, CFOptionFlags flags) { changeCallbacks(socket, flags, 0); }

void CFSocketDisableCallBacks(const CFSocketRef& socket, CFOptionFlags flags) { changeCallbacks(socket, 0, flags); }

// Replaces the whole set instead of adding to it. Passing 8 alone drops kCFSocketCloseOnInvalidate
// (128), and invalidation then leaves the handle open.
void CFSocketSetSocketFlags(const CFSocketRef& socket, CFOptionFlags flags) {
    Guard guard(registryLock());
    if (_CFSocketDataStruct* record = recordOf(socket)) record->flags = flags;
}

CFOptionFlags CFSocketGetSocketFlags(const CFSocketRef& socket) {
    Guard guard(registryLock());
    _CFSocketDataStruct* record = recordOf(socket);
    return record != nullptr ? record->flags : 0;
}

CFSocketError CFSocketConnectToAddress(const CFSocketRef& socket, const std::vector<uint8_t>& address,
                                       CFTimeInterval) {
    {
        // Rejects a null or unregistered socket before its handle is used. The lock is dropped for
        // connect(), which is why the record is looked up again afterwards.
        Guard guard(registryLock());
        if (recordOf(socket) == nullptr) return kCFSocketError;
    }
    if (address.size() < 16) return kCFSocketError;
    const int result = ::connect(socket->fileDescriptor(), reinterpret_cast<const sockaddr*>(address.data()), 16);
    if (result != 0 && errno != EINPROGRESS && errno != EAGAIN && errno != EWOULDBLOCK) return kCFSocketError;
    Guard guard(registryLock());
    _CFSocketDataStruct* record = recordOf(socket);
    if (record == nullptr) return kCFSocketError;   // invalidated meanwhile
    // Set even when connect() succeeded at once, so the next write readiness is treated as the
    // outcome of this attempt in both cases.
    record->isConnecting = true;
    CFSocketPrivateAdjustSelectInputSourceCallbacks(socket, record);
    return kCFSocketSuccess;
}

void CFSocketInvalidate(const CFSocketRef& socket) {
    std::shared_ptr<_CFSocketData> data;
    CFRunLoopSourceRef source;
    bool closeSocket = false;
    void (*release)(const void*) = nullptr;
    void* info = nullptr;
    {
        Guard guard(registryLock());
        // Removal decides who does the teardown: a second or concurrent call finds no record and
        // returns, so the release below is not repeated.
        data = CFSocketRegistry::shared().remove(socket.get());
        if (!data) return;
        _CFSocketDataStruct* record = data->data();
        source = std::move(record->runloopSource);
        record->runloopSource.reset();
        closeSocket = (record->flags & kCFSocketCloseOnInvalidate) != 0;
        if (record->context.release != nullptr) {
            release = record->context.release;
            info = record->context.info;
            // Tells the record's destructor that info is already dealt with; without it the
            // release would run twice.
            data->markInfoReleased();
        }
    }
    if (source) {
        source->clearDelegate();
        source->invalidate();
    }
    if (closeSocket) socket->close();
    // Called with the lock free, because the context's release is the caller's code and may
    // re-enter these functions, which would deadlock on a non-recursive mutex.
    if (release != nullptr) release(info);
    // On the main thread the record may be in use further up the stack (a
    // callback that closes its own socket): it is released later, when the
    // current report has unwound.
    if (platform::isMainThread()) platform::runOnMainThread([data = std::move(data)] {});
}

CFSocketNativeHandle CFSocketGetNative(const CFSocketRef& socket) { return socket ? socket->fileDescriptor() : -1; }
