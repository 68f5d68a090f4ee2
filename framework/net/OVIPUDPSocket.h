#pragma once
// The concrete UDP socket.

#include "framework/net/OVIPDatagramSocket.h"

class OVIPUDPSocket : public OVIPDatagramSocket {
public:
    // A new, unopened UDP socket.
    static std::shared_ptr<OVIPUDPSocket> socket();

    // SO_BROADCAST: whether datagrams may go to broadcast addresses (the
    // kernel refuses them with EACCES otherwise). False when the socket is
    // not open or the option is refused. Any thread.
    bool setBroadcastAllowed(bool allowed);
    // IP_MULTICAST_TTL (0-255): how many routers a multicast datagram may
    // cross (1: the local network only). False when not open or refused.
    bool setMulticastTTL(int ttl);

protected:
    OVIPUDPSocket();
};

using OVIPUDPSocketRef = std::shared_ptr<OVIPUDPSocket>;
