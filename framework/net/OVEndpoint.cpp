/*
 * Converts between sockaddr_in and the byte-vector endpoint by copying the structure's memory
 * whole, so neither direction loses anything.
 */
#include "framework/net/OVEndpoint.h"

#include <cstring>

static_assert(sizeof(sockaddr_in) == kOVEndpointLength);

OVEndpoint OVEndpointMake(uint32_t address, uint16_t port) {
    // Zeroed first: endpoints compare by their bytes, so leftover padding would make equal
    // addresses differ.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return OVEndpointFromSocketAddress(sa);
}

OVEndpoint OVEndpointFromSocketAddress(const sockaddr_in& address) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    return OVEndpoint(bytes, bytes + kOVEndpointLength);
}

bool OVEndpointToSocketAddress(const OVEndpoint& endpoint, sockaddr_in* address) {
    if (address == nullptr || endpoint.size() != kOVEndpointLength) return false;
    std::memcpy(address, endpoint.data(), kOVEndpointLength);
    return true;
}
