#pragma once
// One TUIO/OSC target: a host and port resolved once into an IPv4 socket
// address. There is no connection; "connected" means the address resolved.
//
// The target is its identity and information: the distributor sends each
// frame to peerSocketAddress() itself. consumeTrackingData() sends a single
// packet through the owner.
//
// Threading: everything set by create() is immutable afterwards, so any
// thread may read it.

#include "framework/OVError.h"
#include "framework/distribution/OVTrackingDataReceiver.h"
#include "framework/osc/OVOSCServer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class OVTUIOOSCTrackingDataReceiver;
using OVTUIOOSCTrackingDataReceiverRef = std::shared_ptr<OVTUIOOSCTrackingDataReceiver>;

class OVTUIOOSCTrackingDataReceiver : public OVTrackingDataReceiver {
public:
    // No receiver for an absent host, port 0 or a
    // host that does not resolve to an IPv4 address. `error` is never filled.
    static OVTUIOOSCTrackingDataReceiverRef create(const std::optional<std::string>& host = std::string("127.0.0.1"),
                                                   std::uint16_t port = 3333, OVError* error = nullptr);

    // "<host as given>:<port>:TUIO:OSC:UDP"
    static std::string receiverIDForHost(const std::string& host, std::uint16_t port);

    // The 16-byte sockaddr_in of the target.
    const OVEndpoint& peerSocketAddress() const { return _peerSA; }

    // An LWOSCPacket (LWOSCPacketRef, LWOSCBundleRef or LWOSCMessageRef) is
    // sent through the owning distributor to this target; anything else is
    // ignored.
    void consumeTrackingData(const std::any& data) override;
    // Has the owning distributor remove this target.
    void receiverShouldQuit() override;

    explicit OVTUIOOSCTrackingDataReceiver(OVEndpoint peerSA) : _peerSA(std::move(peerSA)) {}

private:
    const OVEndpoint _peerSA;
};
