#pragma once
// Shared pieces of the socket tests: a delegate that records every operation,
// raw loopback peers (on the shared ones), and a thread that keeps a socket scheduled.

#include "framework/net/OVIPDatagramSocketDelegate.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPUDPSocket.h"
#include "platform/Thread.h"
#include "tests/support/Loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace net_test {

inline const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

using testing_support::loopback;
using testing_support::portOf;

// A raw UDP socket bound to 127.0.0.1 on a free port; its receive() blocks
// (with a generous deadline), as the sockets under test send from threads of
// their own.
struct RawUdp : testing_support::UdpPeer {
    RawUdp() { EXPECT_TRUE(isValid()); }
    OVEndpoint endpoint() const { return OVEndpointMake(kLoopback, port()); }
    void sendTo(uint16_t to, const std::vector<uint8_t>& bytes) const { EXPECT_TRUE(UdpPeer::sendTo(to, bytes)); }
    std::vector<uint8_t> receive() const { return receiveBlocking(); }
};

// Records every delegate operation. Any thread; read the fields under `mutex`
// or through the accessors.
struct Recorder : OVSocketDataIsAvailableDelegate,
                  OVSocketDidSendDataDelegate,
                  OVSocketHadReadWriteErrorDelegate,
                  OVSocketGotDisconnectedDelegate,
                  OVSocketConnectionAttemptFailedDelegate,
                  OVSocketDidAcceptConnectionDelegate,
                  OVSocketDidEstablishConnectionDelegate,
                  OVSocketConnectionAttemptDidTimeOutDelegate {
    mutable std::mutex mutex;
    std::vector<unsigned> available, sent;
    std::vector<std::shared_ptr<OVIPStreamSocket>> accepted;
    std::vector<double> timeouts;
    std::atomic<int> errors{0}, disconnected{0}, failed{0}, established{0};
    bool keepAccepted = true;

    void socketDataIsAvailableWithLength(OVSocket*, unsigned length) override {
        std::scoped_lock guard(mutex);
        available.push_back(length);
    }
    void socketDidSendDataOfLength(OVSocket*, unsigned length) override {
        std::scoped_lock guard(mutex);
        sent.push_back(length);
    }
    void socketHadReadWriteError(OVIPDatagramSocket*) override { ++errors; }
    void socketGotDisconnected(OVIPStreamSocket*) override { ++disconnected; }
    void socketConnectionAttemptFailed(OVIPStreamSocket*) override { ++failed; }
    void socketDidEstablishConnection(OVIPStreamSocket*) override { ++established; }
    void socketDidAcceptConnectionWithSocket(OVIPStreamSocket*, const std::shared_ptr<OVIPStreamSocket>& s) override {
        std::scoped_lock guard(mutex);
        if (keepAccepted) accepted.push_back(s);
    }
    void socketConnectionAttemptDidTimeOutAfter(OVIPStreamSocket*, double seconds) override {
        std::scoped_lock guard(mutex);
        timeouts.push_back(seconds);
    }

    std::vector<unsigned> availableReports() const { std::scoped_lock g(mutex); return available; }
    std::vector<unsigned> sentReports() const { std::scoped_lock g(mutex); return sent; }
    size_t acceptedCount() const { std::scoped_lock g(mutex); return accepted.size(); }
    size_t timeoutCount() const { std::scoped_lock g(mutex); return timeouts.size(); }
    unsigned totalSent() const {
        std::scoped_lock g(mutex);
        unsigned total = 0;
        for (unsigned n : sent) total += n;
        return total;
    }
};

// Keeps a socket scheduled from a thread of its own, as owners do; the
// destructor cancels and joins it.
class ScheduledOnThread {
public:
    explicit ScheduledOnThread(std::shared_ptr<OVSocket> socket)
        : _socket(std::move(socket)), _thread([this] { _result = _socket->scheduleOnCurrentRunLoop(); }) {
        _thread.start();
    }
    ~ScheduledOnThread() {
        _thread.cancel();
        _thread.join();
    }
    bool returned() const { return !_thread.isRunning(); }
    bool result() const { return _result; }
    platform::Thread& thread() { return _thread; }

private:
    std::shared_ptr<OVSocket> _socket;
    std::atomic<bool> _result{false};
    platform::Thread _thread;
};

inline std::vector<uint8_t> numbered(uint8_t first, size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

} // namespace net_test
