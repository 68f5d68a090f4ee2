#pragma once
// The socket event source: a small CFSocket-style layer that wraps a native
// socket in a platform socket object, keeps each socket's event state in one
// process-wide registry keyed by the native handle, and turns the readiness the
// main loop's select input source reports into typed callbacks (read, connect,
// write).
//
// Threading: every function may be called from any thread. The registry and the
// per-socket records are guarded by one lock, held only for short bookkeeping:
// no callback, context callback or platform call that could call back is made
// while it is held, so it is always the innermost lock (any socket object lock
// comes first). Callbacks are delivered on the main thread only.

#include "eventsource/CFRunLoop.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

using CFIndex = long;
using CFOptionFlags = uint32_t;
using CFSocketNativeHandle = int;
using CFSocketCallBackType = CFOptionFlags;
using CFSocketError = CFIndex;
using CFTimeInterval = double;
using CFAllocatorRef = const void*;
using CFDataRef = const std::vector<uint8_t>*;

inline constexpr CFOptionFlags kCFSocketNoCallBack = 0;
inline constexpr CFOptionFlags kCFSocketReadCallBack = 1;
inline constexpr CFOptionFlags kCFSocketAcceptCallBack = 2;
inline constexpr CFOptionFlags kCFSocketDataCallBack = 3;
inline constexpr CFOptionFlags kCFSocketConnectCallBack = 4;
inline constexpr CFOptionFlags kCFSocketWriteCallBack = 8;

inline constexpr CFOptionFlags kCFSocketAutomaticallyReenableReadCallBack = 1;
inline constexpr CFOptionFlags kCFSocketAutomaticallyReenableAcceptCallBack = 2;
inline constexpr CFOptionFlags kCFSocketAutomaticallyReenableDataCallBack = 3;
inline constexpr CFOptionFlags kCFSocketAutomaticallyReenableWriteCallBack = 8;
inline constexpr CFOptionFlags kCFSocketCloseOnInvalidate = 128;

inline constexpr CFSocketError kCFSocketSuccess = 0;
inline constexpr CFSocketError kCFSocketError = -1;
inline constexpr CFSocketError kCFSocketTimeout = -2;

// The platform socket object: wraps one native handle and can close it. Once a
// select input source watches the handle, closing goes through that source, so
// the watch is torn down before the number is released (on the main thread;
// queued there when closed elsewhere). The handle number stays readable after
// closing, so the registry entry can still be found by it.
class CFSocket {
public:
    // Null for a negative handle.
    static std::shared_ptr<CFSocket> create(CFSocketNativeHandle native);
    CFSocket(const CFSocket&) = delete;
    CFSocket& operator=(const CFSocket&) = delete;

    CFSocketNativeHandle fileDescriptor() const { return _fd; }
    // False when the close call failed or the handle was already closed. A close
    // handed to the select input source counts as done.
    bool close();
    bool isClosed() const;

    // Called once the select input source exists; from then on close() goes
    // through it. False (nothing attached) when the socket is already closed.
    bool attachSelectInputSource(platform::SelectInputSourceRef source);

private:
    explicit CFSocket(CFSocketNativeHandle native) : _fd(native) {}

    const CFSocketNativeHandle _fd;
    mutable std::mutex _mutex;                   // guards the two fields below
    platform::SelectInputSourceRef _watch;
    bool _closed = false;
};

using CFSocketRef = std::shared_ptr<CFSocket>;

struct CFSocketContext {
    CFIndex version = 0;
    void* info = nullptr;
    const void* (*retain)(const void* info) = nullptr;
    void (*release)(const void* info) = nullptr;
    const char* (*copyDescription)(const void* info) = nullptr;
};

// `address` is always null; `data` is null except for a failed connect, where it
// points to the attempt's error code (an int).
using CFSocketCallBack = void (*)(const CFSocketRef& socket, CFSocketCallBackType type, CFDataRef address,
                                  const void* data, void* info);

CFSocketRef CFSocketCreateWithNative(CFAllocatorRef allocator, CFSocketNativeHandle native,
                                     CFOptionFlags enabledCallbacks, CFSocketCallBack callback,
                                     const CFSocketContext* context);
CFRunLoopSourceRef CFSocketCreateRunLoopSource(CFAllocatorRef allocator, const CFSocketRef& socket, CFIndex order);
void CFSocketEnableCallBacks(const CFSocketRef& socket, CFOptionFlags flags);
void CFSocketDisableCallBacks(const CFSocketRef& socket, CFOptionFlags flags);
void CFSocketSetSocketFlags(const CFSocketRef& socket, CFOptionFlags flags);
CFOptionFlags CFSocketGetSocketFlags(const CFSocketRef& socket);
// `address` holds a 16-byte IPv4 socket address. Never waits: `timeout` is not used.
CFSocketError CFSocketConnectToAddress(const CFSocketRef& socket, const std::vector<uint8_t>& address,
                                       CFTimeInterval timeout);
void CFSocketInvalidate(const CFSocketRef& socket);
CFSocketNativeHandle CFSocketGetNative(const CFSocketRef& socket);
