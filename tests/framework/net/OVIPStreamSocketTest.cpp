// TCP sockets on loopback: listening and binding, name resolution and address
// strings, accepting, buffered reading, writing with partial sends and the
// unsent-bytes limit, disconnection, and connecting out with a time limit.
// Sockets are scheduled on the main thread unless a test is about an owner's
// thread; raw sockets play the peers.

#include "framework/net/OVIPTCPSocket.h"
#include "platform/Log.h"
#include "platform/Timer.h"
#include "tests/framework/net/NetTestSupport.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace net_test;
using testing_support::drainMainLoop;
using testing_support::spinUntil;

namespace {

// Connects a blocking socket to the port on loopback; the caller closes the descriptor. The kernel
// completes the handshake by itself, so this returns before the listening side has accepted
// anything or has even been scheduled.
int rawClient(uint16_t port, int receiveBuffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The receive buffer has to be set before connect, because TCP settles its window scaling
    // during the handshake.
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to = loopback(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    return fd;
}

// Reads what is there without waiting; answers bytes read, 0 at end of stream, -1 for none yet.
ssize_t readNow(int fd, std::vector<uint8_t>& into) {
    uint8_t buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) into.insert(into.end(), buffer, buffer + n);
    return n;
}

// Counts the read reports a listening socket gets.
class CountingTCPSocket : public OVIPTCPSocket {
public:
    static std::shared_ptr<CountingTCPSocket> make() { return std::shared_ptr<CountingTCPSocket>(new CountingTCPSocket()); }
    std::atomic<int> newConnectionReports{0};

protected:
    void handleNewConnection() override {
        ++newConnectionReports;
        OVIPTCPSocket::handleNewConnection();
    }
};

// The listening socket reports to recorder and accepted sockets are pointed at clientRecorder, so
// the disconnections counted there do not mix with the listener's reports.
struct TcpFixture : testing::Test {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> clientRecorder = std::make_shared<Recorder>();
    OVIPTCPSocketRef listener = OVIPTCPSocket::socket();
    std::vector<int> rawFds;

    void TearDown() override {
        for (int fd : rawFds) ::close(fd);
        {
            // The lock covers only the walk over the accepted sockets. Draining comes last, so
            // that work still queued on the main loop runs while the recorders exist.
            std::scoped_lock guard(recorder->mutex);
            for (auto& s : recorder->accepted) s->close();
        }
        listener->close();
        drainMainLoop();
    }
    // Port 0 lets the kernel pick a free port, which client() reads back with sockPort(). The
    // delegate is set before scheduling, so the first report already has a receiver.
    void listen(const std::shared_ptr<OVIPTCPSocket>& socket) {
        socket->setDelegate(recorder);
        ASSERT_TRUE(socket->listenAt("127.0.0.1", 0));
        ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());
    }
    int client(int receiveBuffer = 0) {
        rawFds.push_back(rawClient(listener->sockPort(), receiveBuffer));
        return rawFds.back();
    }
    // The server side of a new raw client, scheduled, reporting to clientRecorder.
    std::shared_ptr<OVIPStreamSocket> acceptClient(int* fd, int receiveBuffer = 0) {
        // Counting before the connect makes the wait end at exactly one more socket: with 1
        // accepted before, it waits for 2. back() is then this client's, as long as clients come
        // one at a time.
        const size_t before = recorder->acceptedCount();
        *fd = client(receiveBuffer);
        EXPECT_TRUE(spinUntil([&] { return recorder->acceptedCount() == before + 1; }));
        std::shared_ptr<OVIPStreamSocket> accepted;
        {
            std::scoped_lock guard(recorder->mutex);
            accepted = recorder->accepted.back();
        }
        accepted->setDelegate(clientRecorder);
        EXPECT_TRUE(accepted->scheduleOnCurrentRunLoop());
        return accepted;
    }
    static bool watchesWrites(const std::shared_ptr<OVIPStreamSocket>& socket) {
        CFRunLoopSourceRef source = socket->runLoopSource();
        return source && (source->selectEventMask() & platform::kSelectWriteEvent) != 0;
    }
};

