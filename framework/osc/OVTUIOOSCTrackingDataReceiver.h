#pragma once
// One TUIO/OSC target: a host and port resolved once into an IPv4 socket
// address, with the transport and profile it was named with, and what kind of
// destination the address is (this machine, a broadcast address, a multicast
// group). There is no connection; "connected" means the address resolved.
//
// The target is its identity and information: the distributor sends each
// frame to peerSocketAddress() itself. consumeTrackingData() sends a single
// packet through the owner.
//
// Threading: everything set by create() is immutable afterwards, so any
// thread may read it.

#include "framework/OVError.h"
#include "framework/distribution/OVTrackingDataReceiver.h"
#include "framework/net/OVDestination.h"
#include "framework/osc/OVOSCServer.h"
#include "framework/tuio/OVTUIOTargetAddress.h"

#include <atomic>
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

    // The same for a host already resolved to `address` (network order):
    // nothing blocks. No receiver for port 0.
    static OVTUIOOSCTrackingDataReceiverRef createWithAddress(const std::string& host, std::uint16_t port,
                                                              std::uint32_t address);

    // The same for a target in any form (transport, profile); no receiver
    // for a port outside 1-65535. Nothing blocks.
    static OVTUIOOSCTrackingDataReceiverRef createForTarget(const OVTUIOTargetAddress& target, std::uint32_t address);

    // "<host as given>:<port>:TUIO:OSC:UDP" (":TCP" for a TCP target).
    static std::string receiverIDForHost(const std::string& host, std::uint16_t port);
    static std::string receiverIDForTarget(const OVTUIOTargetAddress& target);

    // How the target was named (host as given, port, transport, profile).
    const OVTUIOTargetAddress& target() const { return _target; }
    // What the resolved address was when the target was made.
    const OVDestination& destination() const { return _destination; }
    // True when `other` goes to the same resolved address and port by the
    // same transport (whatever the host text was).
    bool sendsToSameEndpointAs(const OVTUIOOSCTrackingDataReceiver& other) const;

    // The 16-byte sockaddr_in of the target.
    const OVEndpoint& peerSocketAddress() const { return _peerSA; }

    // An LWOSCPacket (LWOSCPacketRef, LWOSCBundleRef or LWOSCMessageRef) is
    // sent through the owning distributor to this target; anything else is
    // ignored.
    void consumeTrackingData(const std::any& data) override;
    // Has the owning distributor remove this target.
    void receiverShouldQuit() override;

    // The send state, readable from any thread: the error code of the latest
    // datagram the system refused for this target (0 once one goes out again),
    // and the first such code ever (logged once, when it happens).
    int sendErrorCode() const { return _sendErrorCode; }
    int firstSendErrorCode() const { return _firstSendErrorCode; }

    // The profile this target is written in (2Dcur unless set before the
    // target is added; not changed afterwards).
    OVTUIOProfile profile() const { return _target.profile; }
    void setProfile(OVTUIOProfile profile) { _target.profile = profile; }

    // Records the result of one send to this target (0: sent); the first
    // hard error is logged once. Distribution thread.
    void noteSendResult(int errorCode);

    explicit OVTUIOOSCTrackingDataReceiver(OVEndpoint peerSA, OVTUIOTargetAddress target = {},
                                           OVDestination destination = {})
        : _peerSA(std::move(peerSA)), _target(std::move(target)), _destination(destination) {}

private:
    const OVEndpoint _peerSA;
    OVTUIOTargetAddress _target;   // its profile set only before the target is added
    const OVDestination _destination;
    std::atomic<int> _sendErrorCode{0};
    std::atomic<int> _firstSendErrorCode{0};
};
