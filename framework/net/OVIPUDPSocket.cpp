#include "framework/net/OVIPUDPSocket.h"

#include <sys/socket.h>

std::shared_ptr<OVIPUDPSocket> OVIPUDPSocket::socket() { return std::shared_ptr<OVIPUDPSocket>(new OVIPUDPSocket()); }

OVIPUDPSocket::OVIPUDPSocket() { _sockType = SOCK_DGRAM; }
