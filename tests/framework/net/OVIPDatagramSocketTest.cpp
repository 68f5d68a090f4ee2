// UDP sockets on loopback: queueing per endpoint, reading in parts, the send
// queue with its per-destination limit, hard send errors, and the event path.
// Sockets are scheduled on the main thread (attaching returns at once there),
// except where a test is about an owner's thread.

#include "framework/net/OVIPUDPSocket.h"
#include "tests/framework/net/NetTestSupport.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace net_test;
using testing_support::drainMainLoop;
using testing_support::spinUntil;

namespace {

// Gives each test its own recorder and its own socket. The socket starts neither open nor bound,
// so a test can queue datagrams before calling open() or listen() and see what waiting does to
// them.
struct UdpFixture : testing::Test {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    OVIPUDPSocketRef socket = OVIPUDPSocket::socket();

    void SetUp() override { socket->setDelegate(recorder); }
    void TearDown() override {
        // Closing comes first, then the main loop is drained, so that work still pending there
        // runs while the fixture's socket and recorder exist. Both members are destroyed only
        // after TearDown().
        socket->close();
        drainMainLoop();
    }
    // Bound to 127.0.0.1 on a free port and scheduled.
    void listen() {
        // Port 0 lets the system pick a free port, which tests read back through sockPort(). A
        // failed ASSERT_ leaves only this helper, not the test that called it.
        ASSERT_TRUE(socket->listenAt("127.0.0.1", 0));
        ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());
    }
    // Nonzero while the socket asks the run loop for write events. It is also 0 when there is no
    // run loop source, so a zero means something only for a scheduled socket.
    unsigned writeMask() const {
        CFRunLoopSourceRef source = socket->runLoopSource();
        return source ? (source->selectEventMask() & platform::kSelectWriteEvent) : 0;
    }
};

TEST_F(UdpFixture, ListeningBindsWithoutCountingAsListening) {
    ASSERT_TRUE(socket->listenAt(std::nullopt, 0));
    EXPECT_TRUE(socket->isBound());
    EXPECT_FALSE(socket->isListening());
    EXPECT_FALSE(socket->isConnectionOriented());
    EXPECT_NE(socket->sockPort(), 0);
    EXPECT_EQ(socket->sockHostString(), "0.0.0.0");
}

TEST_F(UdpFixture, AnUnscheduledSocketCanBeScheduledAgain) {
    listen();
    socket->unscheduleFromRunLoop();
    EXPECT_FALSE(socket->runLoopSource());
    ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());
    // The datagram is sent only after the second scheduling, so its arrival shows that the new
    // source delivers events.
    RawUdp peer;
    peer.sendTo(socket->sockPort(), {1, 2, 3});
    EXPECT_TRUE(spinUntil([&] { return socket->availableDataCount() == 3; }));
}

TEST_F(UdpFixture, DatagramsAreQueuedPerSenderAndReadInParts) {
    listen();
    RawUdp first, second;
    first.sendTo(socket->sockPort(), numbered(0, 10));
    // Waiting after each send gives every datagram a report of its own. A report carries the total
    // now readable over all senders, not the size of the new datagram: 10, then 10 + 20 = 30, then
    // 30 + 6 = 36.
    ASSERT_TRUE(spinUntil([&] { return socket->availableDataCount() == 10; }));
    first.sendTo(socket->sockPort(), numbered(10, 20));
    ASSERT_TRUE(spinUntil([&] { return socket->availableDataCount() == 30; }));
    second.sendTo(socket->sockPort(), numbered(100, 6));
    ASSERT_TRUE(spinUntil([&] { return socket->availableDataCount() == 36; }));
    EXPECT_EQ(recorder->availableReports(), (std::vector<unsigned>{10, 30, 36}));

    // The named sender is served first, in parts.
    OVEndpoint from = second.endpoint();
    // The endpoint works both ways: going in it names the preferred sender, coming out it names
    // the sender whose bytes were returned.
    uint8_t part[4] = {};
    ASSERT_EQ(socket->recvfrom(part, sizeof part, &from), 4u);
    EXPECT_EQ(std::vector<uint8_t>(part, part + 4), numbered(100, 4));
    EXPECT_EQ(from, second.endpoint());
    // Reading 4 of the 6 bytes keeps the rest of the datagram, unlike the system's recvfrom(),
    // which discards what does not fit. Bytes 104 and 105 are still there, and the total falls
    // from 36 to 30.
    EXPECT_EQ(socket->receiveDataFromEndpoint(&from), numbered(104, 2));
    EXPECT_EQ(socket->availableDataCount(), 30u);

    // That sender has nothing left: the next read names the other one.
    EXPECT_EQ(socket->receiveDataFromEndpoint(&from), numbered(0, 10));
    EXPECT_EQ(from, first.endpoint());
    std::vector<uint8_t> collected;
    // A null endpoint accepts any sender. Both calls append to the same vector, 5 bytes and then
    // the other 15 of the 20-byte datagram.
    EXPECT_EQ(socket->receiveOntoData(collected, 5, nullptr), 5u);
    EXPECT_EQ(socket->receiveOntoData(collected, nullptr), 15u);
    EXPECT_EQ(collected, numbered(10, 20));
    EXPECT_EQ(socket->availableDataCount(), 0u);
    EXPECT_FALSE(socket->receiveDataFromEndpoint(&from));
    EXPECT_EQ(socket->recvfrom(part, sizeof part, &from), 0u);
}

