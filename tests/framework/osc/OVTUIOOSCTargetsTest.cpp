// The OSC output's targets as they are named and reached: liblo's URL forms,
// one target per endpoint, frames too big for one datagram split into
// bundles every part of which a decoder we did not write (liblo) reads whole,
// broadcast on the loopback's broadcast address, and multicast inside a
// network namespace of the test's own.

#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "framework/tuio/OVTUIOTargetAddress.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/NetworkNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <cstring>
#include <set>

using namespace output_test;
using testing_support::spinUntil;

namespace {

TEST(TUIOTargetAddressTest, TheFormsOfATargetAndHowTheyAreWrittenBack) {
    using T = OVTUIOTransport;
    using P = OVTUIOProfile;
    struct Case {
        const char* text;
        std::optional<OVTUIOTargetAddress> parsed;
        const char* written;   // text() of the parsed target
    };
    const Case cases[] = {
        {"127.0.0.1:3333", OVTUIOTargetAddress{"127.0.0.1", 3333}, "127.0.0.1:3333"},
        {"  host.lan:3334 ", OVTUIOTargetAddress{"host.lan", 3334}, "host.lan:3334"},
        {"osc.udp://host:3333/2Dcur", OVTUIOTargetAddress{"host", 3333}, "host:3333"},
        {"osc.udp://host:3333", OVTUIOTargetAddress{"host", 3333}, "host:3333"},
        {"osc.udp://host:3333/", OVTUIOTargetAddress{"host", 3333}, "host:3333"},
        {"OSC.UDP://host:3333/2dcur", OVTUIOTargetAddress{"host", 3333}, "host:3333"},
        {"osc.udp://239.255.0.1:3333/2Dcur+2Dblb", OVTUIOTargetAddress{"239.255.0.1", 3333, T::udp, P::cursorAndBlob2D},
         "osc.udp://239.255.0.1:3333/2Dcur+2Dblb"},
        {"osc.udp://host:3333/tuio2", OVTUIOTargetAddress{"host", 3333, T::udp, P::tuio2}, "osc.udp://host:3333/tuio2"},
        {"osc.tcp://host:3333/2Dcur", OVTUIOTargetAddress{"host", 3333, T::tcp, P::cursor2D}, "osc.tcp://host:3333/2Dcur"},
        {"osc.tcp://host:3333", OVTUIOTargetAddress{"host", 3333, T::tcp, P::cursor2D}, "osc.tcp://host:3333/2Dcur"},
        {"host", OVTUIOTargetAddress{"host", 0}, "host:0"},
        {"host:33x3", OVTUIOTargetAddress{"host", 0}, "host:0"},
        {"osc.udp://host:3333/2Dobj", std::nullopt, ""},
        {"osc.unix://host:3333/2Dcur", std::nullopt, ""},
        {"http://host:3333", std::nullopt, ""},
        {"   ", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = OVTUIOTargetAddress::parse(c.text);
        EXPECT_EQ(parsed, c.parsed);
        if (!parsed) continue;
        EXPECT_EQ(parsed->text(), c.written);
        EXPECT_EQ(OVTUIOTargetAddress::parse(parsed->text()), parsed) << "written back, read again";
    }
    EXPECT_TRUE(OVTUIOOSCTrackingDataDistributor::canSendTo(OVTUIOTargetAddress{"h", 1}));
    EXPECT_TRUE(OVTUIOOSCTrackingDataDistributor::canSendTo(OVTUIOTargetAddress{"h", 1, T::udp, P::tuio2}));
    EXPECT_FALSE(OVTUIOOSCTrackingDataDistributor::canSendTo(OVTUIOTargetAddress{"h", 1, T::tcp, P::cursor2D}));
}

// What one frame looked like at a liblo receiver: every bundle's size on the
// wire and what it carried.
struct ReceivedPart {
    std::vector<std::int32_t> alive;
    std::vector<std::int32_t> sets;
    std::optional<std::int32_t> fseq;
    std::string source;
};

ReceivedPart partOf(const osc_test::DecodedBundle& bundle) {
    ReceivedPart part;
    for (const osc_test::DecodedMessage& message : bundle.messages) {
        const auto& command = std::get<std::string>(message.args.at(0));
        if (command == "source") part.source = std::get<std::string>(message.args.at(1));
        if (command == "fseq") part.fseq = std::get<std::int32_t>(message.args.at(1));
        if (command == "set") part.sets.push_back(std::get<std::int32_t>(message.args.at(1)));
        if (command == "alive") {
            for (std::size_t i = 1; i < message.args.size(); ++i) part.alive.push_back(std::get<std::int32_t>(message.args[i]));
        }
    }
    return part;
}

class OSCTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        distributor->setMotionThreshold(0);
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
        center.addDistributor(distributor);
    }
    void TearDown() override { center.invalidate(); }

