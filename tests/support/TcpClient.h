#pragma once
// A TCP client for tests: a plain connection to 127.0.0.1 that collects what
// the server sends, split into texts at each zero byte (the Flash XML socket's
// framing; a stream without zero bytes stays in partial()). Polled without
// blocking from the test's main thread (inside spinUntil predicates).

#include "tests/support/Loopback.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient() { close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Blocking connect, then non-blocking reads. `receiveBuffer` > 0 shrinks
    // the socket's receive buffer (for clients that are meant to fall behind).
    bool connectTo(std::uint16_t port, int receiveBuffer = 0) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (_fd < 0) return false;
        if (receiveBuffer > 0) ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in sa = loopback(port);
        if (::connect(_fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return false;
        _localPort = portOf(_fd);
        ::fcntl(_fd, F_SETFL, O_NONBLOCK);
        return true;
    }

    std::uint16_t localPort() const { return _localPort; }

    // Reads everything waiting; splits it into texts at each zero byte.
    void poll() {
        if (_fd < 0) return;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n == 0) {
                _peerClosed = true;
                return;
            }
            if (n < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) _peerClosed = true;
                return;
            }
            _received += static_cast<std::size_t>(n);
            // Whole runs at a time: the fault tests read megabytes per second
            // here, also under ThreadSanitizer.
            const char* at = buffer;
            const char* end = buffer + n;
            while (at < end) {
                const void* zero = std::memchr(at, '\0', static_cast<std::size_t>(end - at));
                const char* stop = zero != nullptr ? static_cast<const char*>(zero) : end;
                _partial.append(at, stop);
                if (zero == nullptr) break;
                _texts.push_back(std::move(_partial));
                _partial.clear();
                at = stop + 1;
            }
        }
    }

    // Sends what the socket takes now (it never blocks); answers the count.
    std::size_t sendSome(const std::string& bytes) {
        if (_fd < 0) return 0;
        ssize_t n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

    void close() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

    const std::vector<std::string>& texts() const { return _texts; }
    // Bytes after the last zero byte (an unfinished text).
    const std::string& partial() const { return _partial; }
    bool peerClosed() const { return _peerClosed; }
    std::size_t bytesReceived() const { return _received; }

private:
    int _fd = -1;
    std::uint16_t _localPort = 0;
    std::vector<std::string> _texts;
    std::string _partial;
    bool _peerClosed = false;
    std::size_t _received = 0;
};

} // namespace testing_support
