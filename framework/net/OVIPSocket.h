#pragma once
// IPv4 on top of OVSocket: opening a native socket of the subclass's type,
// binding, listening, connecting, name resolution, address strings, and the
// two raw transfer primitives with their error and write-interest bookkeeping.
//
// Addresses are 32-bit values in network order; ports are host order.
// Threading: any thread; every operation takes the socket's lock (see OVSocket).
// Failures are results (false, nothing, 0 or a negative count) with the
// system's error number in lastErrorCode(); a failed bind is also logged at
// debug level, with the reason in words.

#include "framework/net/OVEndpoint.h"
#include "framework/net/OVSocket.h"

#include <netinet/in.h>

#include <optional>
#include <string>

// The system's words for an error number, lower case as they continue a
// sentence ("address already in use").
std::string OVSystemErrorText(int code);

class OVIPSocket : public OVSocket {
public:
    ~OVIPSocket() override;   // closes the socket if it is still open

    int lastErrorCode() const;
    bool isListening() const;
    bool isConnected() const;
    bool isBound() const;
    virtual bool isConnectionOriented() const = 0;

    bool open();
    // Closes the handle and unregisters it; the socket can be opened again.
    // False only when the close call itself failed.
    bool close();

    bool bindToPort(uint16_t port, uint32_t address);
    bool listenWithMaxPendingConnections(int backlog);
    bool listenOnPort(uint16_t port, uint32_t address, unsigned backlog);
    // Opens if needed; a null name is any address (0.0.0.0); the backlog is
    // the system's maximum (a burst of clients is never made to retry).
    bool listenAt(const std::optional<std::string>& name, uint16_t port);
    // Starts a connection without waiting; the subclasses mark the socket connected.
    virtual bool connectTo(uint32_t address, uint16_t port);
    // Opens if needed and resolves the name first.
    bool connectToAtPort(const std::string& name, uint16_t port);

    // A dotted IPv4 address as is, else the first IPv4 address the resolve
    // function (OVNameResolver.h) knows for the name. Safe on several threads
    // at once; blocks while the lookup runs.
    static bool resolveName(const std::string& name, uint32_t* address);
    // The largest listen backlog the system grants: net.core.somaxconn, or
    // SOMAXCONN when it cannot be read.
    static int systemMaxBacklog();

    bool getPeerName(sockaddr_in* address) const;
    bool getSockName(sockaddr_in* address) const;
    std::optional<std::string> peerNameString() const;
    std::optional<std::string> sockNameString() const;
    std::optional<std::string> peerHostString() const;
    std::optional<std::string> sockHostString() const;
    uint16_t peerPort() const;
    uint16_t sockPort() const;
    // "address:port", e.g. 127.0.0.1:3333; nothing for a null pointer.
    static std::optional<std::string> stringFromSocketAddress(const sockaddr_in* address);
    static std::string stringFromIPAddress(uint32_t address);

    // Bytes the system holds ready for reading; 0 without a handle.
    size_t availableBytes() const;
    // Raw receive: bytes read, 0 at end of stream, negative on error (code in
    // lastErrorCode()). Asks for one byte when nothing is counted as waiting.
    int receiveIntoBytes(void* bytes, size_t length, sockaddr_in* from);
    // Raw send: bytes sent (0 on would-block), negative on a hard error. Write
    // interest is on exactly while something is left to send.
    int sendBytes(const void* bytes, size_t length, const sockaddr_in* to);

protected:
    OVIPSocket();

    // Event handlers (main thread); each subclass implements those it can reach.
    virtual void handleAvailableData() {}
    virtual void handleConnectionEstablished() {}
    virtual void handleConnectionFailed() {}
    virtual void handleDisconnection() {}
    virtual void handleNewConnection() {}
    virtual void handleWritableState() {}

    static bool isWouldBlock(int code);

    int _sockType = -1;
    bool _socketBound = false;
    bool _socketConnected = false;
    bool _socketListening = false;
    int _lastErrorCode = 0;
    sockaddr_in _peerSA{};
};

using OVIPSocketRef = std::shared_ptr<OVIPSocket>;
