/*
 * Builds a TUIO/OSC target from a host and port and passes single packets for it to the owning
 * distributor. create() resolves the host and goes through createWithAddress() to
 * createForTarget(), where the object gets its endpoint, ID and information. A packet enters at
 * consumeTrackingData(), is sent by the distributor to the stored endpoint, and its result ends in
 * noteSendResult(). The target holds no socket of its own, so without an owner nothing is sent.
 */
#include "framework/osc/OVTUIOOSCTrackingDataReceiver.h"

#include "framework/net/OVIPSocket.h"
#include "framework/OVLocalizedFormat.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "LWOSC/LWOSCBundle.h"
#include "LWOSC/LWOSCMessage.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"

#include <cstring>


namespace {

OVReceiverInfo targetInfo(const std::string& receiverID, const std::string& host, std::uint16_t port) {
    std::string version = platform::infoValue("CFBundleShortVersionString");
    if (version.empty()) version = platform::localizedString("unknown", "unknown");
    return OVReceiverInfo{
        {kOrvaneTrackingReceiverInfoName, receiverID},
        {kOrvaneTrackingReceiverInfoHumanReadableName,
         OVLocalizedFormat("OVTUIOClientName", "TUIO/OSC target %1 port %2", {host, std::to_string(port)})},
        {kOrvaneTrackingReceiverInfoVersion, version},
        {kOrvaneTrackingReceiverInfoIcon, platform::Image::named("tuio-image")},
    };
}

// The packet inside `data`, whichever of the packet reference types it holds.
const LWOSCPacketRef* packetIn(const std::any& data, LWOSCPacketRef& scratch) {
    // std::any_cast matches the stored type exactly, so a bundle or message reference is not found
    // as a packet reference and each type is tried in turn. The result points into `data` here and
    // to `scratch` below; both must outlive its use.
    if (auto* packet = std::any_cast<LWOSCPacketRef>(&data)) return packet;
    if (auto* bundle = std::any_cast<LWOSCBundleRef>(&data)) {
        scratch = *bundle;
        return &scratch;
    }
    if (auto* message = std::any_cast<LWOSCMessageRef>(&data)) {
        scratch = *message;
        return &scratch;
    }
    return nullptr;
}

} // namespace

std::string OVTUIOOSCTrackingDataReceiver::receiverIDForHost(const std::string& host, std::uint16_t port) {
    return receiverIDForTarget(OVTUIOTargetAddress{host, port});
}

std::string OVTUIOOSCTrackingDataReceiver::receiverIDForTarget(const OVTUIOTargetAddress& target) {
    // Host "localhost", port 3333 over TCP gives "localhost:3333:TUIO:OSC:TCP". The host text goes
    // in as given, so two spellings of one host make two IDs; sendsToSameEndpointAs() is the test
    // that sees through that.
    return target.host + ":" + std::to_string(target.port) + ":TUIO:OSC:" +
           (target.transport == OVTUIOTransport::tcp ? "TCP" : "UDP");
}

bool OVTUIOOSCTrackingDataReceiver::sendsToSameEndpointAs(const OVTUIOOSCTrackingDataReceiver& other) const {
    // The profile is not compared: two targets that differ only in profile count as the same
    // endpoint.
    return _target.transport == other._target.transport && _peerSA == other._peerSA;
}

OVTUIOOSCTrackingDataReceiverRef OVTUIOOSCTrackingDataReceiver::create(const std::optional<std::string>& host,
                                                                       std::uint16_t port, OVError*) {
    if (!host || port == 0) return nullptr;
    std::uint32_t address = 0;
    // The one step here that may wait on a name lookup; callers that already have the address use
    // createWithAddress().
    if (!OVIPSocket::resolveName(*host, &address)) return nullptr;
    return createWithAddress(*host, port, address);
}

OVTUIOOSCTrackingDataReceiverRef OVTUIOOSCTrackingDataReceiver::createWithAddress(const std::string& host,
                                                                                  std::uint16_t port,
                                                                                  std::uint32_t address) {
    return createForTarget(OVTUIOTargetAddress{host, port}, address);
}

OVTUIOOSCTrackingDataReceiverRef OVTUIOOSCTrackingDataReceiver::createForTarget(const OVTUIOTargetAddress& target,
                                                                                std::uint32_t address) {
    // Checked before the cast, which would wrap 65537 to port 1.
    if (target.port < 1 || target.port > 65535) return nullptr;
    const auto port = static_cast<std::uint16_t>(target.port);
    auto receiver = std::make_shared<OVTUIOOSCTrackingDataReceiver>(OVEndpointMake(address, port), target,
                                                                    OVClassifyDestination(address));
    receiver->setConnected(true);
    // The ID must be set before the information, which reads it back through receiverID().
    receiver->setReceiverID(receiverIDForTarget(target));
    receiver->setInfoDictionary(targetInfo(receiver->receiverID(), target.host, port));
    return receiver;
}

void OVTUIOOSCTrackingDataReceiver::consumeTrackingData(const std::any& data) {
    LWOSCPacketRef scratch;
    const LWOSCPacketRef* packet = packetIn(data, scratch);
    // Covers both a value of another type (null pointer) and a packet reference that is itself
    // empty.
    if (packet == nullptr || !*packet) return;
    auto owner = std::dynamic_pointer_cast<OVTUIOOSCTrackingDataDistributor>(owningDistributor());
    if (owner) noteSendResult(owner->sendTUIOPacket(*packet, _peerSA));
}

void OVTUIOOSCTrackingDataReceiver::noteSendResult(int errorCode) {
    // Stored for success too, so a 0 clears the latest error while the first one stays. Results 5,
    // 0, 7 leave 7 here and 5 in _firstSendErrorCode, with one line logged.
    _sendErrorCode = errorCode;
    if (errorCode == 0) return;
    // The exchange below succeeds only while no first error is stored. It needs a variable because
    // on failure it writes the stored code back into it.
    int none = 0;
    // A target that always fails would otherwise fail silently a thousand
    // times a second; one line says what is wrong, the state says it still is.
    if (_firstSendErrorCode.compare_exchange_strong(none, errorCode))
        platform::logf("TUIO/OSC target %s: frames cannot be sent (%s)\n", receiverID().c_str(),
                       std::strerror(errorCode));
}

void OVTUIOOSCTrackingDataReceiver::receiverShouldQuit() {
    auto owner = std::dynamic_pointer_cast<OVTUIOOSCTrackingDataDistributor>(owningDistributor());
    // The owner takes a shared reference, so this works only on a receiver held by a shared_ptr,
    // as the create functions make it.
    if (owner) owner->removeTUIOClient(std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(shared_from_this()));
}
