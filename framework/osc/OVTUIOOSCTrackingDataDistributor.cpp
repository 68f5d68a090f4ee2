#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"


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
    const OVTUIOOSCServerRef server = this->server();
    if (!server || receiverCount() == 0) return;
    _writer.write(livingTouches, movedTouches, frameNumber, [&](const LWOSCData& bytes) {
        withReceiverSnapshot(_send.targets, [&](const std::vector<OVTrackingDataReceiverRef>& targets) {
            // Every receiver of this distributor is a target made by addTUIOClientAtHost().
            _send.endpoints.clear();
            for (const auto& receiver : targets)
                _send.endpoints.push_back(&static_cast<OVTUIOOSCTrackingDataReceiver&>(*receiver).peerSocketAddress());
            _send.errors.resize(targets.size());
            server->sendEncodedPacketToEach(bytes, _send.endpoints, _send.errors);
            for (std::size_t i = 0; i < targets.size(); ++i)
                static_cast<OVTUIOOSCTrackingDataReceiver&>(*targets[i]).noteSendResult(_send.errors[i]);
            _send.endpoints.clear();
        });
    });
}

void OVTUIOOSCTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches,
                                                                                const OVBlobArray& restingTouches,
                                                                                std::uint32_t) {
    distributeTUIODataWithLivingTouches(livingTouches, restingTouches, OVTUIOOSCSharedWriter::kKeepAliveFrameNumber);
}
