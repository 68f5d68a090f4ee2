/*
 * Sends encoded OSC packets through one UDP socket and hands datagrams that arrive on it to a
 * delegate. Sending and receiving first copy the socket pointer under `_socketGuard`, release the
 * guard, and then work on that reference under the socket's own lock. The socket can therefore be
 * replaced or taken by another thread while a send is using it.
 */
#include "framework/osc/OVOSCServer.h"

#include <algorithm>
#include <utility>

OVOSCServerRef OVOSCServer::create(std::uint16_t port, const std::optional<std::string>& localAddress, OVError*) {
    OVOSCServerRef server(new OVOSCServer());
    // Runs only once the shared_ptr exists, because setSocket() calls shared_from_this(), which
    // throws for an object that no shared_ptr owns.
    if (!server->initWithPort(port, localAddress)) return nullptr;
    return server;
}

bool OVOSCServer::initWithPort(std::uint16_t port, const std::optional<std::string>& localAddress) {
    auto socket = OVIPUDPSocket::socket();
    if (localAddress && !socket->listenAt(localAddress, port)) {
        socket->close();
        return false;
    }
    setSocket(std::move(socket));
    return true;
}

OVOSCServer::~OVOSCServer() {
    // Destruction does not close the socket (owners invalidate first), but the
    // socket must not keep calling a server that is gone.
    if (auto socket = takeSocket()) socket->setDelegate({});
}

void OVOSCServer::setDelegateOps(const void* identity, OVOSCServerDispatchDelegate* dispatch) {
    // Both pointers change under one lock, so a reader does not see half an update. The second
    // stays null when the delegate does not implement the operation.
    std::scoped_lock guard(_socketGuard);
    _delegate = identity;
    _dispatchDelegate = dispatch;
}

const void* OVOSCServer::delegate() const {
    std::scoped_lock guard(_socketGuard);
    return _delegate;
}

std::shared_ptr<OVIPUDPSocket> OVOSCServer::socket() const {
    std::scoped_lock guard(_socketGuard);
    return _socket;
}

void OVOSCServer::setSocket(std::shared_ptr<OVIPUDPSocket> socket) {
    if (socket) socket->setDelegate(std::weak_ptr<OVSocketDelegate>(shared_from_this()));
    std::shared_ptr<OVIPUDPSocket> old;
    {
        std::scoped_lock guard(_socketGuard);
        old = std::exchange(_socket, std::move(socket));
    }
    // Detached after the guard is released, since the guard is a leaf lock and must not be held
    // during calls into a socket.
    if (old) old->setDelegate({});
}

std::shared_ptr<OVIPUDPSocket> OVOSCServer::takeSocket() {
    std::scoped_lock guard(_socketGuard);
    // The exchange gives the socket to one caller; a second call gets null.
    return std::exchange(_socket, nullptr);
}

int OVOSCServer::sendOSCPacket(const LWOSCPacket& packet, const OVEndpoint& sockAddr) {
    return sendEncodedPacket(packet.packetizedData(), sockAddr);
}

int OVOSCServer::sendEncodedPacket(const std::vector<std::uint8_t>& bytes, const OVEndpoint& sockAddr) {
    if (bytes.empty()) return 0;
    auto socket = this->socket();
    if (!socket) return 0;
    // A send that raced with invalidate() reaches a closed socket, which has
    // no native handle and sends nothing.
    std::scoped_lock lock(socket->lock());
    return socket->sendData(bytes, &sockAddr);
}

void OVOSCServer::sendEncodedPacketToEach(const std::vector<std::uint8_t>& bytes,
                                          std::span<const OVEndpoint* const> endpoints, std::span<int> errors) {
    // Cleared before the early returns, so a call that sends nothing reports 0 for each endpoint
    // instead of the caller's old values.
    std::fill(errors.begin(), errors.end(), 0);
    if (bytes.empty()) return;
    auto socket = this->socket();
    if (!socket) return;
    std::scoped_lock lock(socket->lock());
    socket->sendToEach(bytes.data(), bytes.size(), endpoints, errors);
}

void OVOSCServer::socketDataIsAvailableWithLength(OVSocket* socket, unsigned) {
    auto own = this->socket();
    // An event from a socket that this server has since replaced or given up is ignored.
    if (!own || socket != own.get()) return;
    OVEndpoint from;
    std::optional<std::vector<std::uint8_t>> datagram;
    {
        std::scoped_lock lock(own->lock());
        datagram = own->receiveDataFromEndpoint(&from);
    }
    OVOSCServerDispatchDelegate* dispatch = nullptr;
    {
        std::scoped_lock guard(_socketGuard);
        dispatch = _dispatchDelegate;
    }
    // The datagram has been read from the socket even if no delegate is set. The call is made with
    // neither lock held here, so the delegate may send or change the delegate from inside it.
    if (datagram && dispatch != nullptr) dispatch->oscServerDidReceiveOSCPacket(this, *datagram, from);
}
