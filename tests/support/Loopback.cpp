/*
 * Opens IPv4 sockets for tests and reads their port numbers back from the kernel. boundSocket is
 * the common base: the listener helper, the port probe and both classes get their descriptor from
 * it, and portOf then asks which port it holds. UdpPeer and TcpListener own their descriptor and
 * close it on destruction, whereas the free functions that return one leave closing to the caller.
 * Failure is reported by value, such as -1, 0, false or an empty vector, not by an exception.
 */
#include "tests/support/Loopback.h"

#include "tests/support/MainLoopSpin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace testing_support {

namespace {
// Above the largest IPv4 UDP payload of 65507 bytes, so no datagram is cut short.
constexpr std::size_t kLargestDatagram = 65536;

// Never blocks. An error, an empty queue and a zero-length datagram all give an empty vector; the
// n > 0 test keeps -1 from becoming a huge size.
std::vector<std::uint8_t> readOne(int fd) {
    std::vector<std::uint8_t> buffer(kLargestDatagram);
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
}
} // namespace

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

sockaddr_in boundAddress(int fd) {
    sockaddr_in sa{};
    // getsockname reads this as the room available, so it must be set beforehand. If the call
    // fails, the zeroed address yields port 0.
    socklen_t length = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    return sa;
}

std::uint16_t portOf(int fd) { return ntohs(boundAddress(fd).sin_port); }

int boundSocket(int type, bool anyAddress) {
    // Close-on-exec keeps the descriptor out of programs a test starts, which could otherwise hold
    // the port after it is closed here.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in sa = loopback();
    if (anyAddress) sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int tcpListenerSocket(int backlog) {
    const int fd = boundSocket(SOCK_STREAM);
    // A -1 from boundSocket skips listen and is passed on unchanged.
    if (fd >= 0 && ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True means the kernel took the single byte, not that anyone received it.
bool sendDatagram(const sockaddr_in& to) {
    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const char byte = 'x';
    const bool sent = ::sendto(sender, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1;
    ::close(sender);
    return sent;
}

// Only EBADF proves the descriptor closed; any other error still counts as open.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Bound to the wildcard address, so the port must be free on every local IPv4 address, and closed
// again so the caller can bind it. Returns 0 on failure.
std::uint16_t freeTcpPort() {
    const int fd = boundSocket(SOCK_STREAM, true);
    if (fd < 0) return 0;
    const std::uint16_t port = portOf(fd);
    ::close(fd);
    return port;
}

// The kernel completes the handshake from the listen backlog, so the server need not have called
// accept.
bool canConnectTcp(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const sockaddr_in address = loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

UdpPeer::UdpPeer() : _fd(boundSocket(SOCK_DGRAM)) {
    if (_fd >= 0) _port = portOf(_fd);
}

UdpPeer::~UdpPeer() {
    if (_fd >= 0) ::close(_fd);
}

// Sends from the bound socket, so the receiver sees this peer's port as the source and can reply
// to it.
bool UdpPeer::sendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
    const sockaddr_in to = loopback(port);
    return ::sendto(_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

// Moves everything waiting into _datagrams without blocking. receive and receiveBlocking read the
// same queue, so a datagram they take does not appear there.
void UdpPeer::poll() {
    for (;;) {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        _datagrams.push_back(readOne(_fd));
    }
}

bool UdpPeer::receive(std::vector<std::uint8_t>* datagram, double seconds) {
    return spinUntil(
        [&] {
            pollfd p{_fd, POLLIN, 0};
            // Waits at most 5 ms a try, so control returns to spinUntil often.
            if (::poll(&p, 1, 5) <= 0) return false;
            std::vector<std::uint8_t> bytes = readOne(_fd);
            if (datagram != nullptr) *datagram = std::move(bytes);
            return true;
        },
        seconds);
}

// Waits inside poll itself, without spinUntil. Seconds become whole milliseconds, so 0.05 gives
// 50; a timeout returns an empty vector.
std::vector<std::uint8_t> UdpPeer::receiveBlocking(double seconds) const {
    pollfd p{_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return {};
    return readOne(_fd);
}

void UdpPeer::drain() const {
    std::uint8_t buffer[kLargestDatagram];
    // A zero-length datagram returns 0 and must not end the loop; only -1, as from an empty queue,
    // does.
    while (::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
    }
}

TcpListener::TcpListener(bool anyAddress, int backlog) : _fd(boundSocket(SOCK_STREAM, anyAddress)) {
    // The port is recorded only once listening has succeeded.
    if (_fd >= 0 && ::listen(_fd, backlog) == 0) _port = portOf(_fd);
}

TcpListener::~TcpListener() {
    if (_fd >= 0) ::close(_fd);
}

} // namespace testing_support
