#pragma once
// The OSC/TUIO server: an OSC server with its own opened (unbound) UDP
// socket, kept scheduled with the socket event source by a thread of its own.
// The packet building operations named on it forward to OVTUIOOSCBundle.
//
// Threading of the server: create() and invalidate() from any thread (the
// distributor's start and stop). sendOSCPacket() from the distribution thread.
// The socket's events arrive on the main thread. The socket thread only keeps
// the socket scheduled; invalidate() cancels it, closes the socket under the
// socket object's lock, and joins the thread (which notices the cancellation
// at once).

#include "LWOSC/LWOSCAddress.h"
#include "LWOSC/LWOSCBundle.h"
#include "LWOSC/LWOSCMessage.h"
#include "framework/blob/OVBlob.h"
#include "framework/osc/OVOSCServer.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class OVTUIOOSCServer;
using OVTUIOOSCServerRef = std::shared_ptr<OVTUIOOSCServer>;

// Optional delegate operation: a send or receive failed on the socket. `error`
// is always null. Called on the thread where the failure was noticed: the
// distribution thread (with the socket's lock held) for a send, the main
// thread for the socket's event handling.
struct OVTUIOOSCServerNetworkErrorDelegate {
    virtual ~OVTUIOOSCServerNetworkErrorDelegate() = default;
    virtual void tuioOscServerNetworkErrorDidOccur(OVTUIOOSCServer* server, const OVError* error) = 0;
};

class OVTUIOOSCServer : public OVOSCServer, public OVSocketHadReadWriteErrorDelegate {
public:
    // ---- Packet building: see OVTUIOOSCBundle --------------------------------
    static const LWOSCAddressRef& tuioProfileAddress();
    static const LWOSCMessageRef& tuioSourceMessage();
    static LWOSCMessageRef tuioAliveMessageForBlobs(const OVBlobArray& blobs);
    static LWOSCMessageRef tuioFrameSequenceNumberMessageForFrameNumber(std::int32_t frameNumber);
    static LWOSCBundleRef tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                   const OVBlobArray& movedBlobs);
    static LWOSCBundleRef tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                   const OVBlobArray& movedBlobs, double timeStamp);

    // ---- The server --------------------------------------------------------
    // `port` and `localAddress` are not
    // used: the socket is opened but not bound, so datagrams leave from a port
    // the system picks. No server when the socket cannot be opened; `error`
    // is never filled.
    static OVTUIOOSCServerRef create(std::uint16_t port = 0, const std::optional<std::string>& localAddress = std::nullopt,
                                     OVError* error = nullptr);
    ~OVTUIOOSCServer() override;

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        OVOSCServer::setDelegate(delegate);
        OVTUIOOSCServerNetworkErrorDelegate* networkError = nullptr;
        if constexpr (std::is_polymorphic_v<Delegate>)
            networkError = dynamic_cast<OVTUIOOSCServerNetworkErrorDelegate*>(delegate);
        _networkErrorDelegate.store(networkError);
    }

    // Cancels and joins the socket thread, closes and drops the socket. The
    // server sends and receives nothing afterwards; there is no way back.
    void invalidate();
    bool isValid() const { return socket() != nullptr; }

    // Socket delegate: the failure is passed on with a null error; nothing is
    // retried here (the datagram stays queued in the socket).
    void socketHadReadWriteError(OVIPDatagramSocket* socket) override;

private:
    OVTUIOOSCServer() = default;
    bool startSocketThread();  // false when the system refused the thread

    std::atomic<OVTUIOOSCServerNetworkErrorDelegate*> _networkErrorDelegate{nullptr};
    std::mutex _threadGuard;  // leaf lock: guards the `_socketThread` pointer
    std::unique_ptr<platform::Thread> _socketThread;
};
