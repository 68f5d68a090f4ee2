#pragma once
// The OSC/TUIO server: an OSC server with its own opened (unbound) UDP socket,
// kept scheduled with the socket event source by a thread of its own, and the
// class-level builders of the TUIO/OSC frame.
//
// Threading: create() and invalidate() from any thread (the distributor's
// start and stop). sendOSCPacket() from the distribution thread. The socket's
// events arrive on the main thread. The socket thread only keeps the socket
// scheduled; invalidate() cancels it, closes the socket under the socket
// object's lock, and joins the thread (which notices the cancellation at once).

#include "framework/osc/OVOSCServer.h"
#include "platform/Thread.h"

#include <atomic>
#include <memory>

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

class OVTUIOOSCServer : public OVOSCServer, public OVDatagramSocketReadWriteErrorDelegate {
public:
    // ---- server instance ----

    // initWithPort:andLocalAddress:error: — `port` and `localAddress` are not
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
    void startSocketThread();

    std::atomic<OVTUIOOSCServerNetworkErrorDelegate*> _networkErrorDelegate{nullptr};
    std::mutex _threadGuard;  // leaf lock: guards the `_socketThread` pointer
    std::unique_ptr<platform::Thread> _socketThread;
};
