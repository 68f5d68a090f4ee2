#include "framework/flashxml/OVFlashXMLTUIOServer.h"

#include "framework/OVLocalizedFormat.h"
#include "framework/net/OVSocketThread.h"
#include "platform/Localization.h"
#include "platform/Log.h"

namespace {
// Writing to a client that has gone must report an error, not end the process.
void prepareClassOnce() {
    static std::once_flag once;
    std::call_once(once, [] { OVSocket::ignoreBrokenPipes(); });
}
} // namespace

// With the system's reason in words when there is one ("address already in use").
OVError OVFlashXMLTUIOServer::listenError(const std::optional<std::string>& localAddress, std::uint16_t port,
                                          int systemError) {
    std::string address = localAddress ? *localAddress
                                       : platform::localizedString("OVTUIOXMLFlashServerAnyAddressName", "any address");
    std::string description =
        systemError != 0 ? OVLocalizedFormat("OVTUIOXMLFlashServerListenSocketErrorReason",
                                             "The Flash XML server could not listen on %1, port %2: %3.",
                                             {address, std::to_string(port), OVSystemErrorText(systemError)})
                         : OVLocalizedFormat("OVTUIOXMLFlashServerListenSocketErrorDescription",
                                             "The Flash XML server could not listen on %1, port %2.",
                                             {address, std::to_string(port)});
    return OVError::make(kOVErrorDomain, OVErrorCouldNotCreateTUIOXMLFlashServer, description);
}

OVFlashXMLTUIOServerRef OVFlashXMLTUIOServer::create(std::uint16_t port, const std::optional<std::string>& localAddress,
                                                     OVError* error) {
    prepareClassOnce();
    auto socket = OVIPTCPSocket::socket();
    if (!socket->listenAt(localAddress, port)) {
        // A socket that could not listen may be half opened: close it.
        const int reason = socket->lastErrorCode();
        socket->close();
        OVSetError(error, listenError(localAddress, port, reason));
        return nullptr;
    }
    OVFlashXMLTUIOServerRef server(new OVFlashXMLTUIOServer());
    socket->setDelegate(std::weak_ptr<OVSocketDelegate>(server));
    auto thread = OVStartSocketThread(socket, "xml-server");
    if (!thread) {
        platform::logf("The Flash XML server's socket thread could not be started\n");
        socket->setDelegate({});
        socket->close();
        // Said as what it is: the port was had, the thread was not.
        OVSetError(error, OVError::make(kOVErrorDomain, OVErrorCouldNotStartThread,
                                        platform::localizedString("OVThreadCouldNotStartDescription",
                                                                  "The system refused to start another thread.")));
        return nullptr;
    }
    std::scoped_lock guard(server->_guard);
    server->_socket = std::move(socket);
    server->_socketThread = std::move(thread);
    return server;
}

OVFlashXMLTUIOServer::~OVFlashXMLTUIOServer() {
    // Destruction does not close the socket (owners invalidate first), but the
    // socket must not call a server that is gone. The thread is cancelled and
    // joined by its own destructor.
    if (auto socket = this->socket()) socket->setDelegate({});
}

std::shared_ptr<OVIPTCPSocket> OVFlashXMLTUIOServer::socket() const {
    std::scoped_lock guard(_guard);
    return _socket;
}

std::string OVFlashXMLTUIOServer::sockHost() const {
    auto socket = this->socket();
    return socket ? socket->sockHostString().value_or(std::string()) : std::string();
}

std::uint16_t OVFlashXMLTUIOServer::sockPort() const {
    auto socket = this->socket();
    return socket ? socket->sockPort() : 0;
}

void OVFlashXMLTUIOServer::invalidate() {
    std::unique_ptr<platform::Thread> thread;
    std::shared_ptr<OVIPTCPSocket> socket;
    {
        std::scoped_lock guard(_guard);
        thread = std::move(_socketThread);
        socket = std::move(_socket);
    }
    if (thread) thread->cancel();
    if (socket) {
        socket->setDelegate({});
        std::scoped_lock lock(socket->lock());
        socket->close();
    }
    if (thread) thread->join();
}

void OVFlashXMLTUIOServer::socketDidAcceptConnectionWithSocket(OVIPStreamSocket* listeningSocket,
                                                               const std::shared_ptr<OVIPStreamSocket>& newSocket) {
    if (!newSocket) return;
    auto own = socket();
    auto* delegate = _acceptDelegate.load();
    if (!own || listeningSocket != own.get() || delegate == nullptr) {
        newSocket->close();  // nobody takes it
        return;
    }
    delegate->flashXmlTuioServerDidAcceptConnectionWithSocket(newSocket);
}