TEST_F(UdpFixture, AZeroLengthDatagramIsConsumedAndDoesNotHoldBackTheNext) {
    listen();
    RawUdp peer;
    peer.sendTo(socket->sockPort(), {});
    peer.sendTo(socket->sockPort(), {'a', 'b', 'c', 0});
    ASSERT_TRUE(spinUntil([&] { return socket->availableDataCount() == 4; }));
    // The terminating zero stays in the string, so the expected value needs an explicit length of
    // 4; without it the literal would end at "abc".
    EXPECT_EQ(socket->receiveStringFromEndpoint(nullptr), std::string("abc\0", 4));
    EXPECT_EQ(recorder->availableReports(), (std::vector<unsigned>{4}));
}

TEST_F(UdpFixture, StringsGoOutZeroTerminatedAndEmptyOrAddresslessSendsDoNothing) {
    ASSERT_TRUE(socket->open());
    RawUdp peer;
    const OVEndpoint to = peer.endpoint();
    socket->sendString("abc", &to);
    EXPECT_EQ(peer.receive(), (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    // The report is there without running the main loop: on an open socket the datagram goes out
    // within the call. Its length counts the terminator, 3 + 1 = 4.
    EXPECT_EQ(recorder->sentReports(), (std::vector<unsigned>{4}));

    socket->sendData({1, 2, 3}, nullptr);     // no endpoint, not connected
    socket->sendData({}, &to);                 // empty
    socket->sendString("\xff", &to);           // not valid UTF-8
    EXPECT_EQ(socket->queuedDatagramCount(), 0u);
    EXPECT_EQ(recorder->sentReports().size(), 1u);
}

TEST_F(UdpFixture, AConnectedPeerIsTheDefaultDestinationAndConnectingDropsInput) {
    listen();
    RawUdp peer;
    peer.sendTo(socket->sockPort(), {9, 9});
    // The datagram must already be in the socket's queue before connecting, or the later count of
    // 0 would not show that input was dropped.
    ASSERT_TRUE(spinUntil([&] { return socket->availableDataCount() == 2; }));

    EXPECT_FALSE(socket->setPeer("127.0.0.1", 0));
    ASSERT_TRUE(socket->setPeer("127.0.0.1", peer.port()));
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(socket->availableDataCount(), 0u);
    EXPECT_EQ(socket->peerPort(), peer.port());
    socket->sendData({7}, nullptr);
    EXPECT_EQ(peer.receive(), (std::vector<uint8_t>{7}));
}

TEST_F(UdpFixture, AnUnopenedSocketKeepsOnlyTheNewest64DatagramsPerDestination) {
    RawUdp peer;
    const OVEndpoint to = peer.endpoint();
    // Of datagrams 0 to 99 the oldest 36 are pushed out, leaving 36 to 99, which is 64.
    for (int i = 0; i < 100; ++i) socket->sendData({static_cast<uint8_t>(i)}, &to);
    EXPECT_EQ(socket->queuedDatagramCount(), kOVDatagramSocketMaxQueuedPerEndpoint);
    EXPECT_TRUE(recorder->sentReports().empty());

    ASSERT_TRUE(socket->open());
    // The new datagram joins the full queue before anything is sent, so 36 is pushed out as well
    // and 37 to 100 go out. This also shows that open() alone does not send the queue.
    socket->sendData({100}, &to);   // the queue drains, oldest first
    EXPECT_EQ(socket->queuedDatagramCount(), 0u);
    for (int i = 37; i <= 100; ++i) ASSERT_EQ(peer.receive(), (std::vector<uint8_t>{static_cast<uint8_t>(i)}));
    EXPECT_EQ(recorder->sentReports().size(), 64u);
}

TEST_F(UdpFixture, AHardSendErrorIsReportedAndDroppedWhileOtherDestinationsAreServed) {
    RawUdp good;
    const OVEndpoint reachable = good.endpoint();
    // Broadcast without SO_BROADCAST fails at once with EACCES.
    const OVEndpoint broadcast = OVEndpointMake(htonl(INADDR_BROADCAST), good.port());
    socket->sendData({1}, &broadcast);
    socket->sendData({2}, &reachable);   // both wait: the socket is not open yet
    listen();

    socket->sendData({3}, &reachable);
    EXPECT_EQ(recorder->errors, 1);
    EXPECT_EQ(socket->lastErrorCode(), EACCES);
    EXPECT_EQ(socket->queuedDatagramCount(), 0u);
    EXPECT_EQ(good.receive(), (std::vector<uint8_t>{2}));
    EXPECT_EQ(good.receive(), (std::vector<uint8_t>{3}));
    // With nothing left to send, no write event may stay requested; a UDP socket is nearly always
    // writable and would keep waking the loop.
    EXPECT_EQ(writeMask(), 0u);

    // The failed datagram is not tried again; a new one fails on its own.
    socket->sendData({4}, &reachable);
    EXPECT_EQ(good.receive(), (std::vector<uint8_t>{4}));
    EXPECT_EQ(recorder->errors, 1);
    socket->sendData({5}, &broadcast);
    EXPECT_EQ(recorder->errors, 2);
    EXPECT_EQ(socket->queuedDatagramCount(), 0u);
}

// One datagram to many endpoints in sendmmsg() batches: a refused endpoint in
// the middle of a batch is told apart by its own code and does not keep the
// datagram from the endpoints after it, in this batch or the next.
TEST_F(UdpFixture, SendingToEachTellsEveryRefusedEndpointApart) {
    listen();
    RawUdp first, second;
    const OVEndpoint broadcast = OVEndpointMake(htonl(INADDR_BROADCAST), first.port());
    const OVEndpoint a = first.endpoint(), b = second.endpoint();
    struct Case {
        const char* name;
        std::vector<const OVEndpoint*> endpoints;
    };
    const Case cases[] = {
        {"refused in the middle", {&a, &broadcast, &b}},
        {"refused first and last", {&broadcast, &a, &b, &broadcast}},
        {"only refused", {&broadcast, &broadcast}},
        // More than one batch, the refused ones at both sides of its border.
        {"across batches", [&] {
             // All entries start as the first peer. Index kBatch - 1 ends the first batch and
             // kBatch begins the second; with the last entry going to the second peer, the first
             // one gets (kBatch + 3) - 3 = kBatch datagrams.
             std::vector<const OVEndpoint*> many(OVIPDatagramSocket::kBatch + 3, &a);
             many[OVIPDatagramSocket::kBatch - 1] = &broadcast;
             many[OVIPDatagramSocket::kBatch] = &broadcast;
             many.back() = &b;
             return many;
         }()},
    };
    const std::vector<uint8_t> bytes{7, 8, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int errorsBefore = recorder->errors;
        // The -1 matches neither success nor EACCES, so an entry that sendToEach() leaves
        // unwritten fails the check.
        std::vector<int> errors(c.endpoints.size(), -1);
        socket->sendToEach(bytes.data(), bytes.size(), c.endpoints, errors);
        size_t toFirst = 0, toSecond = 0, refused = 0;
        for (size_t i = 0; i < c.endpoints.size(); ++i) {
            // Compares addresses, not values: the endpoint lists point at the locals above.
            const bool isRefused = c.endpoints[i] == &broadcast;
            EXPECT_EQ(errors[i], isRefused ? EACCES : 0) << "endpoint " << i;
            refused += isRefused;
            toFirst += c.endpoints[i] == &a;
            toSecond += c.endpoints[i] == &b;
        }
        // The recorder lives through all cases, so only the difference counts. The same endpoint
        // listed twice is reported twice, as in "only refused".
        EXPECT_EQ(recorder->errors - errorsBefore, static_cast<int>(refused));
        EXPECT_EQ(socket->queuedDatagramCount(), 0u);
        // Reading exactly what was sent also empties the peers for the next case.
        for (size_t i = 0; i < toFirst; ++i) ASSERT_EQ(first.receive(), bytes);
        for (size_t i = 0; i < toSecond; ++i) ASSERT_EQ(second.receive(), bytes);
    }
    EXPECT_EQ(writeMask(), 0u);
}

TEST(UdpThreads, SendsFromAnOwnerThreadWhileEventsArriveOnTheMainThread) {
    auto recorder = std::make_shared<Recorder>();
    OVIPUDPSocketRef receiver = OVIPUDPSocket::socket();
    receiver->setDelegate(recorder);
    ASSERT_TRUE(receiver->listenAt("127.0.0.1", 0));
    // Held by pointer so that the thread can be ended before the receiver is closed, not at the
    // end of the scope.
    auto scheduled = std::make_unique<ScheduledOnThread>(receiver);

    OVIPUDPSocketRef sender = OVIPUDPSocket::socket();
    ASSERT_TRUE(sender->setPeer("127.0.0.1", receiver->sockPort()));
    constexpr int kDatagrams = 200;
    platform::Thread writer([&] {
        for (int i = 0; i < kDatagrams; ++i) {
            // The lock is taken anew for each datagram, so it is free between sends.
            std::scoped_lock guard(sender->lock());
            sender->sendData(numbered(static_cast<uint8_t>(i), 8), nullptr);
        }
    });
    writer.start();
    size_t received = 0;
    ASSERT_TRUE(spinUntil([&] {
        while (receiver->receiveDataFromEndpoint(nullptr)) ++received;
        return received == kDatagrams;
    }));
    writer.join();
    // Away from the main thread, scheduling holds its caller for as long as the socket stays
    // scheduled.
    EXPECT_FALSE(scheduled->returned());
    scheduled.reset();   // cancels the owner's thread: scheduling returns then
    receiver->close();
    sender->close();
    drainMainLoop();
}

} // namespace
