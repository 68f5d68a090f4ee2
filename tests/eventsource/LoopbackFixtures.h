#pragma once
// Raw loopback sockets for the event-source tests (on the shared loopback
// helpers), and a recorder of callbacks.

#include "eventsource/CFSocket.h"
#include "tests/support/Loopback.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <vector>

namespace eventsource_test {

using testing_support::boundAddress;
using testing_support::isOpen;
using testing_support::loopback;

inline std::vector<uint8_t> bytesOf(const sockaddr_in& sa) {
    const auto* p = reinterpret_cast<const uint8_t*>(&sa);
    return std::vector<uint8_t>(p, p + sizeof sa);
}

// A socket of `type` bound to 127.0.0.1 on a free port.
inline int boundSocket(int type, sockaddr_in* address) {
    const int fd = testing_support::boundSocket(type);
    EXPECT_GE(fd, 0);
    *address = boundAddress(fd);
    return fd;
}

inline int tcpListener(sockaddr_in* address, int backlog = 8) {
    const int fd = testing_support::tcpListenerSocket(backlog);
    EXPECT_GE(fd, 0);
    *address = boundAddress(fd);
    return fd;
}

inline void sendDatagram(const sockaddr_in& to) { EXPECT_TRUE(testing_support::sendDatagram(to)); }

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
