#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"

#include "framework/flashxml/OVFlashXMLTUIOBundle.h"
#include "platform/Clock.h"

OVFlashXMLTUIOTrackingDataDistributor::~OVFlashXMLTUIOTrackingDataDistributor() {
    // No transport call may run once this object's members start to go away,
    // and no socket thread (the server's, the clients') may outlive its owner.
    stopDistributorAndWait();
    dropServer();
    for (const auto& receiver : receivers()) {
        std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(receiver)->closeConnection();
    }
}

OVFlashXMLTUIOStartConfiguration
OVFlashXMLTUIOTrackingDataDistributor::listenConfigurationFromObject(const std::any& object) {
    auto* configuration = std::any_cast<OVFlashXMLTUIOStartConfiguration>(&object);
    return configuration != nullptr ? *configuration : OVFlashXMLTUIOStartConfiguration{};
}

std::string OVFlashXMLTUIOTrackingDataDistributor::localAddress() const {
    std::scoped_lock guard(_addressGuard);
    return _localAddr;
}

std::uint16_t OVFlashXMLTUIOTrackingDataDistributor::port() const {
    std::scoped_lock guard(_addressGuard);
    return _port;
}

OVFlashXMLTUIOServerRef OVFlashXMLTUIOTrackingDataDistributor::server() const {
    std::scoped_lock lock(const_cast<OVFlashXMLTUIOTrackingDataDistributor*>(this)->lock());
    return _server;
}

void OVFlashXMLTUIOTrackingDataDistributor::adoptServer(const OVFlashXMLTUIOServerRef& server, bool takeAddress) {
    _server = server;
    if (takeAddress) {
        std::scoped_lock guard(_addressGuard);
        _localAddr = server->sockHost();
        _port = server->sockPort();
    }
    server->setDelegate(this);
}

void OVFlashXMLTUIOTrackingDataDistributor::dropServer() {
    if (auto server = std::exchange(_server, nullptr)) server->invalidate();
}

bool OVFlashXMLTUIOTrackingDataDistributor::startDistributorWithObject(const std::any& object, OVError* error) {
    std::scoped_lock lock(this->lock());
    if (!_server) {
        const OVFlashXMLTUIOStartConfiguration configuration = listenConfigurationFromObject(object);
        auto server = OVFlashXMLTUIOServer::create(configuration.port, configuration.localAddress, error);
        if (!server) return false;
        adoptServer(server, true);
    }
    return OVTUIOTrackingDataDistributor::startDistributorWithObject(object, error);
}

void OVFlashXMLTUIOTrackingDataDistributor::stopDistributor() {
    std::scoped_lock lock(this->lock());
    endRunWithLastFrame();   // sent before the clients are disconnected
    dropServer();
    for (const auto& receiver : receivers()) {
        disconnectTUIOReceiver(std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(receiver), false);
    }
    OVTUIOTrackingDataDistributor::stopDistributor();
}

bool OVFlashXMLTUIOTrackingDataDistributor::changeServerPortTo(std::uint16_t port,
                                                              const std::optional<std::string>& localAddress,
                                                              OVError* error) {
    std::scoped_lock lock(this->lock());
    if (port == this->port()) {
        // Free the port first so that the new server can take it.
        dropServer();
        std::scoped_lock guard(_addressGuard);
        _localAddr.clear();
    }
    auto replacement = OVFlashXMLTUIOServer::create(port, localAddress, error);
    if (replacement) {
        dropServer();
        adoptServer(replacement, true);
    }
    if (!_server) {
        // The same port was asked for and could not be had again, or there
        // never was a server: listen on the old port, on any address.
        if (auto fallback = OVFlashXMLTUIOServer::create(this->port(), std::nullopt, nullptr)) {
            adoptServer(fallback, false);
            // Frames name the address the server really listens on, not an
            // empty one.
            std::scoped_lock guard(_addressGuard);
            if (_localAddr.empty()) _localAddr = fallback->sockHost();
        }
    }
    return replacement != nullptr;
}

void OVFlashXMLTUIOTrackingDataDistributor::disconnectTUIOReceiver(const OVFlashXMLTUIOTrackingDataReceiverRef& receiver,
                                                                   bool connectionDied) {
    if (!receiver || receiver->owningDistributor().get() != this) return;
    // Only the very client in the table; its connection is closed before the
    // delegate hears of it.
    removeReceiverIfPresent(receiver, connectionDied, [&] { receiver->closeConnection(); });
}

void OVFlashXMLTUIOTrackingDataDistributor::disconnectStreamClient(const OVStreamClientReceiverRef& receiver,
                                                                   bool connectionDied) {
    disconnectTUIOReceiver(std::dynamic_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(receiver), connectionDied);
}

void OVFlashXMLTUIOTrackingDataDistributor::deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) {
    forEachReceiver([&](const OVTrackingDataReceiverRef& each) {
        if (each == receiver) receiver->retryHeldBack();
    });
}

void OVFlashXMLTUIOTrackingDataDistributor::flashXmlTuioServerDidAcceptConnectionWithSocket(
    const std::shared_ptr<OVIPStreamSocket>& socket) {
    auto receiver = OVFlashXMLTUIOTrackingDataReceiver::create(socket);
    if (!receiver) {
        if (socket) socket->close();
        return;
    }
    // Sets the owner, stores it, then tells the delegate; a client whose id
    // is there already is turned away.
    if (!addReceiverIfAbsent(receiver)) receiver->closeConnection();
}

void OVFlashXMLTUIOTrackingDataDistributor::setSourceName(const std::string& name) {
    OVTUIOTrackingDataDistributor::setSourceName(name);
    std::scoped_lock writing(_writerGuard);
    _writers.clear();   // the next frame of each source makes one with the new name
}

void OVFlashXMLTUIOTrackingDataDistributor::distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches,
                                                                                const OVBlobArray& movedTouches,
                                                                                std::uint32_t frameNumber,
                                                                                const OVTUIOFrameSource& source) {
    std::string address;
    std::uint16_t port = 0;
    {
        std::scoped_lock guard(_addressGuard);
        address = _localAddr;
        port = _port;
    }
    // Built once per frame, with its terminating zero byte, for every client;
    // a client that missed frames builds its own from the same values.
    std::scoped_lock writing(_writerGuard);
    const double timeStamp = platform::now();
    SourceWriter* entry = nullptr;
    for (SourceWriter& each : _writers)
        if (each.source == source.number) entry = &each;
    if (!entry) {
        entry = &_writers.emplace_back(SourceWriter{source.number, source.name, nullptr});
    } else if (entry->name != source.name) {
        entry->name = source.name;
        entry->writer.reset();
    }
    // Made at the source's first frame (or when the output's name changed).
    if (!entry->writer) entry->writer = std::make_unique<OVFlashXMLTUIOFrameWriter>(entry->name);
    entry->writer->writeFrame(livingTouches, movedTouches, address, port, frameNumber, timeStamp);
    const std::string_view text = entry->writer->textWithTerminator();
    const std::any data(OVStreamClientFrame{{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                            &livingTouches, &movedTouches, frameNumber, timeStamp, false,
                                            source.number});
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) { receiver->consumeTrackingData(data); });
}
