#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include "framework/tcp/OVTUIOTCPTrackingDataReceiver.h"
#include "platform/Clock.h"

#include <utility>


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
        if (auto udp = std::dynamic_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver)) removeTUIOClient(udp);
        else receiver->receiverShouldQuit();   // a TCP target: stops reconnecting, closes, is removed
    }
    OVTUIOTrackingDataDistributor::stopDistributor();
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOClientAtHost(const std::optional<std::string>& host, std::uint16_t port,
                                                           OVError* error) {
    return addTUIOClient(OVTUIOOSCTrackingDataReceiver::create(host, port, error));
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& receiver) {
    // Sets the owner, stores it, then tells the delegate; nothing when a
    // target of that id is there already.
    return receiver && addReceiverIfAbsent(receiver);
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
    sendFrame(livingTouches, movedTouches, frameNumber, false);
}

void OVTUIOOSCTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches,
                                                                                const OVBlobArray& restingTouches,
                                                                                std::uint32_t lastFrameNumber) {
    sendFrame(livingTouches, restingTouches, lastFrameNumber, true);
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOTCPTarget(const OVTUIOTCPTargetReceiverRef& target) {
    if (!target || !addReceiverIfAbsent(target)) return false;
    target->connect();
    return true;
}

void OVTUIOOSCTrackingDataDistributor::deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) {
    forEachReceiver([&](const OVTrackingDataReceiverRef& each) {
        if (each == receiver) receiver->retryHeldBack();
    });
}

void OVTUIOOSCTrackingDataDistributor::disconnectStreamClient(const OVStreamClientReceiverRef& receiver, bool died) {
    if (!receiver || receiver->owningDistributor().get() != this) return;
    removeReceiverIfPresent(receiver, died, [&] { receiver->closeConnection(); });
}

namespace {

// A target's profile and how it is sent: a UDP target, or a TCP one (null udp).
struct TargetKind {
    OVTUIOOSCTrackingDataReceiver* udp = nullptr;
    OVTUIOTCPTargetReceiver* tcp = nullptr;
    OVTUIOProfile profile = OVTUIOProfile::cursor2D;
};

TargetKind kindOf(OVTrackingDataReceiver& receiver) {
    TargetKind kind;
    if ((kind.udp = dynamic_cast<OVTUIOOSCTrackingDataReceiver*>(&receiver))) kind.profile = kind.udp->profile();
    else if ((kind.tcp = dynamic_cast<OVTUIOTCPTargetReceiver*>(&receiver))) kind.profile = kind.tcp->profile();
    return kind;
}

} // namespace

void OVTUIOOSCTrackingDataDistributor::sendFrame(const OVBlobArray& living, const OVBlobArray& moved,
                                                 std::uint32_t frameNumber, bool keepAlive) {
    const OVTUIOOSCServerRef server = this->server();
    if (!server || receiverCount() == 0) return;
    unsigned profilesInUse = 0;
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
        const TargetKind kind = kindOf(*receiver);
        if (kind.udp || kind.tcp) profilesInUse |= 1u << OVTUIOProfileIndex(kind.profile);
    });
    const double timeStamp = platform::now();
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        if ((profilesInUse & (1u << OVTUIOProfileIndex(profile))) == 0) continue;
        _writer.write(profile, living, moved, frameNumber, keepAlive, [&](const LWOSCData& bytes) {
            bool framed = false;
            forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
                const TargetKind kind = kindOf(*receiver);
                if (kind.profile != profile) return;
                if (kind.udp) {
                    kind.udp->noteSendResult(server->sendEncodedPacket(bytes, kind.udp->peerSocketAddress()));
                } else if (kind.tcp) {
                    if (!std::exchange(framed, true)) OVTUIOTCPTrackingDataReceiver::frame(bytes, _framed);
                    kind.tcp->consumeTrackingData(
                        std::any(OVStreamClientFrame{_framed, &living, &moved, frameNumber, timeStamp, keepAlive}));
                }
            });
        });
    }
}
