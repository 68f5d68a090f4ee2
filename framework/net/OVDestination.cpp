#include "framework/net/OVDestination.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

std::uint32_t ipv4Of(const sockaddr* address) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// Every IPv4 interface's own address and broadcast address: the one it names
// (IFF_BROADCAST) and the top of its net (the loopback's 127.255.255.255 has
// no flag, yet the kernel routes it as a broadcast). Nets of /31 and /32 have
// no broadcast address.
void classifyByInterfaces(std::uint32_t address, OVDestination& destination) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const std::uint32_t own = ipv4Of(entry->ifa_addr);
        if (own == address) destination.local = true;
        if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr != nullptr &&
            entry->ifa_broadaddr->sa_family == AF_INET && ipv4Of(entry->ifa_broadaddr) == address)
            destination.broadcast = true;
        if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET) {
            const std::uint32_t mask = ipv4Of(entry->ifa_netmask);
            if (~mask > 1 && (own | ~mask) == address) destination.broadcast = true;
        }
    }
    ::freeifaddrs(list);
}

} // namespace

OVDestination OVClassifyDestination(std::uint32_t networkAddress) {
    const std::uint32_t address = ntohl(networkAddress);
    OVDestination destination;
    destination.multicast = (address >> 28) == 0xE;
    destination.broadcast = address == INADDR_BROADCAST;
    destination.local = (address >> 24) == 127;
    if (!destination.multicast) classifyByInterfaces(address, destination);
    return destination;
}
