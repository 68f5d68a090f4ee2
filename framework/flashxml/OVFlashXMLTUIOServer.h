#pragma once
// The Flash XML socket server: a listening TCP socket, kept scheduled with the
// socket event source by a thread of its own, that hands every accepted
// connection to its delegate.
//
// Threading: create() and invalidate() from any thread (the distributor's
// start, stop and port change, normally the main thread). Accepted
// connections are reported on the main thread. invalidate() cancels the
// socket thread, closes the listening socket under the socket object's lock
// and joins the thread (which notices the cancellation at once).

#include "framework/OVError.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPTCPSocket.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

class OVFlashXMLTUIOServer;
using OVFlashXMLTUIOServerRef = std::shared_ptr<OVFlashXMLTUIOServer>;

// The error code of a server that cannot listen (domain kOVErrorDomain).
inline constexpr int OVErrorCouldNotCreateTUIOXMLFlashServer = 1053;

// Optional delegate operation: a client connected (main thread). The delegate
// takes the connected socket; a socket nobody takes is closed.
struct OVFlashXMLTUIOServerAcceptDelegate {
    virtual ~OVFlashXMLTUIOServerAcceptDelegate() = default;
    virtual void flashXmlTuioServerDidAcceptConnectionWithSocket(const std::shared_ptr<OVIPStreamSocket>& socket) = 0;
};

class OVFlashXMLTUIOServer : public OVSocketDidAcceptConnectionDelegate {
public:
    // Listens on `port` at
    // `localAddress` (any address when absent). On failure no server is made,
    // the half-opened socket is closed and `error` gets the record with code
    // OVErrorCouldNotCreateTUIOXMLFlashServer.
    static OVFlashXMLTUIOServerRef create(std::uint16_t port, const std::optional<std::string>& localAddress,
                                          OVError* error = nullptr);
    // The record of a server that cannot listen on `localAddress` (any address
    // when absent) and `port`.
    static OVError listenError(const std::optional<std::string>& localAddress, std::uint16_t port,
                               int systemError = 0);
    ~OVFlashXMLTUIOServer() override;
    OVFlashXMLTUIOServer(const OVFlashXMLTUIOServer&) = delete;
    OVFlashXMLTUIOServer& operator=(const OVFlashXMLTUIOServer&) = delete;

    // Any object, not owned; null clears it.
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        OVFlashXMLTUIOServerAcceptDelegate* accept = nullptr;
        if constexpr (std::is_polymorphic_v<Delegate>) accept = dynamic_cast<OVFlashXMLTUIOServerAcceptDelegate*>(delegate);
        _acceptDelegate.store(accept);
    }

    // The listening socket's local address text and port ("" and 0 after
    // invalidate).
    std::string sockHost() const;
    std::uint16_t sockPort() const;

    // Cancels and joins the socket thread, closes and drops the socket.
    void invalidate();

    // Socket delegate (main thread).
    void socketDidAcceptConnectionWithSocket(OVIPStreamSocket* listeningSocket,
                                             const std::shared_ptr<OVIPStreamSocket>& newSocket) override;

private:
    OVFlashXMLTUIOServer() = default;
    std::shared_ptr<OVIPTCPSocket> socket() const;

    std::atomic<OVFlashXMLTUIOServerAcceptDelegate*> _acceptDelegate{nullptr};
    mutable std::mutex _guard;  // leaf lock: guards the two pointers below
    std::shared_ptr<OVIPTCPSocket> _socket;
    std::unique_ptr<platform::Thread> _socketThread;
};
