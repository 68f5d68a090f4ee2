#pragma once
// The base of every socket: its registration with the socket event source, an
// optional delegate, scheduling for event delivery, and the turning of the event
// source's callbacks into three handler operations.
//
// Sockets are shared objects: create them with the concrete class's socket()
// factory (they must be owned by a std::shared_ptr for events to reach them).
//
// Threading and locking: each socket owns a recursive lock (lock()). Its
// owners take it to make several operations one step, and every operation and
// event handler takes it while it reads or changes the socket's state, so
// buffers and queues are never changed by two threads at once. Event handlers
// run on the main thread. Delegate calls are made with the socket's own
// acquisition of the lock released (see OVSocketDelegate.h).
// Lock order: socket lock, then the event source's registry lock.

#include "eventsource/CFSocket.h"
#include "framework/net/OVSocketDelegate.h"
#include "platform/Locks.h"

#include <cstdint>
#include <memory>
#include <mutex>

class OVSocket : public std::enable_shared_from_this<OVSocket> {
public:
    virtual ~OVSocket();
    OVSocket(const OVSocket&) = delete;
    OVSocket& operator=(const OVSocket&) = delete;

    // Makes writing to a connection the peer has closed report an error instead
    // of ending the process (SIGPIPE is ignored; sends also pass MSG_NOSIGNAL).
    static void ignoreBrokenPipes();

    // Stores the delegate (not owned) and records which operations it implements.
    virtual void setDelegate(std::weak_ptr<OVSocketDelegate> delegate);
    std::shared_ptr<OVSocketDelegate> delegate() const;

    // -1 when the socket is not created.
    CFSocketNativeHandle nativeSocketHandle() const;

    // Attaches the socket's select input source to the main loop and keeps the
    // calling thread until that thread is cancelled (answering true then); on a
    // thread that nothing can cancel (the main thread) it answers true at once.
    // False when the socket is not created, already scheduled, or no run loop
    // is given.
    bool scheduleOnCurrentRunLoop();
    bool scheduleOnRunLoop(CFRunLoopRef runLoop);
    void unscheduleFromRunLoop();
    // The select input source while scheduled, else null.
    CFRunLoopSourceRef runLoopSource() const;

    bool cfSocketCreated() const;
    // Makes the handle non-blocking and registers it with the event source (read
    // and connect callbacks enabled). False if any step fails or the socket is
    // already created; the handle is then left to the caller.
    bool createCFSocketWithNativeHandle(CFSocketNativeHandle native);

    // No native status flags are kept: these read 0 and refuse changes.
    int socketFlags() const;
    bool setSocketFlags(int flags);
    bool setSocketFlag(int flag);
    bool unsetSocketFlag(int flag);

    platform::RecursiveMutex& lock() const { return _lock; }

protected:
    OVSocket();

    // Main thread, from the event source; the socket is kept alive meanwhile.
    virtual void handleConnectCallbackWithData(const void* data) = 0;
    virtual void handleReadCallbackWithData(const void* data) = 0;
    virtual void handleWriteCallbackWithData(const void* data) = 0;

    int _flagsForSocket(CFSocketNativeHandle native) const;
    bool _setFlags(int flags, CFSocketNativeHandle native);

    // Under the lock.
    const CFSocketRef& cfSocket() const { return _cfSocketRef; }
    // Closes the handle (through the select input source when there is one),
    // unregisters it and forgets it. Answers whether the close call succeeded.
    bool closeCFSocket();

    // Calls `fn(interface)` when the current delegate implements `recorded`'s
    // interface; the delegate is kept alive for the call, the lock is released.
    template <class Interface, class Fn>
    void callDelegate(Interface* const& recorded, Fn&& fn) const {
        std::shared_ptr<OVSocketDelegate> keep;
        Interface* target = nullptr;
        {
            std::scoped_lock guard(_lock);
            target = recorded;
            if (target != nullptr) keep = _delegate.lock();
        }
        if (target != nullptr && keep) fn(*target);
    }

    // Under the lock: the delegate as set, for subclasses recording their bits.
    std::shared_ptr<OVSocketDelegate> lockedDelegate() const { return _delegate.lock(); }

    OVSocketDataIsAvailableDelegate* _dataIsAvailableDelegate = nullptr;
    OVSocketDidSendDataDelegate* _didSendDataDelegate = nullptr;

private:
    static void _ovSocketCallback(const CFSocketRef& socket, CFSocketCallBackType type, CFDataRef address,
                                  const void* data, void* info);

    std::weak_ptr<OVSocketDelegate> _delegate;
    CFSocketRef _cfSocketRef;
    CFRunLoopSourceRef _cfRunLoopSourceRef;
    mutable platform::RecursiveMutex _lock;
};

using OVSocketRef = std::shared_ptr<OVSocket>;
