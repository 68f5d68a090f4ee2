#include "framework/flashxml/OVFlashXMLTUIOTrackingDataReceiver.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/OVLocalizedFormat.h"
#include "framework/net/OVSocketThread.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"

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
}

std::shared_ptr<OVIPStreamSocket> OVFlashXMLTUIOTrackingDataReceiver::socket() const {
    std::scoped_lock guard(_socketGuard);
    return _socket;
}

void OVFlashXMLTUIOTrackingDataReceiver::consumeTrackingData(const std::any& data) {
    std::scoped_lock guard(_socketGuard);
    if (!_socket) return;
    if (auto* frame = std::any_cast<OVFlashXMLTUIOEncodedFrame>(&data)) {
        _socket->write(frame->bytesWithTerminator.data(), frame->bytesWithTerminator.size());
    } else if (auto* text = std::any_cast<std::string>(&data)) {
        _socket->writeString(*text);
    }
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
