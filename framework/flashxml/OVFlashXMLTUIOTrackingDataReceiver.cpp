#include "framework/flashxml/OVFlashXMLTUIOTrackingDataReceiver.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/OVLocalizedFormat.h"
#include "framework/net/OVSocketThread.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"


namespace {

OVReceiverInfo clientInfo(const std::string& receiverID, const std::string& peer) {
    std::string version = platform::infoValue("CFBundleShortVersionString");
    if (version.empty()) version = platform::localizedString("unknown", "unknown");
    return OVReceiverInfo{
        {kOrvaneTrackingReceiverInfoName, receiverID},
        {kOrvaneTrackingReceiverInfoHumanReadableName,
         OVLocalizedFormat("OVTUIOXMLFlashClientName", "Flash XML client %1", {peer})},
        {kOrvaneTrackingReceiverInfoVersion, version},
        {kOrvaneTrackingReceiverInfoIcon, platform::Image::named("flash-image")},
    };
}

// True while clients are being refused for want of a thread: the log says so
// once per run of refusals, not once per client.
std::atomic<bool> g_refusingClients{false};

void refuseClientWithoutThread(OVIPStreamSocket& socket, const std::string& peer) {
    socket.setDelegate({});
    socket.close();
    if (!g_refusingClients.exchange(true)) {
        platform::logf("Flash XML client %s closed: the system refused a thread for it; further clients are "
                       "closed until a thread can be started again\n",
                       peer.c_str());
    }
}

void noteClientThreadStarted() {
    if (g_refusingClients.exchange(false)) platform::logf("Flash XML clients are served again\n");
}

} // namespace

std::string OVFlashXMLTUIOTrackingDataReceiver::receiverIDForPeer(const std::string& peerNameString) {
    return peerNameString + ":TUIO:FLASH:XML-SOCKET";
}

OVFlashXMLTUIOTrackingDataReceiverRef OVFlashXMLTUIOTrackingDataReceiver::create(
    const std::shared_ptr<OVIPStreamSocket>& socket) {
    if (!socket || !socket->isConnected()) return nullptr;
    auto receiver = std::make_shared<OVFlashXMLTUIOTrackingDataReceiver>();
    receiver->setConnected(true);
    std::string peer = socket->peerNameString().value_or(std::string());
    receiver->setReceiverID(receiverIDForPeer(peer));
    receiver->setInfoDictionary(clientInfo(receiver->receiverID(), peer));
    socket->setDelegate(std::weak_ptr<OVSocketDelegate>(receiver));
    if (auto* tcp = dynamic_cast<OVIPTCPSocket*>(socket.get())) tcp->setTCPNoDelay(true);
    // The kernel keeps at most this much unsent (beyond what is in flight),
    // and reports the socket writable only below it.
    receiver->_backlog.configure(socket->nativeSocketHandle());
    auto thread = OVStartSocketThread(socket, "xml-client");
    if (!thread) {
        // A task limit below the file limit: this client cannot be served, the
        // others and both outputs go on.
        refuseClientWithoutThread(*socket, peer);
        return nullptr;
    }
    noteClientThreadStarted();
    std::scoped_lock guard(receiver->_socketGuard);
    receiver->_socket = socket;
    receiver->_socketThread = std::move(thread);
    return receiver;
}

OVFlashXMLTUIOTrackingDataReceiver::~OVFlashXMLTUIOTrackingDataReceiver() {
    // Destruction drops the socket without closing it, but the socket must not
    // call a receiver that is gone; the threads are cancelled and joined by
    // their destructors.
    if (auto socket = this->socket()) socket->setDelegate({});
    // The retry timer belongs to the main thread; its callback holds only a
    // weak reference, so it does nothing once this receiver is gone.
    if (_retryTimer) platform::runOnMainThread([timer = std::move(_retryTimer)] { timer->stop(); });
}

std::shared_ptr<OVIPStreamSocket> OVFlashXMLTUIOTrackingDataReceiver::socket() const {
    std::scoped_lock guard(_socketGuard);
    return _socket;
}

void OVFlashXMLTUIOTrackingDataReceiver::consumeTrackingData(const std::any& data) {
    if (auto* frame = std::any_cast<OVFlashXMLTUIOFrame>(&data)) {
        consumeFrame(*frame);
        return;
    }
    std::scoped_lock guard(_socketGuard);
    if (!_socket) return;
    if (auto* text = std::any_cast<std::string>(&data)) {
        _backlog.noteWritten(text->size() + 1);   // the string and its zero byte
        _socket->writeString(*text);
    }
}

void OVFlashXMLTUIOTrackingDataReceiver::consumeFrame(const OVFlashXMLTUIOFrame& frame) {
    bool stalled = false;
    {
        std::scoped_lock guard(_socketGuard);
        if (!_socket) return;
        const OVSlowClientPolicy::Frame offered{*frame.living, *frame.moved, frame.frameNumber, frame.timeStamp};
        const auto decision = _policy.offer(offered, _backlog.canTake(*_socket), platform::monotonicSeconds());
        if (decision != OVSlowClientPolicy::Decision::SendShared) {  // held back, if only for a moment
            ++_framesHeldBack;
            _heldHost.assign(frame.host);
            _heldPort = frame.port;
            _heldSourceName.assign(frame.sourceName);
        }
        stalled = actLocked(decision, &frame);
    }
    if (stalled) dropAsStalled();
}

