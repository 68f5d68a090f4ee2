#pragma once
// Delegate operations shared by every socket. Each optional operation is a
// one-method interface; a delegate inherits the ones it implements (and
// OVSocketDelegate alone when it implements none). The socket records which
// ones once, when the delegate is set.
//
// Delegates are never owned: sockets hold them weakly and keep them alive only
// for the duration of a call. Calls caused by events run on the main thread;
// the socket's own lock is not held for them (a caller that holds it while
// sending keeps holding it, since it is recursive).

class OVSocket;

struct OVSocketDelegate {
    virtual ~OVSocketDelegate() = default;
};

// socketDataIsAvailableWithLength()
struct OVSocketDataIsAvailableDelegate : virtual OVSocketDelegate {
    virtual void socketDataIsAvailableWithLength(OVSocket* socket, unsigned length) = 0;
};

// socketDidSendDataOfLength()
struct OVSocketDidSendDataDelegate : virtual OVSocketDelegate {
    virtual void socketDidSendDataOfLength(OVSocket* socket, unsigned length) = 0;
};
