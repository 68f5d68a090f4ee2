/*
 * Turns the stream socket into a TCP one; the sockets made for accepted connections are of this
 * class too.
 */
#include "framework/net/OVIPTCPSocket.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

std::shared_ptr<OVIPTCPSocket> OVIPTCPSocket::socket() { return std::shared_ptr<OVIPTCPSocket>(new OVIPTCPSocket()); }

OVIPTCPSocket::OVIPTCPSocket() { _sockType = SOCK_STREAM; }

std::shared_ptr<OVIPStreamSocket> OVIPTCPSocket::newSocketOfSameClass() const { return socket(); }

bool OVIPTCPSocket::setTCPNoDelay(bool noDelay) {
    const int native = nativeSocketHandle();
    const int value = noDelay ? 1 : 0;
    // An unopened socket has handle -1 and answers false without a system call.
    return native >= 0 && ::setsockopt(native, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) == 0;
}
