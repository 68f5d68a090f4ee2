#include "framework/websocket/OVWebSocketTUIOTrackingDataDistributor.h"

#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"

namespace {

OVError listenError(const std::string& message) {
    return OVError::make(kOVErrorDomain, OVErrorCouldNotCreateTUIOWebSocketServer, message);
}

} // namespace

OVWebSocketTUIOTrackingDataDistributor::OVWebSocketTUIOTrackingDataDistributor(
    platform::WebSocketServer::Options options)
    : _server(std::move(options)) {
    // OSC's "immediate" time tag by default, never the clock: browser clients
    // (osc-js, under npm tuio-client) hold a bundle whose tag lies ahead of
    // their own clock until then, so a browser whose clock runs behind ours
    // (or that reads the tag's fraction coarsely, as osc-js 2.4 does) would
    // get frames late and out of order.
    _writer.setImmediateTimeTags(true);
    _server.setCallbacks([this](std::uint64_t id, const std::string& peer) { clientConnected(id, peer); },
                         [this](std::uint64_t id, bool died) { clientDisconnected(id, died); },
                         [this](std::uint64_t id) { deliverHeldBack(id); });
}

OVWebSocketTUIOTrackingDataDistributor::~OVWebSocketTUIOTrackingDataDistributor() {
    // Stopping closes every client while this object can still hear it.
    stopDistributorAndWait();
}

bool OVWebSocketTUIOTrackingDataDistributor::startDistributorWithObject(const std::any& object, OVError* error) {
    std::scoped_lock lock(this->lock());
    if (!_server.isListening()) {
        std::uint16_t port = _nextPort;
        if (auto* configuration = std::any_cast<OVWebSocketTUIOStartConfiguration>(&object)) port = configuration->port;
        std::string message;
        if (!_server.listen(port, &message)) {
            OVSetError(error, listenError(message));
            return false;
        }
    }
    return OVTUIOTrackingDataDistributor::startDistributorWithObject(object, error);
}

void OVWebSocketTUIOTrackingDataDistributor::stopDistributor() {
    std::scoped_lock lock(this->lock());
    // The last frame reaches every client before they are closed: from
    // another thread it is posted to the main thread ahead of the stop, on
    // the main thread it is sent at once.
    endRunWithLastFrame();
    _server.stop();  // each client's disconnection removes its receiver
    OVTUIOTrackingDataDistributor::stopDistributor();
}

bool OVWebSocketTUIOTrackingDataDistributor::changeServerPortTo(std::uint16_t port, OVError* error) {
    std::scoped_lock lock(this->lock());
    if (!_server.isListening()) {
        _nextPort = port;
        return true;
    }
    std::string message;
    if (!_server.moveTo(port, &message)) {
        OVSetError(error, listenError(message));
        return false;
    }
    return true;
}

void OVWebSocketTUIOTrackingDataDistributor::distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches,
                                                                                 const OVBlobArray& movedTouches,
                                                                                 std::uint32_t frameNumber,
                                                                                 const OVTUIOFrameSource& source) {
    sendFrame(livingTouches, movedTouches, frameNumber, false, source.number);
}

void OVWebSocketTUIOTrackingDataDistributor::distributeTUIOKeepAliveWithLivingTouches(
    const OVBlobArray& livingTouches, const OVBlobArray& restingTouches, std::uint32_t lastFrameNumber,
    const OVTUIOFrameSource& source) {
    sendFrame(livingTouches, restingTouches, lastFrameNumber, true, source.number);
}

bool OVWebSocketTUIOTrackingDataDistributor::clientJoinedSinceLastFrameOf(std::uint32_t source) {
    const std::uint64_t joined = _clientsJoined.load();
    std::scoped_lock guard(_joinSeenGuard);
    for (auto& [number, seen] : _joinSeen) {
        if (number != source) continue;
        return std::exchange(seen, joined) != joined;
    }
    // A source's first frame: a client there now knows none of its touches.
    _joinSeen.emplace_back(source, joined);
    return true;
}

OVWebSocketTUIOTrackingDataDistributor::SourcePolicy&
OVWebSocketTUIOTrackingDataDistributor::Client::policyFor(std::uint32_t source) {
    for (SourcePolicy& entry : sources)
        if (entry.source == source) return entry;
    return sources.emplace_back(SourcePolicy{source, OVSlowClientPolicy(stalledSeconds)});
}

void OVWebSocketTUIOTrackingDataDistributor::sendFrame(const OVBlobArray& livingTouches,
                                                       const OVBlobArray& movedTouches, std::uint32_t frameNumber,
                                                       bool keepAlive, std::uint32_t source) {
    if (_server.clientCount() == 0) return;  // nobody to build it for
    // A client that joined since the source's last frame knows no position
    // yet: the motion filter would leave out every touch held still (its
    // place was reported before the client came), so this frame reports them all.
    const OVBlobArray& reported = clientJoinedSinceLastFrameOf(source) ? livingTouches : movedTouches;
    auto frame = std::make_shared<PostedFrame>();
    // A client that joins after this read gets its first frame with the next one.
    const unsigned profiles = _profilesInUse.load();
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        if ((profiles & (1u << OVTUIOProfileIndex(profile))) == 0) continue;
        _writer.write(profile, livingTouches, reported, frameNumber, keepAlive, [&](const LWOSCData& bytes) {
            frame->bytes[OVTUIOProfileIndex(profile)].assign(bytes.begin(), bytes.end());
        }, source);
    }
    frame->source = source;
    frame->living = livingTouches;
    frame->moved = reported;
    frame->frameNumber = frameNumber;
    frame->keepAlive = keepAlive;
    // The server's sockets live on the main thread, and so does the choice
    // between the shared bytes and a frame built for one client. A stop on the
    // main thread sends its last frame here at once, before it closes the
    // clients; frames posted before it then find no client left.
    if (platform::isMainThread()) {
        deliverOnMainThread(*frame);
        return;
    }
    std::weak_ptr<OVTrackingDataDistributor> weak = weak_from_this();
    platform::runOnMainThread([weak, frame] {
        if (auto self = std::static_pointer_cast<OVWebSocketTUIOTrackingDataDistributor>(weak.lock())) {
            self->deliverOnMainThread(*frame);
        }
    });
}

