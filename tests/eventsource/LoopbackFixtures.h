#pragma once
// Raw loopback sockets for the event-source tests: a bound UDP socket that can
// be made readable, a TCP listener, and a recorder of callbacks.

#include "eventsource/CFSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace eventsource_test {

inline sockaddr_in loopback(uint16_t port = 0) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

inline std::vector<uint8_t> bytesOf(const sockaddr_in& sa) {
    const auto* p = reinterpret_cast<const uint8_t*>(&sa);
    return std::vector<uint8_t>(p, p + sizeof sa);
}

inline sockaddr_in boundAddress(int fd) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    return sa;
}

// A socket of `type` bound to 127.0.0.1 on a free port.
inline int boundSocket(int type, sockaddr_in* address) {
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in sa = loopback();
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    *address = boundAddress(fd);
    return fd;
}

inline int tcpListener(sockaddr_in* address, int backlog = 8) {
    int fd = boundSocket(SOCK_STREAM, address);
    EXPECT_EQ(::listen(fd, backlog), 0);
    return fd;
}

inline void sendDatagram(const sockaddr_in& to) {
    int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    const char byte = 'x';
    EXPECT_EQ(::sendto(sender, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    ::close(sender);
}

inline bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

inline int nonBlockingTcpSocket() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Callbacks arrive on the main thread, where the tests read them.
struct CallbackRecorder {
    struct Call {
        CFSocketCallBackType type;
        int error;   // the connect error, 0 when data was null
    };
    std::vector<Call> calls;

    int count(CFSocketCallBackType type) const {
        int n = 0;
        for (const Call& c : calls) n += c.type == type ? 1 : 0;
        return n;
    }
    CFSocketContext context() { return CFSocketContext{0, this, nullptr, nullptr, nullptr}; }
    static void callback(const CFSocketRef&, CFSocketCallBackType type, CFDataRef, const void* data, void* info) {
        static_cast<CallbackRecorder*>(info)->calls.push_back({type, data != nullptr ? *static_cast<const int*>(data) : 0});
    }
};

} // namespace eventsource_test
