#pragma once
// An endpoint: the 16 bytes of an IPv4 socket address (family AF_INET in host
// order, port and address in network order, 8 zero bytes) held as a byte
// value. Endpoints compare by their bytes. Any thread.

#include <netinet/in.h>

#include <cstdint>
#include <vector>

using OVEndpoint = std::vector<uint8_t>;

inline constexpr size_t kOVEndpointLength = 16;

// `address` in network order, `port` in host order.
OVEndpoint OVEndpointMake(uint32_t address, uint16_t port);
OVEndpoint OVEndpointFromSocketAddress(const sockaddr_in& address);
// False (nothing written) unless the endpoint holds exactly 16 bytes.
bool OVEndpointToSocketAddress(const OVEndpoint& endpoint, sockaddr_in* address);
