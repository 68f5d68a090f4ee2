#pragma once
// What kind of IPv4 destination an address is, as far as sending datagrams to
// it goes: this machine (the loopback net or one of its own interfaces'
// addresses, where datagrams never meet a link's MTU), a broadcast address
// (255.255.255.255, or an interface's broadcast address: the kernel refuses
// to send there unless the socket allows broadcasts), or a multicast group
// (224.0.0.0/4, whose reach is the socket's multicast TTL).
//
// The interfaces are read when asked (getifaddrs), so a target classified at
// its creation keeps what was true then. Any thread.

#include <cstdint>

struct OVDestination {
    bool local = false;       // this machine: 127.0.0.0/8 or an own interface address
    bool broadcast = false;   // the limited broadcast or an interface's broadcast address
    bool multicast = false;   // 224.0.0.0/4

    bool operator==(const OVDestination&) const = default;
};

// `address` in network order.
OVDestination OVClassifyDestination(std::uint32_t address);
