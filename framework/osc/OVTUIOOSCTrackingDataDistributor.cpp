#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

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
    OVTUIOOSCServerRef server;
    {
        std::scoped_lock guard(_serverGuard);
        server = std::move(_server);
    }
    // A send in progress holds its own reference to the server, so the object
    // stays alive until that send has returned.
    if (server) server->invalidate();
    {
        std::scoped_lock membership(_membershipLock);
        for (const auto& receiver : receivers()) {
            removeTUIOClient(std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver));
        }
    }
    OVTUIOTrackingDataDistributor::stopDistributor();
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOClientAtHost(const std::optional<std::string>& host, std::uint16_t port,
                                                           OVError* error) {
    return addTUIOClient(OVTUIOOSCTrackingDataReceiver::create(host, port, error));
}

bool OVTUIOOSCTrackingDataDistributor::addTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& receiver) {
    if (!receiver) return false;
    std::scoped_lock membership(_membershipLock);
    if (receiverWithID(receiver->receiverID())) return false;
    addReceiver(receiver);  // sets the owner, stores it, then tells the delegate
    return true;
}

void OVTUIOOSCTrackingDataDistributor::removeTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& client) {
    if (!client || client->owningDistributor().get() != this) return;
    std::scoped_lock membership(_membershipLock);
    // Only the very receiver in the table is removed, not another target that
    // happens to have the same id now.
    if (receiverWithID(client->receiverID()) != client) return;
    removeReceiver(client->receiverID());  // tells the delegate receiver-did-disconnect
}

int OVTUIOOSCTrackingDataDistributor::sendTUIOPacket(const LWOSCPacketRef& packet, const OVEndpoint& sockAddr) {
    if (!packet || sockAddr.empty()) return 0;
    if (auto server = this->server()) return server->sendOSCPacket(*packet, sockAddr);
    return 0;
}

int OVTUIOOSCTrackingDataDistributor::sendTUIOPacket(const OVTUIOOSCEncodedFrame& frame,
                                                     const OVEndpoint& sockAddr) {
    if (!frame.packet || sockAddr.empty()) return 0;
    if (auto server = this->server()) return server->sendEncodedPacket(frame.bytes, sockAddr);
    return 0;
}

void OVTUIOOSCTrackingDataDistributor::distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches,
                                                                           const OVBlobArray& movedTouches,
                                                                           std::uint32_t frameNumber) {
    OVTUIOOSCEncodedFrame frame;
    frame.packet = OVTUIOOSCServer::tuioBundleForFrameNumber(static_cast<std::int32_t>(frameNumber), livingTouches,
                                                             movedTouches);
    if (!frame.packet) return;
    // The time tag is fixed when the bundle is built, so one encoding serves
    // every target of the frame.
    frame.bytes = frame.packet->packetizedData();
    const std::any data(std::move(frame));
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) { receiver->consumeTrackingData(data); });
}