TEST_F(TcpFixture, ListeningBindsOnceAndAPortInUseIsLogged) {
    ASSERT_TRUE(listener->listenAt(std::nullopt, 0));
    EXPECT_TRUE(listener->isBound());
    EXPECT_TRUE(listener->isListening());
    EXPECT_EQ(listener->sockHostString(), "0.0.0.0");
    EXPECT_FALSE(listener->listenAt(std::nullopt, 0));

    // The capture starts after the first socket's own calls. A specific address collides too,
    // because the first socket holds the port on all addresses.
    platform::ScopedLogCapture log;
    OVIPTCPSocketRef second = OVIPTCPSocket::socket();
    EXPECT_FALSE(second->listenAt("127.0.0.1", listener->sockPort()));
    EXPECT_FALSE(second->isBound());
    // The reason in words, at debug level (the caller says it to the user).
    EXPECT_EQ(second->lastErrorCode(), EADDRINUSE);
    EXPECT_TRUE(log.contains("address already in use (errno " + std::to_string(EADDRINUSE) + ")"));
    EXPECT_TRUE(second->close());
}

TEST(TcpAddresses, NamesResolveAndAddressesFormat) {
    struct Case {
        const char* name;
        bool resolves;
        const char* address;
    };
    for (const Case& c : {Case{"127.0.0.1", true, "127.0.0.1"}, Case{"10.0.0.5", true, "10.0.0.5"},
                          Case{"localhost", true, "127.0.0.1"}, Case{"no-such-host.invalid", false, ""}}) {
        uint32_t address = 0;
        EXPECT_EQ(OVIPSocket::resolveName(c.name, &address), c.resolves) << c.name;
        if (c.resolves) {
            EXPECT_EQ(OVIPSocket::stringFromIPAddress(address), c.address) << c.name;
        }
    }
    uint32_t address = 0;
    // A C string would end at the embedded NUL and resolve as localhost. The length of 22 (9
    // characters, the NUL, 12 more) passes the whole name, which must be refused, as must a NUL at
    // the very end.
    EXPECT_FALSE(OVIPSocket::resolveName(std::string("localhost\0.example.org", 22), &address));
    EXPECT_FALSE(OVIPSocket::resolveName(std::string("127.0.0.1\0", 10), &address));
    ASSERT_TRUE(OVIPSocket::resolveName("10.0.0.5", &address));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(3000);
    sa.sin_addr.s_addr = address;
    EXPECT_EQ(OVIPSocket::stringFromSocketAddress(&sa), "10.0.0.5:3000");
    EXPECT_FALSE(OVIPSocket::stringFromSocketAddress(nullptr));
}

// Connecting to port 0 is refused and leaves nothing that could be scheduled. The write is thrown
// away rather than kept for later, so the unsent length stays 0.
TEST(TcpUnopened, AnUnopenedSocketClosesCleanlyAndDropsWrites) {
    OVIPTCPSocketRef socket = OVIPTCPSocket::socket();
    EXPECT_EQ(socket->nativeSocketHandle(), -1);
    EXPECT_EQ(socket->peerPort(), 0);
    EXPECT_FALSE(socket->peerNameString());
    socket->writeString("dropped");
    EXPECT_EQ(socket->unsentLength(), 0u);
    EXPECT_FALSE(socket->readString());
    EXPECT_FALSE(socket->connectToOnPort("127.0.0.1", 0));
    EXPECT_FALSE(socket->scheduleOnCurrentRunLoop());
    EXPECT_TRUE(socket->close());
    EXPECT_FALSE(socket->isBound() || socket->isListening() || socket->isConnected());
}

TEST_F(TcpFixture, PendingConnectionsAreAllAcceptedInOneReportInOrder) {
    auto counting = CountingTCPSocket::make();
    // client() and TearDown go through listener, so the counting socket takes its place before the
    // first client connects.
    listener = counting;
    counting->setDelegate(recorder);
    ASSERT_TRUE(counting->listenAt("127.0.0.1", 0));
    std::vector<uint16_t> clientPorts;
    for (int i = 0; i < 3; ++i) clientPorts.push_back(portOf(client()));   // queued before any report
    // All three connections wait in the accept queue when the first report comes. Taking only one
    // socket per report would need three reports instead of one.
    ASSERT_TRUE(counting->scheduleOnCurrentRunLoop());

    ASSERT_TRUE(spinUntil([&] { return recorder->acceptedCount() == 3; }));
    // Lets a surplus report come in before the count is checked.
    drainMainLoop();
    EXPECT_EQ(counting->newConnectionReports, 1);
    std::scoped_lock guard(recorder->mutex);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(recorder->accepted[i]->isConnected());
        // The peer port is the client's own local port, which ties each accepted socket to its
        // connect and so proves the order.
        EXPECT_EQ(recorder->accepted[i]->peerPort(), clientPorts[i]);
    }
}

