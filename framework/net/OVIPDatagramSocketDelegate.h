#pragma once
// Delegate operation of datagram sockets (see OVSocketDelegate.h for the rules).

#include "framework/net/OVSocketDelegate.h"

class OVIPDatagramSocket;

// socketHadReadWriteError(): a receive or send failed with an error other than
// would-block; lastErrorCode() holds the code. Runs on the thread where it
// happened (the main thread for receives and write reports).
struct OVSocketHadReadWriteErrorDelegate : virtual OVSocketDelegate {
    virtual void socketHadReadWriteError(OVIPDatagramSocket* socket) = 0;
};
