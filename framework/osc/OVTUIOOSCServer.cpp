// OVTUIOOSCServer.

// ---- Packet building ----------------------------------------------------------

#include "framework/osc/OVTUIOOSCServer.h"

#include "framework/osc/OVBlobTUIOOSC.h"
#include "framework/osc/OVSocketThread.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"
#include "platform/Log.h"

const LWOSCAddressRef& OVTUIOOSCServer::tuioProfileAddress() {
    static const LWOSCAddressRef address = LWOSCAddress::addressWithString(kOVTUIOProfileAddressString);
    return address;
}

const LWOSCMessageRef& OVTUIOOSCServer::tuioSourceMessage() {
    static const LWOSCMessageRef message = [] {
        auto made = LWOSCMessage::messageWithLWOSCAddress(tuioProfileAddress());
        const std::string& name = OVTUIOConstantsSourceName();
        if (!name.empty()) {
            made->attachArgument(LWOSCArgument::argumentWithString(kOVTUIOSourceArgumentName));
            made->attachArgument(LWOSCArgument::argumentWithString(std::string_view(name)));
        }
        return made;
    }();
    return message;
}

LWOSCMessageRef OVTUIOOSCServer::tuioAliveMessageForBlobs(const OVBlobArray& blobs) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(tuioProfileAddress());
    message->reserveArguments(1 + blobs.size());
    message->attachStringValue(kOVTUIOAliveArgumentName);
    // The value of each blob's tuioAliveArgument, attached as a value.
    for (const OVBlobRef& blob : blobs) message->attachIntValue(blob->label()->intLabel());
    return message;
}

LWOSCMessageRef OVTUIOOSCServer::tuioFrameSequenceNumberMessageForFrameNumber(std::int32_t frameNumber) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(tuioProfileAddress());
    message->reserveArguments(2);
    message->attachStringValue(kOVTUIOFrameSequenceNumberArgumentName);
    message->attachIntValue(frameNumber);
    return message;
}

LWOSCBundleRef OVTUIOOSCServer::tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                         const OVBlobArray& movedBlobs) {
    return tuioBundleForFrameNumber(frameNumber, activeBlobs, movedBlobs, platform::now());
}

LWOSCBundleRef OVTUIOOSCServer::tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                         const OVBlobArray& movedBlobs, double timeStamp) {
    auto bundle = LWOSCBundle::bundleWithTimestamp(timeStamp);
    bundle->reservePackets(3 + movedBlobs.size());
    bundle->attachPacket(tuioSourceMessage());
    for (const OVBlobRef& blob : movedBlobs) bundle->attachPacket(OVBlobTUIOOSC::tuioSetMessageForCurrentState(*blob));
    bundle->attachPacket(tuioAliveMessageForBlobs(activeBlobs));
    bundle->attachPacket(tuioFrameSequenceNumberMessageForFrameNumber(frameNumber));
    return bundle;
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
