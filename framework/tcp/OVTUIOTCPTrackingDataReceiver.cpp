/*
 * Turns an accepted socket into a stream client and puts the length before each bundle. The
 * framing and the building of catch-up frames are static, so that the distributor and the outgoing
 * targets can use the same code with their own buffers and writers. The member writeBuiltFrame()
 * just passes this client's profile, owner, writers and buffer to the static one.
 */
#include "framework/tcp/OVTUIOTCPTrackingDataReceiver.h"

#include "framework/OVLocalizedFormat.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Localization.h"

#include <algorithm>

std::string OVTUIOTCPTrackingDataReceiver::receiverIDForPeer(const std::string& peerNameString) {
    return peerNameString + ":TUIO:OSC:TCP-CLIENT";
}

OVTUIOTCPTrackingDataReceiverRef OVTUIOTCPTrackingDataReceiver::create(const std::shared_ptr<OVIPStreamSocket>& socket,
                                                                       OVTUIOProfile profile) {
    if (!socket || !socket->isConnected()) return nullptr;
    auto receiver = std::make_shared<OVTUIOTCPTrackingDataReceiver>();
    receiver->_profile = profile;
    receiver->setConnected(true);
    // Without a peer name the id is the bare suffix; two such clients would share it, and the
    // distributor turns the second away.
    const std::string peer = socket->peerNameString().value_or(std::string());
    receiver->setReceiverID(receiverIDForPeer(peer));
    std::string version = platform::infoValue("CFBundleShortVersionString");
    if (version.empty()) version = platform::localizedString("unknown", "unknown");
    receiver->setInfoDictionary(OVReceiverInfo{
        {kOrvaneTrackingReceiverInfoName, receiver->receiverID()},
        {kOrvaneTrackingReceiverInfoHumanReadableName,
         OVLocalizedFormat("OVTUIOTCPClientName", "TUIO/TCP client %1", {peer})},
        {kOrvaneTrackingReceiverInfoVersion, version},
        {kOrvaneTrackingReceiverInfoIcon, platform::Image::named("tuio-image")},
    });
    // Comes last because it starts the socket thread: the profile, id and info are complete by
    // then.
    if (!receiver->adoptSocket(socket, "tcp-client", "TUIO/TCP client")) return nullptr;
    return receiver;
}

// A bundle of 300 bytes gives 304: the length bytes 0, 0, 1, 44, then the bundle. The length does
// not count its own four bytes. `bundle` and `framed` must be different buffers, as `framed` is
// resized before the copy.
void OVTUIOTCPTrackingDataReceiver::frame(const LWOSCData& bundle, LWOSCData& framed) {
    framed.resize(4 + bundle.size());
    LWOSCDataUtilities::writeUInt32(framed.data(), static_cast<std::uint32_t>(bundle.size()));
    std::copy(bundle.begin(), bundle.end(), framed.begin() + 4);
}

std::span<const std::uint8_t> OVTUIOTCPTrackingDataReceiver::writeBuiltFrame(
    const OVSlowClientPolicy::BuiltFrame& built, std::uint32_t source, OVTUIOProfile profile,
    const std::shared_ptr<OVTrackingDataDistributor>& owner, OVTUIOSourceWriters& writers, LWOSCData& framed) {
    std::string outputName = OVTUIOConstantsSourceName();
    // A null owner, or one that is not a TUIO output, leaves the default source name in place.
    if (auto output = std::dynamic_pointer_cast<OVTUIOTrackingDataDistributor>(owner)) outputName = output->sourceName();
    OVTUIOFrameWriter& writer = writers.writerFor(profile, source, outputName);
    // A redundant frame brings no new state, so it is numbered as a keep-alive by the writer of
    // its profile.
    const std::uint32_t number = built.redundant ? writer.keepAliveFrameNumber(built.frameNumber) : built.frameNumber;
    frame(writer.writeFrameWithTimeTag(built.living, built.moved, number,
                                       LWOSCDataUtilities::ntpTimeTagFromDate(platform::now())),
          framed);
    // The span points into `framed` and holds only until that buffer is written again.
    return framed;
}

// Under the socket guard.
std::span<const std::uint8_t> OVTUIOTCPTrackingDataReceiver::writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& built,
                                                                             std::uint32_t source) {
    return writeBuiltFrame(built, source, _profile, owningDistributor(), _ownWriters, _framed);
}
