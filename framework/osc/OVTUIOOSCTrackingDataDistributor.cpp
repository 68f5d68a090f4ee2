#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include <algorithm>
#include <span>


OVTUIOOSCTrackingDataDistributor::~OVTUIOOSCTrackingDataDistributor() {
    // No transport call may run once this object's members start to go away,
    // and the server's socket thread must not outlive its owner.
    stopDistributorAndWait();
    if (auto current = server()) current->invalidate();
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
    return target.transport == OVTUIOTransport::udp && target.profile == OVTUIOProfile::cursor2D;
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
                                                                           std::uint32_t frameNumber) {
    const OVTUIOOSCServerRef server = this->server();
    if (!server || receiverCount() == 0) return;
    // Read once: a change during the frame must not move a target between its parts.
    const std::size_t configured = maxBundleSize();
    _writer.withWriter([&](OVTUIOOSCFrameWriter& writer, std::uint64_t timeTag) {
        const std::size_t whole = writer.frameSize(livingTouches.size(), movedTouches.size());
        // The whole frame, written once, to every target it fits (nearly
        // always all of them); the limits of the others, at most two.
        const LWOSCData* bytes = nullptr;
        std::size_t smallLimits[2] = {0, 0};
        // Every receiver of this distributor is a target made by addTUIOClientAtHost().
        forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
            auto& target = static_cast<OVTUIOOSCTrackingDataReceiver&>(*receiver);
            const std::size_t limit = limitFor(target, configured);
            if (whole > limit && !movedTouches.empty()) {
                if (smallLimits[0] == 0 || smallLimits[0] == limit) smallLimits[0] = limit;
                else smallLimits[1] = limit;
                return;
            }
            if (!bytes) bytes = &writer.writeFrameWithTimeTag(livingTouches, movedTouches, frameNumber, timeTag);
            target.noteSendResult(server->sendEncodedPacket(*bytes, target.peerSocketAddress()));
        });
        for (std::size_t limit : smallLimits) {
            if (limit > 0)
                sendInParts(writer, timeTag, *server, livingTouches, movedTouches, frameNumber, limit, configured);
        }
    });
}

void OVTUIOOSCTrackingDataDistributor::sendInParts(OVTUIOOSCFrameWriter& writer, std::uint64_t timeTag,
                                                   OVTUIOOSCServer& server, const OVBlobArray& living,
                                                   const OVBlobArray& moved, std::uint32_t frameNumber,
                                                   std::size_t limit, std::size_t configured) {
    // As few parts as the limit allows, the sets shared out evenly among them.
    const std::size_t fitting = writer.setsFitting(living.size(), limit);
    const std::size_t parts = (moved.size() + fitting - 1) / fitting;
    const std::size_t perPart = (moved.size() + parts - 1) / parts;
    const std::span<const OVBlobRef> sets(moved);
    for (std::size_t first = 0; first < sets.size(); first += perPart) {
        const LWOSCData& bytes = writer.writeFrameWithTimeTag(
            living, sets.subspan(first, std::min(perPart, sets.size() - first)), frameNumber, timeTag);
        forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
            auto& target = static_cast<OVTUIOOSCTrackingDataReceiver&>(*receiver);
            if (limitFor(target, configured) != limit) return;
            target.noteSendResult(server.sendEncodedPacket(bytes, target.peerSocketAddress()));
        });
    }
}

void OVTUIOOSCTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches,
                                                                                const OVBlobArray& restingTouches,
                                                                                std::uint32_t) {
    distributeTUIODataWithLivingTouches(livingTouches, restingTouches, OVTUIOOSCSharedWriter::kKeepAliveFrameNumber);
}
