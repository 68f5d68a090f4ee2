#pragma once
// The UDP endpoint for OSC: one UDP socket through which encoded OSC packets
// are sent to socket addresses, and on which datagrams that arrive are handed
// to an optional delegate.
//
// Threading: sendOSCPacket() may be called from any thread (the TUIO/OSC
// distribution thread in practice); each send runs under the UDP socket
// object's lock. Received datagrams are read on the main thread, where the
// socket's events arrive. Lock order: whoever holds a distributor's receiver
// table lock may take the socket's lock, never the other way round. The
// server's own `_socketGuard` is a leaf lock that only protects the `_socket`
// pointer itself; it is never held while another lock is taken.

#include "framework/OVError.h"
#include "framework/net/OVIPUDPSocket.h"
#include "framework/net/OVSocketDelegate.h"
#include "LWOSC/LWOSCPacket.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

class OVOSCServer;
using OVOSCServerRef = std::shared_ptr<OVOSCServer>;


// Optional delegate operation: one datagram arrived (bytes as received, not
// parsed) from the given sender. Main thread.
struct OVOSCServerDispatchDelegate {
    virtual ~OVOSCServerDispatchDelegate() = default;
    virtual void oscServerDidReceiveOSCPacket(OVOSCServer* server, const std::vector<std::uint8_t>& packet,
                                              const OVEndpoint& from) = 0;
};

class OVOSCServer : public OVSocketDataIsAvailableDelegate, public std::enable_shared_from_this<OVOSCServer> {
public:
    // Binds to `localAddress` and `port`
    // only when an address is given; without one the socket is neither opened
    // nor bound and `port` is unused. No server when binding fails. `error`
    // is never filled.
    static OVOSCServerRef create(std::uint16_t port = 4556, const std::optional<std::string>& localAddress = std::nullopt,
                                 OVError* error = nullptr);
    // create() with the device name as the local address.
    static OVOSCServerRef createWithLocalDevice(std::uint16_t port, const std::string& localDevice) {
        return create(port, localDevice);
    }
    ~OVOSCServer() override;
    OVOSCServer(const OVOSCServer&) = delete;
    OVOSCServer& operator=(const OVOSCServer&) = delete;

    // Any object, not owned; null clears it. Which optional operations it
    // implements is looked up once, here.
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        OVOSCServerDispatchDelegate* dispatch = nullptr;
        if constexpr (std::is_polymorphic_v<Delegate>) dispatch = dynamic_cast<OVOSCServerDispatchDelegate*>(delegate);
        setDelegateOps(delegate, dispatch);
    }
    const void* delegate() const;

    // Encodes `packet` (a fresh encoding every call) and sends it as one
    // datagram to `sockAddr`. An empty encoding, or a server without socket
    // (after invalidate), sends nothing. Both answer the error code of a
    // datagram the system refused outright, else 0.
    int sendOSCPacket(const LWOSCPacket& packet, const OVEndpoint& sockAddr);
    // Sends bytes that are already encoded; same rules as sendOSCPacket().
    int sendEncodedPacket(const std::vector<std::uint8_t>& bytes, const OVEndpoint& sockAddr);
    // Sends the same encoded bytes to each of `endpoints` in as few system
    // calls as the system allows (OVIPDatagramSocket::sendToEach); errors[i]
    // is what sendEncodedPacket() would answer for endpoints[i].
    void sendEncodedPacketToEach(const std::vector<std::uint8_t>& bytes, std::span<const OVEndpoint* const> endpoints,
                                 std::span<int> errors);

    // The UDP socket, or null after shutdown.
    std::shared_ptr<OVIPUDPSocket> socket() const;

    // Socket delegate (main thread).
    void socketDataIsAvailableWithLength(OVSocket* socket, unsigned dataLength) override;

protected:
    OVOSCServer() = default;
    bool initWithPort(std::uint16_t port, const std::optional<std::string>& localAddress);
    // Replaces the socket (the old one is dropped, not closed) and becomes the
    // new one's delegate. The server must be owned by a shared_ptr by then.
    void setSocket(std::shared_ptr<OVIPUDPSocket> socket);
    // Takes the socket out of the server; later sends do nothing.
    std::shared_ptr<OVIPUDPSocket> takeSocket();

private:
    void setDelegateOps(const void* identity, OVOSCServerDispatchDelegate* dispatch);

    const void* _delegate = nullptr;
    OVOSCServerDispatchDelegate* _dispatchDelegate = nullptr;  // the delegate's dispatch operation, if any

    mutable std::mutex _socketGuard;  // leaf lock: guards the `_socket` pointer only
    std::shared_ptr<OVIPUDPSocket> _socket;
};
