/*
 * Sends each tracking frame as length-prefixed TUIO bundles to accepted clients and outgoing
 * targets alike. Both kinds sit in one receiver table, so a frame or a keep-alive takes one path:
 * find the profiles in use, write and frame each once, hand the bytes to the receivers of that
 * profile. Starting creates the server before the base class begins its run; stopping sends the
 * last frame, drops the server, lets the receivers go and only then ends the run.
 */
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

// Hands out a shared reference, so a caller can go on using the server after the guard is
// released, even if dropServer() runs meanwhile.
OVFlashXMLTUIOServerRef OVTUIOTCPTrackingDataDistributor::server() const {
    std::scoped_lock guard(_serverGuard);
    return _server;
}

// Takes the pointer out under the guard and invalidates the server after releasing it, since no
// other lock may be taken under this leaf lock. A second call finds null and does nothing.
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
    // The center may already hold this lock around a stop, which takes it again, so it has to be a
    // recursive one.
    std::scoped_lock lock(this->lock());
    OVTUIOTCPStartConfiguration configuration;
    // The cast gives null for an empty object or one of another type; the defaults then stand:
    // port 0, listening.
    if (auto* given = std::any_cast<OVTUIOTCPStartConfiguration>(&object)) configuration = *given;
    // A server that is already listening is kept with its port and profile; a new configuration
    // changes neither.
    if (!server() && configuration.listen) {
        auto server = OVFlashXMLTUIOServer::create(configuration.port, std::nullopt, nullptr);
        if (!server) {
            OVSetError(error, OVError::make(kOVErrorDomain, OVErrorCouldNotCreateTUIOTCPServer,
                                            OVLocalizedFormat("OVTUIOTCPServerListenError",
                                                              "The TUIO/TCP server cannot listen on port %1.",
                                                              {std::to_string(configuration.port)})));
            return false;
        }
        // The delegate and the profile are set before the server is published. A connection
        // accepted this early waits for lock() in the accept callback, so it reads the new
        // profile.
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
    // The server goes before the clients, so that the loop below is not working against a source
    // of new ones.
    dropServer();
    for (const auto& receiver : receivers()) {
        // A target stops reconnecting, closes, and is removed; a client is disconnected.
        if (dynamic_cast<OVTUIOTCPTargetReceiver*>(receiver.get())) receiver->receiverShouldQuit();
        else disconnectStreamClient(std::static_pointer_cast<OVStreamClientReceiver>(receiver), false);
    }
    OVTUIOTrackingDataDistributor::stopDistributor();
}

void OVTUIOTCPTrackingDataDistributor::flashXmlTuioServerDidAcceptConnectionWithSocket(
    const std::shared_ptr<OVIPStreamSocket>& socket) {
    OVTUIOProfile profile;
    {
        // Held just long enough to copy the profile; creating the receiver and adding it to the
        // table happen without this lock.
        std::scoped_lock lock(this->lock());
        profile = _profile;
    }
    auto receiver = OVTUIOTCPTrackingDataReceiver::create(socket, profile);
    // Also null when the socket itself was null, hence the check before closing it.
    if (!receiver) {
        if (socket) socket->close();
        return;
    }
    // A client whose id is there already is turned away.
    if (!addReceiverIfAbsent(receiver)) receiver->closeConnection();
}

bool OVTUIOTCPTrackingDataDistributor::addTUIOTCPTarget(const OVTUIOTCPTargetReceiverRef& target) {
    // Joins the table before connecting, so a target whose id is taken never opens a connection.
    if (!target || !addReceiverIfAbsent(target)) return false;
    target->connect();
    return true;
}

// Looks the receiver up by identity in the table, so one removed in the meantime gets no retry.
void OVTUIOTCPTrackingDataDistributor::deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) {
    forEachReceiver([&](const OVTrackingDataReceiverRef& each) {
        if (each == receiver) receiver->retryHeldBack();
    });
}

void OVTUIOTCPTrackingDataDistributor::disconnectStreamClient(const OVStreamClientReceiverRef& receiver,
                                                              bool connectionDied) {
    // A receiver that belongs to another output, or to none any more, is left alone.
    if (!receiver || receiver->owningDistributor().get() != this) return;
    // Only the very client in the table; its connection is closed before the
    // delegate hears of it.
    removeReceiverIfPresent(receiver, connectionDied, [&] { receiver->closeConnection(); });
}

void OVTUIOTCPTrackingDataDistributor::distributeTUIODataWithLivingTouches(const OVBlobArray& living,
                                                                           const OVBlobArray& moved,
                                                                           std::uint32_t frameNumber,
                                                                           const OVTUIOFrameSource& source) {
    sendFrame(living, moved, frameNumber, false, source.number);
}

// The name is read back from the base class, so the writer and the frames built for held-back
// clients use the same one.
void OVTUIOTCPTrackingDataDistributor::setSourceName(const std::string& name) {
    OVTUIOTrackingDataDistributor::setSourceName(name);
    _writer.setSourceName(sourceName());
}

void OVTUIOTCPTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& living,
                                                                                const OVBlobArray& resting,
                                                                                std::uint32_t lastFrameNumber,
                                                                                const OVTUIOFrameSource& source) {
    // The resting touches take the place of the moved ones; the flag makes the writer number the
    // frame as a keep-alive.
    sendFrame(living, resting, lastFrameNumber, true, source.number);
}

// A target's own profile, or the server's for its clients.
OVTUIOProfile OVTUIOTCPTrackingDataDistributor::profileOf(const OVTrackingDataReceiver& receiver) const {
    if (auto* target = dynamic_cast<const OVTUIOTCPTargetReceiver*>(&receiver)) return target->profile();
    return _profile;
}

void OVTUIOTCPTrackingDataDistributor::sendFrame(const OVBlobArray& living, const OVBlobArray& moved,
                                                 std::uint32_t frameNumber, bool keepAlive, std::uint32_t source) {
    if (receiverCount() == 0) return;
    // One bit per profile index: receivers using indexes 0 and 2 give binary 101, so the loop
    // below writes two bundles however many receivers there are.
    unsigned profilesInUse = 0;
    forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
        profilesInUse |= 1u << OVTUIOProfileIndex(profileOf(*receiver));
    });
    // Taken once, so the receivers of every profile get the same time for this frame.
    const double timeStamp = platform::now();
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        if ((profilesInUse & (1u << OVTUIOProfileIndex(profile))) == 0) continue;
        // The callback runs under the writer's mutex, which is what lets all frames share the one
        // `_framed` buffer. It must not be used outside the callback.
        _writer.write(profile, living, moved, frameNumber, keepAlive, [&](const LWOSCData& bundle) {
            OVTUIOTCPTrackingDataReceiver::frame(bundle, _framed);
            // Carries plain pointers to `living` and `moved`, good only until this call returns; a
            // receiver that needs the touches later has to copy them.
            const std::any data(OVStreamClientFrame{_framed, &living, &moved, frameNumber, timeStamp, keepAlive, source});
            forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
                // The table is walked afresh here, so a receiver added since the first pass gets
                // this frame only if its profile was already in use.
                if (profileOf(*receiver) == profile) receiver->consumeTrackingData(data);
            });
        }, source);
    }
}
