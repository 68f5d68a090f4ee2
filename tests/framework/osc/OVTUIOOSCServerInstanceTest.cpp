// The OSC server and the OSC/TUIO server on loopback: what they send, what
// they hand their delegate, and that nothing leaves after invalidate().

#include "framework/osc/OVTUIOOSCServer.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"

#include "LWOSC/LWOSCArgument.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <mutex>

using testing_support::spinUntil;

namespace {

// The port is passed in host byte order and the address in network order. The sender check further
// down, which applies ntohs() to a port before making its endpoint, relies on the same convention.
OVEndpoint loopback(std::uint16_t port) { return OVEndpointMake(htonl(INADDR_LOOPBACK), port); }

// Makes a new message on each call. Two calls with the same value encode to the same bytes, so a
// test can send one and compare what arrived with another.
LWOSCMessageRef message(std::int32_t value) {
    auto m = LWOSCMessage::messageWithLWOSCAddress(OVTUIOOSCServer::tuioProfileAddress());
    m->attachArgument(LWOSCArgument::argumentWithInt(value));
    return m;
}

// Counts the calls and, separately, those that carry an error object, so that a test can tell a
// report without an error from no report at all.
struct NetworkErrorRecorder : OVTUIOOSCServerNetworkErrorDelegate {
    void tuioOscServerNetworkErrorDidOccur(OVTUIOOSCServer*, const OVError* error) override {
        ++calls;
        if (error != nullptr) ++withError;
    }
    std::atomic<int> calls{0};
    std::atomic<int> withError{0};
};

// Copies each packet and its sender under one lock, so that entry i of both vectors belongs to the
// same datagram even if a delivery overlaps with count().
struct DispatchRecorder : OVOSCServerDispatchDelegate {
    void oscServerDidReceiveOSCPacket(OVOSCServer*, const std::vector<std::uint8_t>& packet, const OVEndpoint& from) override {
        std::scoped_lock guard(mutex);
        packets.push_back(packet);
        senders.push_back(from);
    }
    std::size_t count() {
        std::scoped_lock guard(mutex);
        return packets.size();
    }
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<OVEndpoint> senders;
};

} // namespace

TEST(OVTUIOOSCServerInstanceTest, SendsEachPacketAsOneDatagramFromASystemChosenPort) {
    auto server = OVTUIOOSCServer::create(4444, std::string("10.1.2.3"));  // both are ignored
    ASSERT_TRUE(server);
    auto socket = server->socket();
    ASSERT_TRUE(socket);
    // Open but unbound is the starting state here: a UDP socket needs no bind to send, and its
    // port is still undecided.
    EXPECT_GE(socket->nativeSocketHandle(), 0) << "opened";
    EXPECT_FALSE(socket->isBound());

    osc_test::RawUdpReceiver peer;
    // Goes out ahead of the real message, so that if the empty bundle produced a datagram it would
    // take position 0 and fail the comparison below.
    auto empty = LWOSCBundle::bundleWithTimestamp(std::nullopt);
    server->sendOSCPacket(*empty, loopback(peer.port()));  // encodes to nothing: not sent
    auto m = message(42);
    server->sendOSCPacket(*m, loopback(peer.port()));
    ASSERT_TRUE(spinUntil([&] {
        peer.poll();
        return !peer.datagrams().empty();
    }));
    EXPECT_EQ(peer.datagrams().at(0), m->packetizedData());
    EXPECT_NE(socket->sockPort(), 0) << "the system picked a port at the first send";

    server->invalidate();
    EXPECT_EQ(server->socket(), nullptr);
    // The local reference keeps the socket object alive after the server has let go of it, which
    // is what allows its handle to be examined here.
    EXPECT_LT(socket->nativeSocketHandle(), 0) << "closed";
    server->sendOSCPacket(*message(43), loopback(peer.port()));  // does nothing, raises nothing
    server->invalidate();                                         // harmless again

    // Control: a datagram sent afterwards through another server arrives
    // alone, so nothing was sent after invalidate().
    auto other = OVTUIOOSCServer::create();
    ASSERT_TRUE(other);
    other->sendOSCPacket(*message(44), loopback(peer.port()));
    ASSERT_TRUE(spinUntil([&] {
        peer.poll();
        // Waits for at least two rather than exactly two, and leaves the exact count to the check
        // below. Had message 43 gone out, it would have been sent before 44 and would show up as
        // an extra datagram or at position 1.
        return peer.datagrams().size() >= 2;
    }));
    EXPECT_EQ(peer.datagrams().size(), 2u);
    EXPECT_EQ(peer.datagrams().at(1), message(44)->packetizedData());
    other->invalidate();
}

