#include "framework/net/OVSocket.h"

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>

namespace {

// What the event source hands back as `info`: a counted holder of a weak
// reference, so a callback never reaches a socket that is gone. The event
// source retains it for every callback and releases it on invalidation.
struct OVSocketCallbackTarget {
    std::atomic<int> references{1};
    std::weak_ptr<OVSocket> socket;
};

const void* retainTarget(const void* info) {
    auto* target = const_cast<OVSocketCallbackTarget*>(static_cast<const OVSocketCallbackTarget*>(info));
    target->references.fetch_add(1, std::memory_order_relaxed);
    return info;
}

void releaseTarget(const void* info) {
    auto* target = const_cast<OVSocketCallbackTarget*>(static_cast<const OVSocketCallbackTarget*>(info));
    if (target->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete target;
}

} // namespace

OVSocket::OVSocket() = default;

OVSocket::~OVSocket() {
    // Subclasses close; a socket created by this class alone is still
    // unregistered, so no event can name it afterwards.
    if (_cfSocketRef) CFSocketInvalidate(_cfSocketRef);
}

void OVSocket::ignoreBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void OVSocket::setDelegate(std::weak_ptr<OVSocketDelegate> delegate) {
    std::scoped_lock guard(_lock);
    _delegate = std::move(delegate);
    std::shared_ptr<OVSocketDelegate> strong = _delegate.lock();
    _dataIsAvailableDelegate = dynamic_cast<OVSocketDataIsAvailableDelegate*>(strong.get());
    _didSendDataDelegate = dynamic_cast<OVSocketDidSendDataDelegate*>(strong.get());
}

std::shared_ptr<OVSocketDelegate> OVSocket::delegate() const {
    std::scoped_lock guard(_lock);
    return _delegate.lock();
}

CFSocketNativeHandle OVSocket::nativeSocketHandle() const {
    std::scoped_lock guard(_lock);
    return _cfSocketRef ? CFSocketGetNative(_cfSocketRef) : -1;
}

bool OVSocket::scheduleOnCurrentRunLoop() { return scheduleOnRunLoop(CFRunLoopGetCurrent()); }

bool OVSocket::scheduleOnRunLoop(CFRunLoopRef runLoop) {
    CFRunLoopSourceRef source;
    {
        std::scoped_lock guard(_lock);
        if (!_cfSocketRef || _cfRunLoopSourceRef || runLoop == nullptr) return false;
        source = CFSocketCreateRunLoopSource(nullptr, _cfSocketRef, 0);
        if (!source) return false;
        _cfRunLoopSourceRef = source;
    }
    // Parks here (without the lock) until this thread is cancelled.
    CFRunLoopAddSource(runLoop, source, kCFRunLoopDefaultMode);
    return true;
}

void OVSocket::unscheduleFromRunLoop() {
    std::scoped_lock guard(_lock);
    if (!_cfSocketRef || !_cfRunLoopSourceRef || !CFRunLoopSourceIsValid(_cfRunLoopSourceRef)) return;
    CFRunLoopSourceInvalidate(_cfRunLoopSourceRef);
    _cfRunLoopSourceRef.reset();
}

CFRunLoopSourceRef OVSocket::runLoopSource() const {
    std::scoped_lock guard(_lock);
    return _cfRunLoopSourceRef;
}

bool OVSocket::cfSocketCreated() const {
    std::scoped_lock guard(_lock);
    return static_cast<bool>(_cfSocketRef);
}

bool OVSocket::createCFSocketWithNativeHandle(CFSocketNativeHandle native) {
    std::scoped_lock guard(_lock);
    if (_cfSocketRef || _flagsForSocket(native) < 0) return false;
    int nonBlocking = 1;
    if (::ioctl(native, FIONBIO, &nonBlocking) != 0) return false;
    auto* target = new OVSocketCallbackTarget();
    target->socket = weak_from_this();
    CFSocketContext context{0, target, &retainTarget, &releaseTarget, nullptr};
    CFSocketRef socket = CFSocketCreateWithNative(nullptr, native, kCFSocketReadCallBack | kCFSocketConnectCallBack,
                                                  &_ovSocketCallback, &context);
    releaseTarget(target);   // the registry holds it now (or nobody does)
    if (!socket) return false;
    // Reading stays enabled and invalidation never closes the handle: close()
    // closes it itself.
    CFSocketSetSocketFlags(socket, kCFSocketAutomaticallyReenableReadCallBack);
    _cfSocketRef = std::move(socket);
    return true;
}

bool OVSocket::closeCFSocket() {
    std::scoped_lock guard(_lock);
    if (!_cfSocketRef) return true;
    const bool closed = _cfSocketRef->close();
    CFSocketInvalidate(_cfSocketRef);
    _cfSocketRef.reset();
    // A source left behind (invalidated elsewhere) must not block a later schedule.
    _cfRunLoopSourceRef.reset();
    return closed;
}

int OVSocket::socketFlags() const { return _flagsForSocket(nativeSocketHandle()); }

bool OVSocket::setSocketFlags(int flags) { return _setFlags(flags, nativeSocketHandle()); }

bool OVSocket::setSocketFlag(int flag) {
    std::scoped_lock guard(_lock);
    return setSocketFlags(socketFlags() | flag);
}

bool OVSocket::unsetSocketFlag(int flag) {
    std::scoped_lock guard(_lock);
    return setSocketFlags(socketFlags() & ~flag);
}

int OVSocket::_flagsForSocket(CFSocketNativeHandle) const { return 0; }

bool OVSocket::_setFlags(int, CFSocketNativeHandle) { return false; }

void OVSocket::_ovSocketCallback(const CFSocketRef&, CFSocketCallBackType type, CFDataRef, const void* data,
                                 void* info) {
    if (info == nullptr) return;
    std::shared_ptr<OVSocket> socket = static_cast<OVSocketCallbackTarget*>(info)->socket.lock();
    if (!socket) return;
    switch (type) {
    case kCFSocketConnectCallBack: socket->handleConnectCallbackWithData(data); break;
    case kCFSocketReadCallBack: socket->handleReadCallbackWithData(data); break;
    case kCFSocketWriteCallBack: socket->handleWriteCallbackWithData(data); break;
    default: break;
    }
}