    // A frame of `count` new touches spread over the screen (the touches of
    // the last such frame end in it).
    void sendTouches(std::size_t count) {
        OVBlobArray touches;
        for (std::size_t i = 0; i < count; ++i) {
            touches.push_back(touch(OVBlobLabel::labelWithInteger(static_cast<std::int32_t>(_nextLabel++)),
                                    10.0f + 13.0f * static_cast<float>(i), 20.0f + 6.0f * static_cast<float>(i), false));
        }
        center.distributeTrackingDataForActiveBlobs(touches, _touches);
        _touches = touches;
    }
    // Ends the touches of the last frame.
    void endTouches() {
        if (!_touches.empty()) center.distributeTrackingDataForActiveBlobs({}, _touches);
        _touches.clear();
    }
    std::int32_t firstLabelOfLastFrame() const { return _touches.empty() ? 0 : _touches.front()->label()->intLabel(); }

    ScopedScreen screen;
    OVTrackingDataDistributionCenter center;
    OVTUIOOSCTrackingDataDistributorRef distributor = OVTUIOOSCTrackingDataDistributor::create();

private:
    OVBlobArray _touches;
    std::int32_t _nextLabel = 1;
};

// A frame over the limit is split: every part a datagram within the limit
// that liblo reads whole, with the source, the whole alive list and the same
// fseq; together the parts carry every set exactly once. The limit is 4,096
// on this machine unless set; a 10-touch frame stays one bundle.
TEST_F(OSCTargetsTest, AFrameOverTheLimitIsSplitAndEveryPartIsWhole) {
    struct Case {
        std::size_t touches;
        std::size_t maxBundleSize;   // 0: by destination
        std::size_t limit;
        std::size_t bundles;
    };
    const Case cases[] = {
        {10, 0, 4096, 1},
        {72, 0, 4096, 2},
        {72, 1472, 1472, 5},
        {22, 1472, 1472, 1},
        {23, 1472, 1472, 2},
    };
    std::int32_t lastFseq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.touches) + " touches, limit " + std::to_string(c.limit));
        osc_test::LoTuioServer liblo;
        osc_test::RawUdpReceiver raw;
        ASSERT_TRUE(liblo.isValid());
        distributor->setMaxBundleSize(c.maxBundleSize);
        ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), liblo.port()));
        ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("localhost"), raw.port()));
        sendTouches(c.touches);
        ASSERT_TRUE(spinUntil([&] {
            liblo.poll();
            raw.poll();
            return liblo.bundles().size() >= c.bundles && raw.datagrams().size() >= c.bundles;
        }));
        EXPECT_EQ(liblo.looseMessages(), 0);
        ASSERT_EQ(liblo.bundles().size(), c.bundles);
        ASSERT_EQ(raw.datagrams().size(), c.bundles);
        std::multiset<std::int32_t> sets;
        const ReceivedPart first = partOf(liblo.bundles()[0]);
        for (std::size_t i = 0; i < c.bundles; ++i) {
            const ReceivedPart part = partOf(liblo.bundles()[i]);
            EXPECT_LE(raw.datagrams()[i].size(), c.limit) << "part " << i;
            EXPECT_FALSE(part.source.empty());
            EXPECT_EQ(part.alive.size(), c.touches) << "the whole alive list in every part";
            EXPECT_EQ(part.fseq, first.fseq) << "one frame number for every part";
            sets.insert(part.sets.begin(), part.sets.end());
        }
        ASSERT_TRUE(first.fseq);
        EXPECT_GT(*first.fseq, lastFseq) << "a new frame";
        lastFseq = *first.fseq;
        EXPECT_EQ(sets.size(), c.touches);
        const std::int32_t firstLabel = firstLabelOfLastFrame();
        for (std::int32_t id = firstLabel; id < firstLabel + static_cast<std::int32_t>(c.touches); ++id)
            EXPECT_EQ(sets.count(id), 1u) << "touch " << id;
        endTouches();
        ASSERT_TRUE(spinUntil([&] {
            liblo.poll();
            return liblo.bundles().size() > c.bundles;
        })) << "the frame that ends them";
        for (const auto& receiver : distributor->receivers())
            distributor->removeTUIOClient(std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver));
    }
}

