#include "framework/net/OVIPUDPSocket.h"

#include <netinet/in.h>
#include <mutex>
#include <sys/socket.h>

std::shared_ptr<OVIPUDPSocket> OVIPUDPSocket::socket() { return std::shared_ptr<OVIPUDPSocket>(new OVIPUDPSocket()); }

OVIPUDPSocket::OVIPUDPSocket() { _sockType = SOCK_DGRAM; }

// Under the socket's lock, so that a close on another thread cannot hand the
// descriptor to another file in between.
bool OVIPUDPSocket::setBroadcastAllowed(bool allowed) {
    std::scoped_lock guard(lock());
    const int native = nativeSocketHandle();
    const int value = allowed ? 1 : 0;
    return native >= 0 && ::setsockopt(native, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)) == 0;
}

bool OVIPUDPSocket::setMulticastTTL(int ttl) {
    std::scoped_lock guard(lock());
    const int native = nativeSocketHandle();
    if (native < 0 || ttl < 0 || ttl > 255) return false;
    return ::setsockopt(native, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) == 0;
}