// Under _socketGuard.
bool OVFlashXMLTUIOTrackingDataReceiver::actLocked(OVSlowClientPolicy::Decision decision,
                                                   const OVFlashXMLTUIOFrame* shared) {
    using Decision = OVSlowClientPolicy::Decision;
    switch (decision) {
    case Decision::SendShared:
        writeLocked(shared->bytesWithTerminator.data(), shared->bytesWithTerminator.size());
        return false;
    case Decision::SendBuilt: {
        const OVSlowClientPolicy::BuiltFrame built = _policy.builtFrame();
        if (!_ownWriter || _ownWriterSourceName != _heldSourceName) {
            _ownWriter = std::make_unique<OVFlashXMLTUIOFrameWriter>(_heldSourceName);
            _ownWriterSourceName = _heldSourceName;
        }
        _ownWriter->writeFrame(built.living, built.moved, _heldHost, _heldPort, built.frameNumber, built.timeStamp);
        const std::string_view bytes = _ownWriter->textWithTerminator();
        writeLocked(bytes.data(), bytes.size());
        return false;
    }
    case Decision::Wait:
        scheduleRetryLocked();
        return false;
    case Decision::Drop:
        return true;
    }
    return false;
}

// Under _socketGuard: one whole text, counted into the bound.
void OVFlashXMLTUIOTrackingDataReceiver::writeLocked(const char* bytes, std::size_t length) {
    _backlog.noteWritten(length);
    _socket->write(bytes, length);
}

// Under _socketGuard (any thread): a main-thread retry until the held-back
// frame is delivered or the connection ends.
void OVFlashXMLTUIOTrackingDataReceiver::scheduleRetryLocked() {
    if (_retryScheduled) return;
    _retryScheduled = true;
    std::weak_ptr<OVTrackingDataReceiver> weak = weak_from_this();
    platform::runOnMainThread([weak] {
        auto self = std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(weak.lock());
        if (!self) return;
        self->_retryTimer = platform::OneShotTimer::schedule(kOVSlowClientRetrySeconds, [weak](platform::OneShotTimer&) {
            auto receiver = std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(weak.lock());
            if (!receiver) return;
            // Through the distributor: only while the client is still in its table.
            auto owner = std::dynamic_pointer_cast<OVFlashXMLTUIOTrackingDataDistributor>(receiver->owningDistributor());
            if (owner) owner->deliverHeldBackFrameOf(receiver);
        });
    });
}

// Main thread, while this client is in the table.
void OVFlashXMLTUIOTrackingDataReceiver::retryHeldBack() {
    bool stalled = false;
    {
        std::scoped_lock guard(_socketGuard);
        _retryScheduled = false;
        if (!_socket || !_policy.isHoldingBack()) return;
        stalled = actLocked(_policy.retry(_backlog.canTake(*_socket), platform::monotonicSeconds()), nullptr);
    }
    if (stalled) dropAsStalled();
}

// A client that took nothing for kOVSlowClientStalledSeconds is gone, as
// a broken connection is.
void OVFlashXMLTUIOTrackingDataReceiver::dropAsStalled() {
    auto owner = std::dynamic_pointer_cast<OVFlashXMLTUIOTrackingDataDistributor>(owningDistributor());
    if (!owner) return;
    _connectionDidDie = true;
    owner->disconnectTUIOReceiver(std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(shared_from_this()), true);
}

void OVFlashXMLTUIOTrackingDataReceiver::closeConnection() {
    std::scoped_lock guard(_socketGuard);
    if (_socketThread) {
        _socketThread->cancel();
        _retiredThread = std::move(_socketThread);
    }
    if (auto socket = std::exchange(_socket, nullptr)) {
        socket->setDelegate({});
        socket->close();
    }
}

void OVFlashXMLTUIOTrackingDataReceiver::receiverShouldQuit() {
    auto self = shared_from_this();  // the distributor may drop its reference meanwhile
    closeConnection();
    if (_connectionDidDie) return;
    auto owner = std::dynamic_pointer_cast<OVFlashXMLTUIOTrackingDataDistributor>(owningDistributor());
    if (owner) owner->disconnectTUIOReceiver(std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(self), false);
}

void OVFlashXMLTUIOTrackingDataReceiver::socketDataIsAvailableWithLength(OVSocket* socket, unsigned) {
    auto own = this->socket();
    if (!own || socket != own.get()) return;
    own->readData();  // a Flash client's data gets no answer
}

void OVFlashXMLTUIOTrackingDataReceiver::socketGotDisconnected(OVIPStreamSocket* socket) {
    auto own = this->socket();
    if (!own || socket != own.get()) return;
    auto owner = std::dynamic_pointer_cast<OVFlashXMLTUIOTrackingDataDistributor>(owningDistributor());
    if (!owner) return;
    auto self = std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(shared_from_this());
    _connectionDidDie = true;
    owner->disconnectTUIOReceiver(self, true);
}
