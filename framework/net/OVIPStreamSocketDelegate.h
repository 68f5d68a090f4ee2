#pragma once
// Delegate operations of stream sockets (see OVSocketDelegate.h for the rules).
// All but the time-out run on the thread of the event that causes them: the
// main thread for events, the writer's thread for a write that finds the
// connection broken. The time-out runs on the main thread.

#include "framework/net/OVSocketDelegate.h"

#include <memory>

class OVIPStreamSocket;

// socketConnectionAttemptDidTimeOutAfter()
struct OVSocketConnectionAttemptDidTimeOutDelegate : virtual OVSocketDelegate {
    virtual void socketConnectionAttemptDidTimeOutAfter(OVIPStreamSocket* socket, double seconds) = 0;
};

// socketGotDisconnected(): the socket found the peer gone and has closed itself.
struct OVSocketGotDisconnectedDelegate : virtual OVSocketDelegate {
    virtual void socketGotDisconnected(OVIPStreamSocket* socket) = 0;
};

// socketConnectionAttemptFailed(): the socket has closed itself.
struct OVSocketConnectionAttemptFailedDelegate : virtual OVSocketDelegate {
    virtual void socketConnectionAttemptFailed(OVIPStreamSocket* socket) = 0;
};

// socketDidAcceptConnectionWithSocket(): the delegate takes the new socket by
// keeping a reference to it; one it does not keep is closed after the call.
struct OVSocketDidAcceptConnectionDelegate : virtual OVSocketDelegate {
    virtual void socketDidAcceptConnectionWithSocket(OVIPStreamSocket* listeningSocket,
                                                     const std::shared_ptr<OVIPStreamSocket>& connectedSocket) = 0;
};

// socketDidEstablishConnection()
struct OVSocketDidEstablishConnectionDelegate : virtual OVSocketDelegate {
    virtual void socketDidEstablishConnection(OVIPStreamSocket* socket) = 0;
};