TEST_F(TcpFixture, AnAcceptedSocketTheDelegateDoesNotTakeIsClosed) {
    recorder->keepAccepted = false;
    listen(listener);
    const int fd = client();
    std::vector<uint8_t> ignored;
    // The recorder keeps no reference, so the socket has to be closed; the client sees end of
    // stream, a read of 0.
    EXPECT_TRUE(spinUntil([&] { return readNow(fd, ignored) == 0; }));
}

TEST_F(TcpFixture, ReadsFillTheInBufferAndReportTheTotal) {
    listen(listener);
    int fd = -1;
    auto accepted = acceptClient(&fd);
    EXPECT_FALSE(accepted->readString());
    ASSERT_EQ(::send(fd, "hello", 5, 0), 5);
    // Waiting here keeps the two sends apart. Sent together they could come in as one report of 8.
    ASSERT_TRUE(spinUntil([&] { return accepted->bufferedLength() == 5; }));
    ASSERT_EQ(::send(fd, "abc", 3, 0), 3);
    ASSERT_TRUE(spinUntil([&] { return accepted->bufferedLength() == 8; }));
    // A report gives the total in the buffer, not the bytes just added: 5, then 5 + 3 = 8.
    EXPECT_EQ(clientRecorder->availableReports(), (std::vector<unsigned>{5, 8}));

    char part[2];
    // Reads take from the front of "helloabc": 2 bytes give "he", 3 more give "llo", and the rest
    // is "abc". After that readData has nothing to return.
    EXPECT_EQ(accepted->read(part, sizeof part), 2u);
    EXPECT_EQ(std::string(part, 2), "he");
    EXPECT_EQ(accepted->readDataOfLength(3), (std::vector<uint8_t>{'l', 'l', 'o'}));
    std::string text = ">";
    EXPECT_EQ(accepted->readOntoString(text), 3u);
    EXPECT_EQ(text, ">abc");
    EXPECT_FALSE(accepted->readData());
}

