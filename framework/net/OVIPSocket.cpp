/*
 * Walks one IPv4 descriptor through its life: open() creates and registers it, then it is bound
 * and set listening, or connected, and close() gives it back. The flags for bound, listening and
 * connected decide which step is allowed next, so a step out of order answers false before bind,
 * listen or connect is tried. Failures of bind, listen, receive and send leave their errno in
 * _lastErrorCode. The two transfer functions also switch the write callback on and off, which is
 * how a subclass learns when to go on sending. The lock is recursive, since the locked steps call
 * one another.
 */
#include "framework/net/OVIPSocket.h"

#include "framework/net/OVNameResolver.h"
#include "platform/Log.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdio>

using Guard = std::scoped_lock<platform::RecursiveMutex>;

OVIPSocket::OVIPSocket() = default;

OVIPSocket::~OVIPSocket() {
    // Destroying an open socket would otherwise leak its handle and leave its
    // registration behind.
    if (cfSocketCreated()) close();
}

std::string OVSystemErrorText(int code) {
    char buffer[256] = {};
    // The GNU strerror_r answers a pointer, which may or may not be `buffer`.
    std::string text = ::strerror_r(code, buffer, sizeof buffer);
    // Lowers a lone leading capital, so "Address already in use" becomes "address already in use";
    // a text that starts with two capitals is taken for an abbreviation and left alone.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

int OVIPSocket::lastErrorCode() const { Guard g(lock()); return _lastErrorCode; }
bool OVIPSocket::isListening() const { Guard g(lock()); return _socketListening; }
bool OVIPSocket::isConnected() const { Guard g(lock()); return _socketConnected; }
bool OVIPSocket::isBound() const { Guard g(lock()); return _socketBound; }

bool OVIPSocket::isWouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

bool OVIPSocket::open() {
    Guard guard(lock());
    if (!cfSocketCreated()) {
        const int native = ::socket(AF_INET, _sockType, 0);
        if (native < 0) return false;
        // Until the wrapper has been created the descriptor belongs to this function, so a failure
        // has to close it here.
        if (!createCFSocketWithNativeHandle(native)) {
            ::close(native);
            return false;
        }
    }
    return cfSocketCreated();
}

bool OVIPSocket::close() {
    Guard guard(lock());
    // Unregister while the descriptor is still open: once closed, its number can be given to
    // another file at any moment.
    unscheduleFromRunLoop();
    const bool closed = closeCFSocket();
    // Cleared whatever the closing answered. _lastErrorCode is not touched here, so the reason for
    // a failure can still be read after the close.
    _socketBound = _socketListening = _socketConnected = false;
    return closed;
}

bool OVIPSocket::bindToPort(uint16_t port, uint32_t address) {
    Guard guard(lock());
    const int native = nativeSocketHandle();
    if (native < 0 || _socketConnected || _socketListening || _socketBound) return false;
    const int reuse = 1;
    // Has to come before bind(): it lets a restarted server take its port while old connections on
    // it are still in TIME_WAIT.
    if (::setsockopt(native, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    if (::bind(native, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
        // The caller says the failure to the user, with the reason in words
        // (OVSystemErrorText(lastErrorCode())); the number is for debugging.
        _lastErrorCode = errno;
        platform::log(platform::LogLevel::Debug, "bind to port " + std::to_string(port) + ": " +
                                                     OVSystemErrorText(_lastErrorCode) + " (errno " +
                                                     std::to_string(_lastErrorCode) + ")");
        return false;
    }
    _socketBound = true;
    return true;
}

bool OVIPSocket::listenWithMaxPendingConnections(int backlog) {
    Guard guard(lock());
    const int native = nativeSocketHandle();
    if (native < 0 || !_socketBound || _socketConnected || _socketListening) return false;
    if (::listen(native, backlog) != 0) {
        _lastErrorCode = errno;
        return false;
    }
    _socketListening = true;
    return true;
}

bool OVIPSocket::listenOnPort(uint16_t port, uint32_t address, unsigned backlog) {
    Guard guard(lock());
    if (!cfSocketCreated() || _socketConnected || _socketListening) return false;
    // On a socket that is already bound, `port` and `address` are ignored and the earlier binding
    // is used.
    if (!_socketBound && !bindToPort(port, address)) return false;
    // A bound datagram socket counts as listening.
    if (!isConnectionOriented()) return true;
    // listen() takes an int, and a larger unsigned value would turn negative.
    return listenWithMaxPendingConnections(static_cast<int>(std::min<unsigned>(backlog, INT_MAX)));
}

bool OVIPSocket::listenAt(const std::optional<std::string>& name, uint16_t port) {
    Guard guard(lock());
    if (!open()) return false;
    uint32_t address = htonl(INADDR_ANY);
    if (name && !resolveName(*name, &address)) return false;
    return listenOnPort(port, address, static_cast<unsigned>(systemMaxBacklog()));
}

int OVIPSocket::systemMaxBacklog() {
    // Read once per process, on the first call; a later change of the system setting is not
    // noticed.
    static const int backlog = [] {
        int value = 0;
        if (std::FILE* file = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
            if (std::fscanf(file, "%d", &value) != 1) value = 0;
            std::fclose(file);
        }
        return value > 0 ? value : SOMAXCONN;
    }();
    return backlog;
}

bool OVIPSocket::connectTo(uint32_t address, uint16_t port) {
    Guard guard(lock());
    // A datagram socket may connect again to change its peer; a stream has to be closed first.
    if (!cfSocketCreated() || (_socketConnected && isConnectionOriented()) || _socketListening) return false;
    // The negative timeout makes the connect run in the background: for a stream, success here
    // means only that it was started, and the outcome comes with the connect callback.
    return CFSocketConnectToAddress(cfSocket(), OVEndpointMake(address, port), -1.0) == kCFSocketSuccess;
}

bool OVIPSocket::connectToAtPort(const std::string& name, uint16_t port) {
    Guard guard(lock());
    if (!open()) return false;
    uint32_t address = 0;
    if (!resolveName(name, &address)) return false;
    return connectTo(address, port);
}

bool OVIPSocket::resolveName(const std::string& name, uint32_t* address) {
    // Through the replaceable resolve function, which also refuses a name with
    // a NUL inside (it would resolve as its first part).
    std::optional<uint32_t> found = OVResolveName(name);
    if (!found) return false;
    if (address != nullptr) *address = *found;
    return true;
}

bool OVIPSocket::getPeerName(sockaddr_in* address) const {
    const int native = nativeSocketHandle();
    if (native < 0 || address == nullptr) return false;
    socklen_t length = sizeof(*address);
    return ::getpeername(native, reinterpret_cast<sockaddr*>(address), &length) == 0;
}

bool OVIPSocket::getSockName(sockaddr_in* address) const {
    const int native = nativeSocketHandle();
    if (native < 0 || address == nullptr) return false;
    socklen_t length = sizeof(*address);
    return ::getsockname(native, reinterpret_cast<sockaddr*>(address), &length) == 0;
}

std::optional<std::string> OVIPSocket::peerNameString() const {
    sockaddr_in sa{};
    return getPeerName(&sa) ? stringFromSocketAddress(&sa) : std::nullopt;
}

std::optional<std::string> OVIPSocket::sockNameString() const {
    sockaddr_in sa{};
    return getSockName(&sa) ? stringFromSocketAddress(&sa) : std::nullopt;
}

std::optional<std::string> OVIPSocket::peerHostString() const {
    sockaddr_in sa{};
    return getPeerName(&sa) ? std::optional<std::string>(stringFromIPAddress(sa.sin_addr.s_addr)) : std::nullopt;
}

std::optional<std::string> OVIPSocket::sockHostString() const {
    sockaddr_in sa{};
    return getSockName(&sa) ? std::optional<std::string>(stringFromIPAddress(sa.sin_addr.s_addr)) : std::nullopt;
}

uint16_t OVIPSocket::peerPort() const {
    sockaddr_in sa{};
    return getPeerName(&sa) ? ntohs(sa.sin_port) : 0;
}

uint16_t OVIPSocket::sockPort() const {
    sockaddr_in sa{};
    return getSockName(&sa) ? ntohs(sa.sin_port) : 0;
}

std::optional<std::string> OVIPSocket::stringFromSocketAddress(const sockaddr_in* address) {
    if (address == nullptr) return std::nullopt;
    return stringFromIPAddress(address->sin_addr.s_addr) + ":" + std::to_string(ntohs(address->sin_port));
}

std::string OVIPSocket::stringFromIPAddress(uint32_t address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &in, text, sizeof(text)) != nullptr ? std::string(text) : std::string();
}

size_t OVIPSocket::availableBytes() const {
    const int native = nativeSocketHandle();
    int count = 0;
    // FIONREAD counts all unread bytes of a stream, but only the next datagram of a datagram
    // socket.
    if (native < 0 || ::ioctl(native, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<size_t>(count);
}

int OVIPSocket::receiveIntoBytes(void* bytes, size_t length, sockaddr_in* from) {
    Guard guard(lock());
    const int native = nativeSocketHandle();
    if (bytes == nullptr || length == 0 || native < 0) return 0;
    // With 5000 bytes waiting and room for 2048 this asks for 2048; with 300 waiting, for 300.
    const size_t waiting = availableBytes();
    // Nothing counted: ask for one byte, so an end of stream shows as 0.
    size_t ask = waiting == 0 ? 1 : std::min(waiting, length);
    ask = std::min<size_t>(ask, INT_MAX);
    socklen_t addressLength = sizeof(sockaddr_in);
    // Zeroed because the system leaves it unfilled on a connected stream.
    if (from != nullptr) *from = sockaddr_in{};
    const ssize_t result = ::recvfrom(native, bytes, ask, 0, reinterpret_cast<sockaddr*>(from),
                                      from != nullptr ? &addressLength : nullptr);
    if (result < 0) _lastErrorCode = errno;
    return static_cast<int>(result);
}

int OVIPSocket::sendBytes(const void* bytes, size_t length, const sockaddr_in* to) {
    Guard guard(lock());
    const int native = nativeSocketHandle();
    if (bytes == nullptr || length == 0 || native < 0) return 0;
    length = std::min<size_t>(length, INT_MAX);
    // MSG_NOSIGNAL turns writing to a closed stream into an EPIPE result; without it SIGPIPE would
    // by default end the process. A null `to` leaves the destination to the connected peer.
    const ssize_t result = ::sendto(native, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to),
                                    to != nullptr ? sizeof(sockaddr_in) : 0);
    // If 4000 of 10000 bytes are accepted, 4000 is returned and the write callback switched on;
    // the caller keeps the other 6000 and offers them again when it fires.
    if (result >= 0) {
        // Drained, or something is left for the next write report.
        if (static_cast<size_t>(result) == length) CFSocketDisableCallBacks(cfSocket(), kCFSocketWriteCallBack);
        else CFSocketEnableCallBacks(cfSocket(), kCFSocketWriteCallBack);
        return static_cast<int>(result);
    }
    const int code = errno;
    _lastErrorCode = code;
    // Not an error for the caller: 0 means that nothing was taken and the same bytes are to be
    // offered again.
    if (isWouldBlock(code)) {
        CFSocketEnableCallBacks(cfSocket(), kCFSocketWriteCallBack);
        return 0;
    }
    // A broken socket keeps reporting itself writable, so the callback would fire again and again.
    CFSocketDisableCallBacks(cfSocket(), kCFSocketWriteCallBack);
    return static_cast<int>(result);
}
