// OVTUIOOSCServer.

// ---- Packet building ----------------------------------------------------------

#include "framework/osc/OVTUIOOSCServer.h"

#include "framework/net/OVSocketThread.h"
#include "framework/osc/OVTUIOOSCBundle.h"
#include "platform/Log.h"

// The packet building operations are those of OVTUIOOSCBundle.

const LWOSCAddressRef& OVTUIOOSCServer::tuioProfileAddress() { return OVTUIOOSCBundle::tuioProfileAddress(); }

const LWOSCMessageRef& OVTUIOOSCServer::tuioSourceMessage() { return OVTUIOOSCBundle::tuioSourceMessage(); }

LWOSCMessageRef OVTUIOOSCServer::tuioAliveMessageForBlobs(const OVBlobArray& blobs) {
    return OVTUIOOSCBundle::tuioAliveMessageForBlobs(blobs);
}

LWOSCMessageRef OVTUIOOSCServer::tuioFrameSequenceNumberMessageForFrameNumber(std::int32_t frameNumber) {
    return OVTUIOOSCBundle::tuioFrameSequenceNumberMessageForFrameNumber(frameNumber);
}

LWOSCBundleRef OVTUIOOSCServer::tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                         const OVBlobArray& movedBlobs) {
    return OVTUIOOSCBundle::tuioBundleForFrameNumber(frameNumber, activeBlobs, movedBlobs);
}

LWOSCBundleRef OVTUIOOSCServer::tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                         const OVBlobArray& movedBlobs, double timeStamp) {
    return OVTUIOOSCBundle::tuioBundleForFrameNumber(frameNumber, activeBlobs, movedBlobs, timeStamp);
}

// ---- The server ----------------------------------------------------------------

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
    socket->ignoreIncoming();   // it only sends: whatever arrives at its port is not read
    server->setSocket(std::move(socket));
    if (!server->startSocketThread()) {
        server->invalidate();
        return nullptr;
    }
    return server;
}

OVTUIOOSCServer::~OVTUIOOSCServer() {
    // Destruction releases the socket without closing it (owners invalidate
    // first). A socket thread still running is cancelled and joined here, by
    // the Thread's own destructor, before the OSC server part goes away.
    std::unique_ptr<platform::Thread> thread;
    {
        std::scoped_lock guard(_threadGuard);
        thread = std::move(_socketThread);
    }
}

bool OVTUIOOSCServer::startSocketThread() {
    // The thread holds the socket, not the server: the socket outlives
    // invalidate() until the thread ends, and the server is never destroyed
    // on the thread it must join.
    auto thread = OVStartSocketThread(socket(), "osc-socket");
    if (!thread) {
        platform::logf("The OSC socket thread could not be started\n");
        return false;
    }
    std::scoped_lock guard(_threadGuard);
    _socketThread = std::move(thread);
    return true;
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
