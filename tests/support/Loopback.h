#pragma once
// Loopback peers for every test suite, written once: addresses on 127.0.0.1,
// a UDP socket on a port the system picks that collects what reaches it, a TCP
// listener, and small probes (a free TCP port, "does something listen?").
// Every socket binds 127.0.0.1 with port 0. Not thread-safe: a peer belongs to
// the thread that made it (the test's main thread, as a rule).

#include <netinet/in.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace testing_support {

// 127.0.0.1:`port` (host order in, network order inside).
sockaddr_in loopback(std::uint16_t port = 0);
// The address `fd` is bound to.
sockaddr_in boundAddress(int fd);
std::uint16_t portOf(int fd);
// A socket of `type` (SOCK_DGRAM, SOCK_STREAM) bound to 127.0.0.1 (or the
// wildcard address with `anyAddress`) on a port the system picked; -1 on failure.
int boundSocket(int type, bool anyAddress = false);
// A bound TCP socket that listens with `backlog`; -1 on failure.
int tcpListenerSocket(int backlog = 8);
// One byte from a socket of its own to `to`, so that a UDP socket becomes readable.
bool sendDatagram(const sockaddr_in& to);
bool isOpen(int fd);
// A TCP port that was free a moment ago (bound, read, closed).
std::uint16_t freeTcpPort();
// Whether something listens on 127.0.0.1:`port`.
bool canConnectTcp(std::uint16_t port);

// A UDP socket bound to 127.0.0.1 on a port the system picked. Reads never
// block the socket for others (MSG_DONTWAIT); the descriptor itself stays
// blocking, as raw peers in socket tests expect.
class UdpPeer {
public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool isValid() const { return _port != 0; }
    int fd() const { return _fd; }
    std::uint16_t port() const { return _port; }
    sockaddr_in address() const { return loopback(_port); }

    bool sendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const;
    // Makes this socket readable with one byte from another socket.
    bool makeReadable() const { return sendDatagram(address()); }

    // Collects every datagram waiting now into datagrams(). Polled from
    // spinUntil predicates, so no thread of its own is involved.
    void poll();
    const std::vector<std::vector<std::uint8_t>>& datagrams() const { return _datagrams; }
    // Waits up to `seconds` for one datagram, spinning the main loop meanwhile
    // (for senders scheduled on the main thread). Main thread only.
    bool receive(std::vector<std::uint8_t>* datagram, double seconds = 20.0);
    // Waits up to `seconds` for one datagram without spinning the main loop
    // (for senders on threads of their own); empty when none came.
    std::vector<std::uint8_t> receiveBlocking(double seconds = 20.0) const;
    // Throws away everything queued now.
    void drain() const;
    // Hands the descriptor over to the caller, who closes it from now on.
    int release() { return std::exchange(_fd, -1); }

private:
    int _fd = -1;
    std::uint16_t _port = 0;
    std::vector<std::vector<std::uint8_t>> _datagrams;
};

// A TCP socket listening on 127.0.0.1 (or any address) on a port the system picked.
class TcpListener {
public:
    explicit TcpListener(bool anyAddress = false, int backlog = 4);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    int fd() const { return _fd; }
    std::uint16_t port() const { return _port; }

private:
    int _fd = -1;
    std::uint16_t _port = 0;
};

} // namespace testing_support