// Main thread.
void OVWebSocketTUIOTrackingDataDistributor::deliverOnMainThread(const PostedFrame& frame) {
    const OVSlowClientPolicy::Frame offered{frame.living, frame.moved, frame.frameNumber, platform::now(), frame.keepAlive};
    for (std::uint64_t id : _server.clientIDs()) {
        auto it = _clients.find(id);
        if (it == _clients.end()) continue;
        Client& client = it->second;
        // Written before this client's profile was in use: its first frame is the next.
        if (frame.bytes[OVTUIOProfileIndex(client.profile)].empty()) continue;
        SourcePolicy& entry = client.policyFor(frame.source);
        act(id, client, entry, entry.policy.offer(offered, _server.canTakeFrame(id), platform::monotonicSeconds()),
            &frame);
    }
}

void OVWebSocketTUIOTrackingDataDistributor::setSourceName(const std::string& name) {
    OVTUIOTrackingDataDistributor::setSourceName(name);
    const std::string wire = sourceName();
    _writer.setSourceName(wire);
    _catchUpSourceName = wire;   // the catch-up writers follow it at their next frame
}

// Main thread: the server's ready call for a client it refused.
void OVWebSocketTUIOTrackingDataDistributor::deliverHeldBack(std::uint64_t clientID) {
    auto it = _clients.find(clientID);
    if (it == _clients.end()) return;
    Client& client = it->second;
    // Each source it holds back, in a frame of that source. A drop ends the
    // walk: the client is going.
    for (std::size_t i = 0; i < client.sources.size(); ++i) {
        SourcePolicy& entry = client.sources[i];
        if (!entry.policy.isHoldingBack()) continue;
        const auto decision = entry.policy.retry(_server.canTakeFrame(clientID), platform::monotonicSeconds());
        act(clientID, client, entry, decision, nullptr);
        if (decision == OVSlowClientPolicy::Decision::Drop) return;
    }
}

// Main thread. A client that waits hears again through the server's ready
// call, which canTakeFrame() arranged when it said no.
void OVWebSocketTUIOTrackingDataDistributor::act(std::uint64_t clientID, Client& client, SourcePolicy& entry,
                                                 OVSlowClientPolicy::Decision decision, const PostedFrame* shared) {
    using Decision = OVSlowClientPolicy::Decision;
    const std::size_t index = OVTUIOProfileIndex(client.profile);
    switch (decision) {
    case Decision::SendShared:
        _server.sendTo(clientID, shared->bytes[index].data(), shared->bytes[index].size());
        break;
    case Decision::SendBuilt: {
        const OVSlowClientPolicy::BuiltFrame built = entry.policy.builtFrame();
        OVTUIOFrameWriter& writer = _catchUpWriters.writerFor(
            client.profile, entry.source, _catchUpSourceName ? *_catchUpSourceName : OVTUIOConstantsSourceName());
        const std::uint32_t number = built.redundant ? writer.keepAliveFrameNumber(built.frameNumber) : built.frameNumber;
        const LWOSCData& bytes = writer.writeFrameWithTimeTag(built.living, built.moved, number, _writer.timeTagNow());
        _server.sendTo(clientID, bytes.data(), bytes.size());
        break;
    }
    case Decision::Wait:
        break;
    case Decision::Drop:
        _server.disconnectClient(clientID);
        break;
    }
}

// Main thread.
void OVWebSocketTUIOTrackingDataDistributor::noteProfilesInUse() {
    unsigned profiles = 0;
    for (const auto& [id, client] : _clients) profiles |= 1u << OVTUIOProfileIndex(client.profile);
    _profilesInUse = profiles;
}

void OVWebSocketTUIOTrackingDataDistributor::clientConnected(std::uint64_t clientID, const std::string& peer) {
    const std::string path = _server.clientPath(clientID);
    const auto named = path.size() > 1 ? OVTUIOProfileNamed(std::string_view(path).substr(1)) : std::nullopt;
    _clients.try_emplace(clientID, Client{named.value_or(OVTUIOProfile::cursor2D), _server.options().deadClientSeconds, {}});
    noteProfilesInUse();
    _clientsJoined.fetch_add(1);
    addReceiver(OVWebSocketTUIOTrackingDataReceiver::create(clientID, peer));
}

OVWebSocketTUIOTrackingDataReceiverRef OVWebSocketTUIOTrackingDataDistributor::receiverForClient(
    std::uint64_t clientID) const {
    for (const auto& receiver : receivers()) {
        auto client = std::static_pointer_cast<OVWebSocketTUIOTrackingDataReceiver>(receiver);
        if (client->clientID() == clientID) return client;
    }
    return nullptr;
}

void OVWebSocketTUIOTrackingDataDistributor::clientDisconnected(std::uint64_t clientID, bool died) {
    _clients.erase(clientID);
    noteProfilesInUse();
    auto receiver = receiverForClient(clientID);
    if (!receiver) return;
    receiver->markDisconnected();
    removeReceiver(receiver->receiverID(), died);
}
