#pragma once
// The concrete UDP socket.

#include "framework/net/OVIPDatagramSocket.h"

class OVIPUDPSocket : public OVIPDatagramSocket {
public:
    // A new, unopened UDP socket.
    static std::shared_ptr<OVIPUDPSocket> socket();

protected:
    OVIPUDPSocket();
};

using OVIPUDPSocketRef = std::shared_ptr<OVIPUDPSocket>;