// A broadcast target gets SO_BROADCAST: the loopback's broadcast address
// reaches a receiver bound to the wildcard address (liblo's), frame after
// frame, without one failed send.
TEST_F(OSCTargetsTest, ABroadcastTargetReachesAReceiverOnTheWildcardAddress) {
    osc_test::LoTuioServer liblo;
    ASSERT_TRUE(liblo.isValid());
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.255.255.255"), liblo.port()));
    auto target = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(distributor->receivers().front());
    EXPECT_TRUE(target->destination().broadcast);
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        sendTouches(frame);
        ASSERT_TRUE(spinUntil([&] {
            liblo.poll();
            return liblo.bundles().size() >= frame;
        })) << "frame " << frame;
    }
    EXPECT_EQ(partOf(liblo.bundles()[2]).alive.size(), 3u);
    EXPECT_EQ(target->firstSendErrorCode(), 0);
}

// Which destinations are which, as the targets are told apart.
TEST(OVDestinationTest, LoopbackBroadcastAndMulticastAddresses) {
    auto classify = [](const char* dotted) {
        in_addr address{};
        EXPECT_EQ(inet_pton(AF_INET, dotted, &address), 1);
        return OVClassifyDestination(address.s_addr);
    };
    EXPECT_EQ(classify("127.0.0.1"), (OVDestination{true, false, false}));
    EXPECT_EQ(classify("127.255.255.255"), (OVDestination{true, true, false}));
    EXPECT_EQ(classify("255.255.255.255"), (OVDestination{false, true, false}));
    EXPECT_EQ(classify("239.255.0.1"), (OVDestination{false, false, true}));
    EXPECT_EQ(classify("224.0.0.1"), (OVDestination{false, false, true}));
    EXPECT_EQ(classify("192.0.2.77").multicast, false);
}

// Multicast, inside a namespace of the test's own: a tap device with a route
// for 224.0.0.0/4 gives the group somewhere to go, and the copy looped back to
// this machine shows what went out. liblo, joined to the group, reads every
// frame; the datagrams carry the TTL set (1 unless told otherwise).
TEST(OSCMulticastTest, AMulticastGroupIsReadByAJoinedReceiverWithTheTTLSet) {
    testing_support::NetworkNamespace network;
    if (!network.active()) GTEST_SKIP() << network.whyNot();
    if (network.run("ip tuntap add dev brenvo0 mode tap && ip link set brenvo0 up && "
                    "ip addr add 10.77.0.1/24 dev brenvo0 && ip route add 224.0.0.0/4 dev brenvo0") != 0)
        GTEST_SKIP() << "no tap device in the namespace (ip tuntap)";
    ScopedScreen screen;
    OVTrackingDataDistributionCenter center;
    auto distributor = OVTUIOOSCTrackingDataDistributor::create();
    distributor->setMotionThreshold(0);
    ASSERT_TRUE(distributor->startDistributorWithObject({}));
    center.addDistributor(distributor);

    // A raw member of the group that reads each datagram's TTL.
    const int member = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(member, 0);
    const int reuse = 1;   // liblo's member binds the same port
    ASSERT_EQ(::setsockopt(member, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse), 0);
    sockaddr_in any = testing_support::loopback(0);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(member, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    const std::uint16_t port = testing_support::portOf(member);
    ip_mreq join{};
    inet_pton(AF_INET, "239.255.0.1", &join.imr_multiaddr);
    ASSERT_EQ(::setsockopt(member, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
    const int on = 1;
    ASSERT_EQ(::setsockopt(member, IPPROTO_IP, IP_RECVTTL, &on, sizeof on), 0);
    osc_test::LoTuioServer liblo("239.255.0.1", port);
    ASSERT_TRUE(liblo.isValid());

    auto readTTLs = [&] {
        std::vector<int> ttls;
        for (;;) {
            std::uint8_t data[8192];
            alignas(cmsghdr) char control[64];
            iovec io{data, sizeof data};
            msghdr header{};
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            if (::recvmsg(member, &header, MSG_DONTWAIT) < 0) return ttls;
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                    int ttl = 0;
                    std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                    ttls.push_back(ttl);
                }
            }
        }
    };

    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("239.255.0.1"), port));
    std::vector<int> ttls;
    for (int ttl : {1, 4}) {
        SCOPED_TRACE(ttl);
        distributor->setMulticastTTL(ttl);
        const std::size_t before = liblo.bundles().size();
        center.distributeTrackingDataForActiveBlobs({touch(OVBlobLabel::labelWithInteger(ttl), 100, 100, false)}, {});
        ASSERT_TRUE(spinUntil([&] {
            liblo.poll();
            const std::vector<int> more = readTTLs();
            ttls.insert(ttls.end(), more.begin(), more.end());
            return liblo.bundles().size() > before && !ttls.empty();
        }));
        EXPECT_EQ(ttls.back(), ttl);
        ttls.clear();
    }
    auto target = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(distributor->receivers().front());
    EXPECT_TRUE(target->destination().multicast);
    EXPECT_EQ(target->firstSendErrorCode(), 0);
    center.invalidate();
    distributor.reset();
    ::close(member);
}

} // namespace
