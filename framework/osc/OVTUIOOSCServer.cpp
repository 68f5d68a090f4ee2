#include "framework/osc/OVTUIOOSCServer.h"

#include "framework/osc/OVSocketThread.h"

// ---- server instance ----

OVTUIOOSCServerRef OVTUIOOSCServer::create(std::uint16_t, const std::optional<std::string>&, OVError*) {
    OVTUIOOSCServerRef server(new OVTUIOOSCServer());
    // The OSC server part makes an unbound, unopened socket; it is replaced by
    // an opened one right away.
    if (!server->initWithPort(0, std::nullopt)) return nullptr;
    auto socket = OVIPUDPSocket::socket();
    if (!socket->open()) {
        server->takeSocket();
        return nullptr;
    }
    server->setSocket(std::move(socket));
    server->startSocketThread();
    return server;
}

OVTUIOOSCServer::~OVTUIOOSCServer() {
    // Destruction releases the socket without closing it (owners invalidate
    // first); the thread is cancelled and joined by its own destructor.
    std::unique_ptr<platform::Thread> thread;
    {
        std::scoped_lock guard(_threadGuard);
        thread = std::move(_socketThread);
    }
}

void OVTUIOOSCServer::startSocketThread() {
    // The thread holds the socket, not the server: the socket outlives
    // invalidate() until the thread ends, and the server is never destroyed
    // on the thread it must join.
    auto thread = OVStartSocketThread(socket(), "OSC socket");
    std::scoped_lock guard(_threadGuard);
    _socketThread = std::move(thread);
}

void OVTUIOOSCServer::invalidate() {
    std::unique_ptr<platform::Thread> thread;
    {
        std::scoped_lock guard(_threadGuard);
        thread = std::move(_socketThread);
    }
    if (thread) thread->cancel();
    if (auto socket = takeSocket()) {
        socket->setDelegate({});
        std::scoped_lock lock(socket->lock());
        socket->close();
    }
    if (thread) thread->join();
}

void OVTUIOOSCServer::socketHadReadWriteError(OVIPDatagramSocket*) {
    if (auto* delegate = _networkErrorDelegate.load()) delegate->tuioOscServerNetworkErrorDidOccur(this, nullptr);
}
