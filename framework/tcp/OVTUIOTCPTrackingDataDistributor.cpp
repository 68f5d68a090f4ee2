#include "framework/tcp/OVTUIOTCPTrackingDataDistributor.h"

#include "framework/OVLocalizedFormat.h"
#include "framework/tcp/OVTUIOTCPTrackingDataReceiver.h"
#include "platform/Clock.h"

OVTUIOTCPTrackingDataDistributor::~OVTUIOTCPTrackingDataDistributor() {
    // No transport call may run once this object's members go away, and no
    // socket thread may outlive its owner.
    stopDistributorAndWait();
    dropServer();
    for (const auto& receiver : receivers())
        std::static_pointer_cast<OVTUIOTCPTrackingDataReceiver>(receiver)->closeConnection();
}

OVFlashXMLTUIOServerRef OVTUIOTCPTrackingDataDistributor::server() const {
    std::scoped_lock guard(_serverGuard);
    return _server;
}

void OVTUIOTCPTrackingDataDistributor::dropServer() {
    OVFlashXMLTUIOServerRef server;
    {
        std::scoped_lock guard(_serverGuard);
        server = std::exchange(_server, nullptr);
    }
    if (server) server->invalidate();
}

std::uint16_t OVTUIOTCPTrackingDataDistributor::port() const {
    auto server = this->server();
    return server ? server->sockPort() : 0;
}

bool OVTUIOTCPTrackingDataDistributor::startDistributorWithObject(const std::any& object, OVError* error) {
    std::scoped_lock lock(this->lock());
    if (!server()) {
        OVTUIOTCPStartConfiguration configuration;
        if (auto* given = std::any_cast<OVTUIOTCPStartConfiguration>(&object)) configuration = *given;
        auto server = OVFlashXMLTUIOServer::create(configuration.port, std::nullopt, nullptr);
        if (!server) {
            OVSetError(error, OVError::make(kOVErrorDomain, OVErrorCouldNotCreateTUIOTCPServer,
                                            OVLocalizedFormat("OVTUIOTCPServerListenError",
                                                              "The TUIO/TCP server cannot listen on port %1.",
                                                              {std::to_string(configuration.port)})));
            return false;
        }
        server->setDelegate(this);
        _profile = configuration.profile;
        std::scoped_lock guard(_serverGuard);
        _server = std::move(server);
    }
    return OVTUIOTrackingDataDistributor::startDistributorWithObject(object, error);
}

void OVTUIOTCPTrackingDataDistributor::stopDistributor() {
    std::scoped_lock lock(this->lock());
    endRunWithLastFrame();   // before the clients are disconnected
    dropServer();
    for (const auto& receiver : receivers())
        disconnectStreamClient(std::static_pointer_cast<OVStreamClientReceiver>(receiver), false);
    OVTUIOTrackingDataDistributor::stopDistributor();
}

void OVTUIOTCPTrackingDataDistributor::flashXmlTuioServerDidAcceptConnectionWithSocket(
    const std::shared_ptr<OVIPStreamSocket>& socket) {
    OVTUIOProfile profile;
    {
        std::scoped_lock lock(this->lock());
        profile = _profile;
    }
    auto receiver = OVTUIOTCPTrackingDataReceiver::create(socket, profile);
    if (!receiver) {
        if (socket) socket->close();
        return;
    }
    // A client whose id is there already is turned away.
    if (!addReceiverIfAbsent(receiver)) receiver->closeConnection();
}

void OVTUIOTCPTrackingDataDistributor::deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) {
    forEachReceiver([&](const OVTrackingDataReceiverRef& each) {
        if (each == receiver) receiver->retryHeldBack();
    });
}

void OVTUIOTCPTrackingDataDistributor::disconnectStreamClient(const OVStreamClientReceiverRef& receiver,
                                                              bool connectionDied) {
    if (!receiver || receiver->owningDistributor().get() != this) return;
    // Only the very client in the table; its connection is closed before the
    // delegate hears of it.
    removeReceiverIfPresent(receiver, connectionDied, [&] { receiver->closeConnection(); });
}

void OVTUIOTCPTrackingDataDistributor::distributeTUIODataWithLivingTouches(const OVBlobArray& living,
                                                                           const OVBlobArray& moved,
                                                                           std::uint32_t frameNumber) {
    sendFrame(living, moved, frameNumber, false);
}

void OVTUIOTCPTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& living,
                                                                                const OVBlobArray& resting,
                                                                                std::uint32_t lastFrameNumber) {
    sendFrame(living, resting, lastFrameNumber, true);
}

void OVTUIOTCPTrackingDataDistributor::sendFrame(const OVBlobArray& living, const OVBlobArray& moved,
                                                 std::uint32_t frameNumber, bool keepAlive) {
    if (receiverCount() == 0) return;
    const double timeStamp = platform::now();
    _writer.write(_profile, living, moved, frameNumber, keepAlive, [&](const LWOSCData& bundle) {
        OVTUIOTCPTrackingDataReceiver::frame(bundle, _framed);
        const std::any data(OVStreamClientFrame{_framed, &living, &moved, frameNumber, timeStamp, keepAlive});
        forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) { receiver->consumeTrackingData(data); });
    });
}
