#pragma once
// One simulated device and the packets it keeps for GetTouch. Plain records;
// the simulator guards them with its lock.

#include "nwsim/NWMultiTouch.h"

#include <array>
#include <cstddef>
#include <deque>

struct NWSimPacket {
    uint32_t id = 0;
    uint32_t touches = 0;
    uint32_t ghostTouches = 0;
    std::array<NWTouchPoint, 32> points{};  // by slot
};

struct NWSimDevice {
    // A reader may still be fetching the touches of a packet while the next
    // report is delivered; keeping a few packets lets it finish undisturbed.
    static constexpr size_t kKeptPackets = 8;

    NWDeviceInfo info{};
    NWReceiveTouchInfoCallback callback = nullptr;  // non-null while open
    uint32_t reportMode = 0;
    uint32_t nextPacketID = 1;  // for reports the library numbers itself
    std::deque<NWSimPacket> packets;  // oldest first

    void keep(const NWSimPacket& packet) {
        packets.push_back(packet);
        while (packets.size() > kKeptPackets) packets.pop_front();
    }
    const NWSimPacket* packet(uint32_t id) const {
        for (const auto& p : packets)
            if (p.id == id) return &p;
        return nullptr;
    }
};