// The sender never reads what arrives at its own port: a flood of datagrams
// to it costs the main thread nothing (they stay in the kernel's small
// buffer, which drops the rest), and its frames still go out.
TEST(OVTUIOOSCServerInstanceTest, DatagramsArrivingAtTheSendersPortAreNotRead) {
    auto server = OVTUIOOSCServer::create();
    ASSERT_TRUE(server);
    auto socket = server->socket();
    osc_test::RawUdpReceiver peer;
    // This send has to come before the flood: it makes the system pick the port that sockPort()
    // then gives as the target.
    server->sendOSCPacket(*message(1), loopback(peer.port()));
    ASSERT_TRUE(spinUntil([&] {
        peer.poll();
        return peer.datagrams().size() == 1;
    }));
    const int flooder = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(flooder, 0);
    const OVEndpoint target = loopback(socket->sockPort());
    const char datagram[64] = {};
    for (int i = 0; i < 1000; ++i)
        ::sendto(flooder, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(target.data()), target.size());
    // Gives the event loop many chances to deliver a read notification. If anything in the process
    // were listening on this socket, the waiting datagrams would be drained in these passes.
    for (int pass = 0; pass < 200; ++pass) QCoreApplication::processEvents();
    int unread = 0;
    ASSERT_EQ(::ioctl(socket->nativeSocketHandle(), FIONREAD, &unread), 0);
    // For a UDP socket on Linux, FIONREAD gives the size of the next waiting datagram, not the sum
    // of them all. So 64 means that at least one is still queued, and 0 would mean that none is.
    EXPECT_EQ(unread, static_cast<int>(sizeof datagram)) << "what arrived was read (or not kept at all)";
    int kept = 0;
    socklen_t length = sizeof kept;
    ASSERT_EQ(::getsockopt(socket->nativeSocketHandle(), SOL_SOCKET, SO_RCVBUF, &kept, &length), 0);
    // Linux doubles the size requested through SO_RCVBUF and reports the doubled value, so a limit
    // of 8192 here corresponds to a request of at most 4096 bytes.
    EXPECT_LE(kept, 8192) << "the kernel keeps a full receive buffer for a socket nobody reads";
    server->sendOSCPacket(*message(2), loopback(peer.port()));
    EXPECT_TRUE(spinUntil([&] {
        peer.poll();
        return peer.datagrams().size() == 2;
    }));
    ::close(flooder);
    server->invalidate();
}

TEST(OVTUIOOSCServerInstanceTest, ASendErrorReachesTheDelegateWithoutAnErrorAndLaterSendsGoOut) {
    auto server = OVTUIOOSCServer::create();
    ASSERT_TRUE(server);
    NetworkErrorRecorder recorder;
    server->setDelegate(&recorder);

    // The limited broadcast address without SO_BROADCAST: the system refuses.
    server->sendOSCPacket(*message(1), OVEndpointMake(htonl(INADDR_BROADCAST), 9));
    // Read straight after the send, with no spinning: the delegate must have been called by the
    // time sendOSCPacket() returns.
    EXPECT_EQ(recorder.calls.load(), 1);
    EXPECT_EQ(recorder.withError.load(), 0);

    osc_test::RawUdpReceiver peer;
    server->sendOSCPacket(*message(2), loopback(peer.port()));
    ASSERT_TRUE(spinUntil([&] {
        peer.poll();
        return !peer.datagrams().empty();
    }));
    EXPECT_EQ(peer.datagrams().at(0), message(2)->packetizedData());
    // A bare nullptr has no delegate type to deduce, so the type is named. The recorder is
    // declared after the server and is destroyed before it, hence the detaching first.
    server->setDelegate<NetworkErrorRecorder>(nullptr);
    server->invalidate();
}

TEST(OVOSCServerTest, WithoutLocalAddressTheSocketIsNeitherOpenedNorBound) {
    // A port alone must not lead to binding, so both the "any port" value 0 and a definite port
    // are tried without an address.
    for (std::uint16_t port : {std::uint16_t{0}, std::uint16_t{4556}}) {
        auto server = OVOSCServer::create(port);
        ASSERT_TRUE(server);
        EXPECT_LT(server->socket()->nativeSocketHandle(), 0);
        EXPECT_FALSE(server->socket()->isBound());
    }
}

TEST(OVOSCServerTest, ABoundServerHandsEveryDatagramToItsDelegate) {
    // Port 0 lets the system choose a free one, which sockPort() reports below, so the test does
    // not depend on a fixed port being available.
    auto server = OVOSCServer::create(0, std::string("127.0.0.1"));
    ASSERT_TRUE(server);
    auto socket = server->socket();
    ASSERT_TRUE(socket->isBound());
    DispatchRecorder recorder;
    server->setDelegate(&recorder);
    ASSERT_TRUE(socket->scheduleOnCurrentRunLoop());  // the main thread: attaches and returns

    int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(socket->sockPort());
    // Deliberately not a valid OSC packet: the delegate must get the bytes as they came, with no
    // decoding or filtering before it.
    const std::string bytes = "not even OSC";
    ASSERT_EQ(::sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(spinUntil([&] { return recorder.count() == 1; }));
    EXPECT_EQ(std::string(recorder.packets[0].begin(), recorder.packets[0].end()), bytes);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ::getsockname(sender, reinterpret_cast<sockaddr*>(&from), &len);
    // The sender was never bound or connected, so getsockname() gives its port but only the
    // wildcard address. The loopback address is therefore written out, and just the port is taken
    // from the system.
    EXPECT_EQ(recorder.senders[0], OVEndpointMake(htonl(INADDR_LOOPBACK), ntohs(from.sin_port)));
    ::close(sender);

    // Closes the socket while the recorder still exists, since the recorder leaves scope before
    // the server does.
    std::scoped_lock lock(socket->lock());
    socket->close();
}

TEST(OVOSCServerTest, BindingATakenAddressGivesNoServer) {
    auto holder = OVOSCServer::create(0, std::string("127.0.0.1"));
    ASSERT_TRUE(holder);
    // A socket that binds with SO_REUSEADDR can share a UDP port with another
    // such socket on Linux; a foreign, exclusive holder cannot be shared.
    int exclusive = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays zero, so the system picks a free one at bind; getsockname() then writes it
    // back into the same structure for the attempt below.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(exclusive, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(exclusive, reinterpret_cast<sockaddr*>(&sa), &len);
    EXPECT_EQ(OVOSCServer::create(ntohs(sa.sin_port), std::string("127.0.0.1")), nullptr);
    // The .invalid domain is reserved and never resolves, so this covers an address that cannot be
    // looked up, as opposed to one that is taken.
    EXPECT_EQ(OVOSCServer::create(1, std::string("no-such-host.invalid")), nullptr);
    ::close(exclusive);
    holder->socket()->close();
}