TEST_F(TcpFixture, StringsAreWrittenZeroTerminated) {
    listen(listener);
    int fd = -1;
    auto accepted = acceptClient(&fd);
    accepted->writeString("abc");
    std::vector<uint8_t> received;
    ASSERT_TRUE(spinUntil([&] { readNow(fd, received); return received.size() >= 4; }));
    EXPECT_EQ(received, (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    // Three characters and the NUL go out in one direct write, hence a single report of 4 and no
    // need to watch for writability.
    EXPECT_EQ(clientRecorder->sentReports(), (std::vector<unsigned>{4}));
    EXPECT_FALSE(watchesWrites(accepted));
}

TEST_F(TcpFixture, APartialWriteIsFinishedByWriteReports) {
    listen(listener);
    int fd = -1;
    auto accepted = acceptClient(&fd, 4096);
    const int small = 4096;
    // Small buffers on both ends hold far less than the 524288 bytes of the payload, so the first
    // send can only be partial.
    ASSERT_EQ(::setsockopt(accepted->nativeSocketHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    const std::vector<uint8_t> payload = numbered(0, 512 * 1024);

    accepted->writeData(payload);   // the peer is not reading yet
    // No loop has run since writeData, so this report comes from the send inside that call. The
    // rest waits for write events.
    ASSERT_FALSE(clientRecorder->sentReports().empty());
    EXPECT_LT(clientRecorder->sentReports().front(), payload.size());
    EXPECT_GT(accepted->unsentLength(), 0u);
    EXPECT_TRUE(watchesWrites(accepted));

    std::vector<uint8_t> received;
    // The condition empties the peer's buffer, and the main loop between checks delivers the write
    // events that send the next part.
    ASSERT_TRUE(spinUntil([&] {
        readNow(fd, received);
        return received.size() == payload.size() && accepted->unsentLength() == 0;
    }));
    EXPECT_EQ(received, payload);
    EXPECT_EQ(clientRecorder->totalSent(), payload.size());
    EXPECT_GT(clientRecorder->sentReports().size(), 1u);
    // Write events must be switched off once nothing is left, since a writable socket would keep
    // waking the loop.
    EXPECT_TRUE(spinUntil([&] { return !watchesWrites(accepted); }));
}

TEST_F(TcpFixture, APeerThatClosesIsSeenOnce) {
    listen(listener);
    int fd = -1;
    auto accepted = acceptClient(&fd);
    ::shutdown(fd, SHUT_RDWR);
    ASSERT_TRUE(spinUntil([&] { return clientRecorder->disconnected == 1; }));
    drainMainLoop();
    EXPECT_EQ(clientRecorder->disconnected, 1);
    EXPECT_FALSE(accepted->isConnected());
    EXPECT_FALSE(accepted->cfSocketCreated());
    accepted->writeString("dropped");
    EXPECT_EQ(accepted->unsentLength(), 0u);
}

TEST_F(TcpFixture, AWriteThatFindsTheConnectionResetClosesAndReportsOnceWithoutSignal) {
    listen(listener);
    const int fd = client();
    ASSERT_TRUE(spinUntil([&] { return recorder->acceptedCount() == 1; }));
    std::shared_ptr<OVIPStreamSocket> accepted;
    {
        std::scoped_lock guard(recorder->mutex);
        accepted = recorder->accepted.back();   // left unscheduled: only the writer can notice
    }
    accepted->setDelegate(clientRecorder);
    // Lingering for 0 seconds makes close send a reset instead of an orderly end of stream.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    // The descriptor is already closed; closing the same number again in TearDown could hit one
    // opened since.
    rawFds.clear();
    // Writing into a reset connection fails with EPIPE or ECONNRESET (never SIGPIPE).
    ASSERT_TRUE(spinUntil([&] {
        // A write may still succeed before the reset has arrived, so the test writes until one
        // fails. That write itself has to close the socket and report.
        accepted->writeString("frame");
        return clientRecorder->disconnected == 1;
    }));
    accepted->writeString("dropped");
    EXPECT_EQ(clientRecorder->disconnected, 1);
    EXPECT_FALSE(accepted->cfSocketCreated());
}

TEST_F(TcpFixture, AStalledPeerIsDisconnectedAtTheUnsentLimitWithoutHarmingOthers) {
    listen(listener);
    int stalledFd = -1, healthyFd = -1;
    auto stalled = acceptClient(&stalledFd, 4096);
    auto healthy = acceptClient(&healthyFd);
    const std::vector<uint8_t> chunk = numbered(0, 64 * 1024);

    // The writer is an owner's thread, as in the servers.
    platform::Thread writer([&] {
        // At most 256 chunks of 64 KiB, 16 MiB in all, are offered to a peer that does not read. A
        // disconnection between the check and the write does no harm, because a closed socket
        // drops what is written.
        for (int i = 0; i < 256 && stalled->isConnected(); ++i) {
            std::scoped_lock guard(stalled->lock());
            stalled->writeData(chunk);
        }
    });
    writer.start();
    // The main loop keeps running while the writer works, so the join comes only after the
    // disconnection was seen.
    ASSERT_TRUE(spinUntil([&] { return clientRecorder->disconnected == 1; }));
    writer.join();
    EXPECT_FALSE(stalled->cfSocketCreated());
    EXPECT_EQ(stalled->unsentLength(), 0u);

    healthy->writeString("ok");
    std::vector<uint8_t> received;
    ASSERT_TRUE(spinUntil([&] { readNow(healthyFd, received); return received.size() == 3; }));
    EXPECT_TRUE(healthy->isConnected());
    // Both sockets report to clientRecorder, so a count still at 1 means the healthy one was not
    // dropped as well.
    EXPECT_EQ(clientRecorder->disconnected, 1);
}

struct OutgoingFixture : testing::Test {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    OVIPTCPSocketRef socket = OVIPTCPSocket::socket();
    void SetUp() override { socket->setDelegate(recorder); }
    void TearDown() override {
        socket->close();
        drainMainLoop();
    }
    // Waits for a main-thread timer of `seconds`, started now, to fire.
    static void waitPast(double seconds) {
        // The timer runs on the same main loop as the socket, so a shorter time limit still
        // pending there would have fired before this returns.
        bool fired = false;
        auto timer = platform::OneShotTimer::schedule(seconds, [&](platform::OneShotTimer&) { fired = true; });
        ASSERT_TRUE(spinUntil([&] { return fired; }));
    }
};

TEST_F(OutgoingFixture, ARefusedAttemptClosesTheSocketAndSaysSo) {
    OVIPTCPSocketRef closed = OVIPTCPSocket::socket();
    ASSERT_TRUE(closed->listenAt("127.0.0.1", 0));
    // Listening and closing again yields a port that was free a moment ago, so the connect is
    // refused instead of hanging.
    const uint16_t port = closed->sockPort();
    closed->close();   // nobody listens there now

    // Starting the attempt succeeds although nobody listens; the refusal arrives later through the
    // run loop. connectToOnPort opens the socket by itself, whereas the tests that use connectTo
    // call open() first.
    ASSERT_TRUE(socket->connectToOnPort("127.0.0.1", port));
    ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());
    ASSERT_TRUE(spinUntil([&] { return recorder->failed == 1; }));
    EXPECT_TRUE(socket->connectionWasRefused());
    EXPECT_EQ(socket->lastErrorCode(), ECONNREFUSED);
    EXPECT_FALSE(socket->cfSocketCreated());
    EXPECT_EQ(recorder->disconnected, 0);
    EXPECT_EQ(recorder->timeoutCount(), 0u);
}

TEST_F(OutgoingFixture, AnEstablishedConnectionCancelsItsTimeLimit) {
    OVIPTCPSocketRef server = OVIPTCPSocket::socket();
    auto serverRecorder = std::make_shared<Recorder>();
    server->setDelegate(serverRecorder);
    ASSERT_TRUE(server->listenAt("127.0.0.1", 0));
    ASSERT_TRUE(server->scheduleOnCurrentRunLoop());

    ASSERT_TRUE(socket->open());
    ASSERT_TRUE(socket->connectTo(kLoopback, server->sockPort(), 0.2));
    EXPECT_FALSE(socket->connectTo(kLoopback, server->sockPort(), 0.2));   // a limit is pending
    ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());
    ASSERT_TRUE(spinUntil([&] { return recorder->established == 1; }));
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(socket->peerPort(), server->sockPort());
    ASSERT_TRUE(spinUntil([&] { return serverRecorder->acceptedCount() == 1; }));

    // 0.5 s is well past the limit of 0.2 s, so a limit left running would have been reported by
    // now.
    waitPast(0.5);
    EXPECT_EQ(recorder->timeoutCount(), 0u);
    EXPECT_TRUE(socket->cfSocketCreated());
    std::scoped_lock guard(serverRecorder->mutex);
    serverRecorder->accepted.front()->close();
    server->close();
}

TEST_F(OutgoingFixture, AnAttemptThatHangsReportsItsTimeLimitAndStaysOpen) {
    // A listener whose accept queue is full drops further handshakes.
    int listenerFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = loopback();
    ASSERT_EQ(::bind(listenerFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(listenerFd, 0), 0);
    const uint16_t port = portOf(listenerFd);
    // The filler takes the one place that a backlog of 0 still leaves, and nobody accepts it, so
    // the next handshake gets no answer.
    const int filler = rawClient(port);

    ASSERT_TRUE(socket->open());
    ASSERT_TRUE(socket->connectTo(kLoopback, port, 0.2));
    ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());
    ASSERT_TRUE(spinUntil([&] { return recorder->timeoutCount() == 1; }));
    {
        std::scoped_lock guard(recorder->mutex);
        EXPECT_DOUBLE_EQ(recorder->timeouts.front(), 0.2);
    }
    // Reaching the limit only informs the delegate; closing is left to the owner.
    EXPECT_TRUE(socket->cfSocketCreated());
    EXPECT_EQ(recorder->failed + recorder->established, 0);
    ::close(filler);
    ::close(listenerFd);
}

TEST(TcpThreads, SchedulingKeepsTheOwnerThreadUntilItIsCancelled) {
    auto recorder = std::make_shared<Recorder>();
    OVIPTCPSocketRef server = OVIPTCPSocket::socket();
    server->setDelegate(recorder);
    ASSERT_TRUE(server->listenAt("127.0.0.1", 0));
    auto scheduled = std::make_unique<ScheduledOnThread>(server);
    const int fd = rawClient(server->sockPort());
    ASSERT_TRUE(spinUntil([&] { return recorder->acceptedCount() == 1; }));
    // The connection was accepted while the scheduling call was still running: on its own thread
    // the call keeps serving the socket and returns only after the cancellation below.
    EXPECT_FALSE(scheduled->returned());
    EXPECT_FALSE(server->scheduleOnCurrentRunLoop());   // already scheduled

    scheduled->thread().cancel();
    ASSERT_TRUE(spinUntil([&] { return scheduled->returned(); }, 5.0));
    EXPECT_TRUE(scheduled->result());
    scheduled.reset();
    {
        std::scoped_lock guard(recorder->mutex);
        recorder->accepted.front()->close();
    }
    server->close();
    ::close(fd);
    drainMainLoop();
}

} // namespace
