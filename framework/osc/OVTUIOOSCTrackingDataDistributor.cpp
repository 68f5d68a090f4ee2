#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include <algorithm>
#include <span>


OVTUIOOSCTrackingDataDistributor::~OVTUIOOSCTrackingDataDistributor() {
    // No transport call may run once this object's members start to go away,
    // and the server's socket thread must not outlive its owner.
    stopDistributorAndWait();
    if (auto current = server()) current->invalidate();
}

void OVTUIOOSCTrackingDataDistributor::setSourceName(const std::string& name) {
    OVTUIOTrackingDataDistributor::setSourceName(name);
    _writer.setSourceName(sourceName());
}

OVTUIOOSCServerRef OVTUIOOSCTrackingDataDistributor::server() const {
    std::scoped_lock guard(_serverGuard);
    return _server;
}

bool OVTUIOOSCTrackingDataDistributor::startDistributorWithObject(const std::any& object, OVError* error) {
    std::scoped_lock lock(this->lock());
    if (!server()) {
        auto server = OVTUIOOSCServer::create(0, std::nullopt, error);
        if (!server) return false;
        server->setDelegate(this);
        if (auto socket = server->socket()) socket->setMulticastTTL(multicastTTL());
        for (const auto& receiver : receivers())
            prepareSocketFor(*server, static_cast<const OVTUIOOSCTrackingDataReceiver&>(*receiver));
        std::scoped_lock guard(_serverGuard);
        _server = std::move(server);
    }
    return OVTUIOTrackingDataDistributor::startDistributorWithObject(object, error);
}

void OVTUIOOSCTrackingDataDistributor::stopDistributor() {
    std::scoped_lock lock(this->lock());
    endRunWithLastFrame();   // while the server and the targets are still there
    OVTUIOOSCServerRef server;
    {
        std::scoped_lock guard(_serverGuard);
        server = std::move(_server);
    }
    // A send in progress holds its own reference to the server, so the object
    // stays alive until that send has returned.
    if (server) server->invalidate();
    for (const auto& receiver : receivers()) {
        removeTUIOClient(std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver));
    }
    OVTUIOTrackingDataDistributor::stopDistributor();
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOClientAtHost(const std::optional<std::string>& host, std::uint16_t port,
                                                           OVError* error) {
    return addTUIOClient(OVTUIOOSCTrackingDataReceiver::create(host, port, error));
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& receiver) {
    if (!receiver || !canSendTo(receiver->target())) return false;
    // Before the target is in the table, so that its first frame can go out.
    if (auto current = server()) prepareSocketFor(*current, *receiver);
    // Sets the owner, stores it, then tells the delegate; nothing when a
    // target of that id, or of the same endpoint under another name
    // ("localhost" and "127.0.0.1"), is there already.
    return addReceiverIfAbsent(receiver, [&](const OVTrackingDataReceiver& present) {
        return receiver->sendsToSameEndpointAs(static_cast<const OVTUIOOSCTrackingDataReceiver&>(present));
    });
}

bool OVTUIOOSCTrackingDataDistributor::canSendTo(const OVTUIOTargetAddress& target) {
    return target.transport == OVTUIOTransport::udp;
}

void OVTUIOOSCTrackingDataDistributor::prepareSocketFor(const OVTUIOOSCServer& server,
                                                        const OVTUIOOSCTrackingDataReceiver& target) {
    if (!target.destination().broadcast) return;
    // Allowed once, for the socket's life: other targets are unicast or
    // multicast addresses, which the option does not change.
    if (auto socket = server.socket()) socket->setBroadcastAllowed(true);
}

void OVTUIOOSCTrackingDataDistributor::setMulticastTTL(int ttl) {
    _multicastTTL.store(ttl, std::memory_order_relaxed);
    if (auto current = server()) {
        if (auto socket = current->socket()) socket->setMulticastTTL(ttl);
    }
}

std::size_t OVTUIOOSCTrackingDataDistributor::bundleLimitFor(const OVTUIOOSCTrackingDataReceiver& target) const {
    return limitFor(target, maxBundleSize());
}

std::size_t OVTUIOOSCTrackingDataDistributor::limitFor(const OVTUIOOSCTrackingDataReceiver& target,
                                                       std::size_t configured) {
    if (configured > 0) return configured;
    return target.destination().local ? kLocalMaxBundleSize : kRemoteMaxBundleSize;
}

void OVTUIOOSCTrackingDataDistributor::removeTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& client) {
    if (!client || client->owningDistributor().get() != this) return;
    // Only the very receiver in the table is removed, not another target that
    // happens to have the same id now; the delegate hears receiver-did-disconnect.
    removeReceiverIfPresent(client, false, {});
}

int OVTUIOOSCTrackingDataDistributor::sendTUIOPacket(const LWOSCPacketRef& packet, const OVEndpoint& sockAddr) {
    if (!packet || sockAddr.empty()) return 0;
    if (auto server = this->server()) return server->sendOSCPacket(*packet, sockAddr);
    return 0;
}

void OVTUIOOSCTrackingDataDistributor::distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches,
                                                                           const OVBlobArray& movedTouches,
                                                                           std::uint32_t frameNumber,
                                                                           const OVTUIOFrameSource& source) {
    sendFrame(livingTouches, movedTouches, frameNumber, false, source.number);
}

void OVTUIOOSCTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches,
                                                                                const OVBlobArray& restingTouches,
                                                                                std::uint32_t lastFrameNumber,
                                                                                const OVTUIOFrameSource& source) {
    sendFrame(livingTouches, restingTouches, lastFrameNumber, true, source.number);
}

void OVTUIOOSCTrackingDataDistributor::sendFrame(const OVBlobArray& living, const OVBlobArray& moved,
                                                 std::uint32_t frameNumber, bool keepAlive, std::uint32_t source) {
    const OVTUIOOSCServerRef server = this->server();
    if (!server || receiverCount() == 0) return;
    // Every receiver of this distributor is a target made by addTUIOClientAtHost().
    unsigned profilesInUse = 0;
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
        profilesInUse |= 1u << OVTUIOProfileIndex(static_cast<OVTUIOOSCTrackingDataReceiver&>(*receiver).profile());
    });
    // Read once: a change during the frame must not move a target between its parts.
    const std::size_t configured = maxBundleSize();
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        if ((profilesInUse & (1u << OVTUIOProfileIndex(profile))) == 0) continue;
        _writer.withWriter(profile, frameNumber, keepAlive,
                           [&](OVTUIOFrameWriter& writer, std::uint32_t number, std::uint64_t timeTag) {
                               sendInProfile(*server, writer, profile, living, moved, number, timeTag, configured);
                           }, source);
    }
}

void OVTUIOOSCTrackingDataDistributor::sendInProfile(OVTUIOOSCServer& server, OVTUIOFrameWriter& writer,
                                                     OVTUIOProfile profile, const OVBlobArray& living,
                                                     const OVBlobArray& moved, std::uint32_t frameNumber,
                                                     std::uint64_t timeTag, std::size_t configured) {
    const LWOSCData& whole = writer.writeFrameWithTimeTag(living, moved, frameNumber, timeTag);
    const std::size_t wholeSize = whole.size();
    // The whole frame to every target it fits (nearly always all of them) in
    // one batch of sends; the limits of the others, at most two (the setting,
    // or the local and the remote one).
    std::size_t smallLimits[2] = {0, 0};
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
        auto& target = static_cast<OVTUIOOSCTrackingDataReceiver&>(*receiver);
        if (target.profile() != profile) return;
        const std::size_t limit = limitFor(target, configured);
        if (wholeSize > limit && !moved.empty()) {
            if (smallLimits[0] == 0 || smallLimits[0] == limit) smallLimits[0] = limit;
            else smallLimits[1] = limit;
            return;
        }
        _send.add(receiver);
    });
    if (!_send.targets.empty()) _send.sendToEach(server, whole);
    for (std::size_t limit : smallLimits) {
        if (limit > 0)
            sendInParts(server, writer, profile, living, moved, frameNumber, timeTag, wholeSize, limit, configured);
    }
}

// Every part has the whole alive list, so what a part can hold besides it is
// measured once (every set of a profile has the same size): as few parts as
// the limit allows, the sets shared out evenly among them. A frame whose
// alive list alone is over the limit still goes out, a set a part.
void OVTUIOOSCTrackingDataDistributor::sendInParts(OVTUIOOSCServer& server, OVTUIOFrameWriter& writer,
                                                   OVTUIOProfile profile, const OVBlobArray& living,
                                                   const OVBlobArray& moved, std::uint32_t frameNumber,
                                                   std::uint64_t timeTag, std::size_t wholeSize, std::size_t limit,
                                                   std::size_t configured) {
    const std::size_t base = writer.writeFrameWithTimeTag(living, {}, frameNumber, timeTag).size();
    const std::size_t perSet = (wholeSize - base + moved.size() - 1) / moved.size();
    const std::size_t fitting = limit > base + perSet ? (limit - base) / perSet : 1;
    const std::size_t parts = (moved.size() + fitting - 1) / fitting;
    const std::size_t perPart = (moved.size() + parts - 1) / parts;
    const std::span<const OVBlobRef> sets(moved);
    for (std::size_t first = 0; first < sets.size(); first += perPart) {
        const LWOSCData& bytes =
            writer.writeFrameWithTimeTag(living, sets.subspan(first, std::min(perPart, sets.size() - first)),
                                         frameNumber, timeTag);
        forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
            auto& target = static_cast<OVTUIOOSCTrackingDataReceiver&>(*receiver);
            if (target.profile() == profile && limitFor(target, configured) == limit) _send.add(receiver);
        });
        _send.sendToEach(server, bytes);
    }
}

void OVTUIOOSCTrackingDataDistributor::SendScratch::add(const OVTrackingDataReceiverRef& target) {
    targets.push_back(target);
    endpoints.push_back(&static_cast<OVTUIOOSCTrackingDataReceiver&>(*target).peerSocketAddress());
}

// One batch of sends (sendmmsg) of the same bytes to every target added; each
// target hears its own result. Empty again afterwards, its storage kept.
void OVTUIOOSCTrackingDataDistributor::SendScratch::sendToEach(OVTUIOOSCServer& server, const LWOSCData& bytes) {
    errors.resize(targets.size());
    server.sendEncodedPacketToEach(bytes, endpoints, errors);
    for (std::size_t i = 0; i < targets.size(); ++i)
        static_cast<OVTUIOOSCTrackingDataReceiver&>(*targets[i]).noteSendResult(errors[i]);
    targets.clear();
    endpoints.clear();
}
