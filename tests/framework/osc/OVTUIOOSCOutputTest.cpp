// The TUIO/OSC output end to end on loopback: frames go into a real
// distribution center and come out of UDP sockets that liblo (an OSC
// implementation we did not write) or plain sockets read.

#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/MainLoopSpin.h"

#include "LWOSC/LWOSCArgument.h"
#include "platform/AppInfo.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

using namespace output_test;
using osc_test::DecodedBundle;
using osc_test::DecodedMessage;
using testing_support::spinUntil;

namespace {

// Frames fed into the center go to the distributor, which sends a UDP datagram to each target, and
// the test polls its own receiving sockets for it. Delivery is asynchronous and frames that wait
// together are merged, so a test that counts frames waits for each to arrive before feeding the
// next.
class OSCOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        distributor = OVTUIOOSCTrackingDataDistributor::create();
        // The delegate is set before a target can be added, so each connection is recorded. The
        // distributor is started before the center can hand it a frame; an empty object starts it
        // with no targets.
        distributor->setDelegate(&delegate);
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
        center.addDistributor(distributor);
    }
    void TearDown() override { center.invalidate(); }

    // One frame into the center (the polling thread's call).
    void feed(const OVBlobArray& active, const OVBlobArray& ended = {}) {
        center.distributeTrackingDataForActiveBlobs(active, ended);
    }

    // The expected positions below fit a screen 1000 wide and 500 high whose y axis is turned over
    // on output.
    ScopedScreen screen;
    // The distributor is given only the address of the delegate, so the delegate is declared first
    // and destroyed after the center and the distributor.
    RecordingDelegate delegate;
    OVTrackingDataDistributionCenter center;
    OVTUIOOSCTrackingDataDistributorRef distributor;
};

// Both at and get throw, on a missing argument or one of another type, so a malformed message
// fails the test instead of giving a wrong value.
std::int32_t intArg(const DecodedMessage& m, std::size_t i) { return std::get<std::int32_t>(m.args.at(i)); }
float floatArg(const DecodedMessage& m, std::size_t i) { return std::get<float>(m.args.at(i)); }
std::string stringArg(const DecodedMessage& m, std::size_t i) { return std::get<std::string>(m.args.at(i)); }

// The messages of one bundle as "<first argument>:<type tags>" for a compact
// comparison of structure and order.
std::vector<std::string> shape(const DecodedBundle& bundle) {
    std::vector<std::string> out;
    for (const auto& m : bundle.messages) {
        EXPECT_EQ(m.path, "/tuio/2Dcur");
        // The type tags include the first argument's own s: "set:sifffff" is the word, the session
        // id and five floats.
        out.push_back(stringArg(m, 0) + ":" + m.types);
    }
    return out;
}

} // namespace

TEST_F(OSCOutputTest, LibloDecodesEveryFrameWithItsMessagesAndValues) {
    osc_test::LoTuioServer peer;
    ASSERT_TRUE(peer.isValid());
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), peer.port()));

    auto a = OVBlobLabel::labelWithInteger(1);
    auto b = OVBlobLabel::labelWithInteger(2);
    // Frame 0: two new touches. Frame 1: A moves 100 px, B stays. Frame 2: A
    // has ended, B stays.
    // One at a time: frames that wait together are merged into one.
    auto arrived = [&](std::size_t count) {
        // The wait ends at count or more, so a surplus bundle does not hang it; the exact number
        // is checked once all frames are in.
        return spinUntil([&] {
            peer.poll();
            return peer.bundles().size() >= count;
        });
    };
    feed({touch(a, 500, 250, false), touch(b, 100, 400, false)});
    ASSERT_TRUE(arrived(1));
    feed({touch(a, 600, 250, true), touch(b, 100, 400, true)});
    ASSERT_TRUE(arrived(2));
    feed({touch(b, 100, 400, true)}, {touch(a, 600, 250, true)});
    ASSERT_TRUE(arrived(3));
    const auto& bundles = peer.bundles();
    ASSERT_EQ(bundles.size(), 3u);
    EXPECT_EQ(peer.looseMessages(), 0);

    EXPECT_EQ(shape(bundles[0]), (std::vector<std::string>{"source:ss", "alive:sii", "set:sifffff", "set:sifffff", "fseq:si"}));
    // Only touches that are new or have moved get a set message, so B, at rest, appears in alive
    // alone. In the last frame nothing moved and no set is left.
    EXPECT_EQ(shape(bundles[1]), (std::vector<std::string>{"source:ss", "alive:sii", "set:sifffff", "fseq:si"}));
    EXPECT_EQ(shape(bundles[2]), (std::vector<std::string>{"source:ss", "alive:si", "fseq:si"}));

    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const auto& m = bundles[i].messages;
        EXPECT_EQ(stringArg(m.front(), 1), OVTUIOConstantsSourceName());
        EXPECT_EQ(intArg(m.back(), 1), intArg(bundles[0].messages.back(), 1) + static_cast<std::int32_t>(i))
            << "fseq of bundle " << i;
        // A real time tag, not "immediately".
        EXPECT_FALSE(bundles[i].time.sec == 0 && bundles[i].time.frac == 1);
    }
    // Frame 0: A at (500, 250) -> (0.5, 0.5); B at (100, 400) -> (0.1, 0.2).
    const auto& setA = bundles[0].messages[2];
    // Argument 0 is the word set, 1 the session id, 2 and 3 the position, 4 and 5 the motion and 6
    // the acceleration; the last three are 0 for a new touch.
    EXPECT_EQ(intArg(setA, 1), 1);
    EXPECT_FLOAT_EQ(floatArg(setA, 2), 0.5f);
    EXPECT_FLOAT_EQ(floatArg(setA, 3), 0.5f);
    for (std::size_t i = 4; i <= 6; ++i) EXPECT_FLOAT_EQ(floatArg(setA, i), 0.0f);
    const auto& setB = bundles[0].messages[3];
    EXPECT_EQ(intArg(setB, 1), 2);
    // 100 / 1000 = 0.1, and 1 - 400 / 500 = 0.2 because y is turned over.
    EXPECT_FLOAT_EQ(floatArg(setB, 2), 0.1f);
    EXPECT_FLOAT_EQ(floatArg(setB, 3), 0.2f);
    EXPECT_EQ(intArg(bundles[0].messages[1], 1), 1);
    EXPECT_EQ(intArg(bundles[0].messages[1], 2), 2);
    // Frame 1: only A moved, to x 0.6; both are alive.
    EXPECT_EQ(intArg(bundles[1].messages[2], 1), 1);
    EXPECT_FLOAT_EQ(floatArg(bundles[1].messages[2], 2), 0.6f);
    // Frame 2: only B is alive.
    EXPECT_EQ(intArg(bundles[2].messages[1], 1), 2);
}

TEST_F(OSCOutputTest, EveryTargetReceivesIdenticalBytesForEveryFrame) {
    osc_test::RawUdpReceiver first, second;
    // Two ids for the same machine: the host text counts, not the address.
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), first.port()));
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("localhost"), second.port()));

    auto label = OVBlobLabel::labelWithInteger(7);
    constexpr int kFrames = 20;
    for (int i = 0; i < kFrames; ++i) {
        // x grows by 10 in each frame, from 0 to 190, so no frame repeats the one before; only the
        // first touch is new.
        feed({touch(label, 10.0f * static_cast<float>(i), 100, i > 0)});
        ASSERT_TRUE(spinUntil([&] {   // one at a time: frames that wait together are merged
            first.poll();
            second.poll();
            const auto count = static_cast<std::size_t>(i) + 1;
            return first.datagrams().size() >= count && second.datagrams().size() >= count;
        }));
    }
    ASSERT_EQ(first.datagrams().size(), static_cast<std::size_t>(kFrames));
    // Whole datagrams are compared, time tags included, so the targets must not get separately
    // timed copies of a frame.
    EXPECT_EQ(first.datagrams(), second.datagrams());
    // An OSC bundle starts with this word and its NUL, 8 bytes together.
    EXPECT_EQ(std::memcmp(first.datagrams()[0].data(), "#bundle", 8), 0);
}

TEST_F(OSCOutputTest, AddingTargetsAnswersWhetherOneWasAdded) {
    struct Case {
        std::optional<std::string> host;
        std::uint16_t port;
        bool added;
        const char* why;
    };
    // The rows run against one distributor and build on each other: the second and third are
    // refused only because the first added the target. Nothing has to listen on these ports, as
    // UDP sends without a connection.
    const Case cases[] = {
        {std::string("127.0.0.1"), 3333, true, "a new target"},
        {std::string("127.0.0.1"), 3333, false, "the same target again"},
        {std::string("localhost"), 3333, false, "another host text for the same address and port"},
        {std::string("localhost"), 3334, true, "the same address, another port"},
        {std::string("127.0.0.1"), 0, false, "port 0"},
        {std::string("no-such-host.invalid"), 3333, false, "a host that does not resolve"},
        {std::nullopt, 3333, false, "no host"},
    };
    std::size_t expectedTargets = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(distributor->addTUIOClientAtHost(c.host, c.port), c.added) << c.why;
        if (c.added) ++expectedTargets;
        EXPECT_EQ(distributor->receiverCount(), expectedTargets) << c.why;
    }
    // Only the two added targets are announced, with the host text as it was given, not the
    // resolved address.
    EXPECT_EQ(delegate.connected(),
              (std::vector<std::string>{"127.0.0.1:3333:TUIO:OSC:UDP", "localhost:3334:TUIO:OSC:UDP"}));
}

TEST(OSCTargetTest, ReceiverIdInfoAndAddressOfLocalhost) {
    auto target = OVTUIOOSCTrackingDataReceiver::create(std::string("localhost"), 3334);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->receiverID(), "localhost:3334:TUIO:OSC:UDP");
    EXPECT_TRUE(target->isConnected());
    EXPECT_TRUE(target->isActive());

    const auto& info = target->infoDictionary();
    EXPECT_EQ(std::get<std::string>(info.at(kOrvaneTrackingReceiverInfoName)), "localhost:3334:TUIO:OSC:UDP");
    const auto& name = std::get<std::string>(info.at(kOrvaneTrackingReceiverInfoHumanReadableName));
    EXPECT_NE(name.find("localhost"), std::string::npos) << name;
    EXPECT_NE(name.find("3334"), std::string::npos) << name;
    std::string version = platform::infoValue("CFBundleShortVersionString");
    EXPECT_EQ(std::get<std::string>(info.at(kOrvaneTrackingReceiverInfoVersion)), version.empty() ? "unknown" : version);
    // The icon may be absent, but only when the named image is absent as well.
    EXPECT_EQ(std::get<platform::ImageRef>(info.at(kOrvaneTrackingReceiverInfoIcon)) != nullptr,
              platform::Image::named("tuio-image") != nullptr);

    const auto& sa = target->peerSocketAddress();
    ASSERT_EQ(sa.size(), 16u);
    sockaddr_in in{};
    // The address is held as plain bytes, so it is copied into a sockaddr_in rather than read
    // through a cast pointer, which could be misaligned.
    std::memcpy(&in, sa.data(), sizeof in);
    EXPECT_EQ(in.sin_family, AF_INET);
    EXPECT_EQ(ntohs(in.sin_port), 3334);
    EXPECT_EQ(ntohl(in.sin_addr.s_addr), INADDR_LOOPBACK);
    // 3334 = 13 * 256 + 6, so the bytes are 13 and 6.
    EXPECT_EQ(sa[2], 3334 >> 8);  // the port, big-endian
    EXPECT_EQ(sa[3], 3334 & 0xff);
    for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(sa[i], 0u);
}

TEST_F(OSCOutputTest, StopSendsALastEmptyFrameRemovesEveryTargetAndSendsNothingAfterwards) {
    osc_test::RawUdpReceiver first, second;
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), first.port()));
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), second.port()));
    auto label = OVBlobLabel::labelWithInteger(3);
    feed({touch(label, 1, 1, false)});
    ASSERT_TRUE(spinUntil([&] {
        first.poll();
        second.poll();
        return first.datagrams().size() == 1 && second.datagrams().size() == 1;
    }));

    {
        // stopDistributor is called with the distributor's lock held, in a block of its own so
        // that the lock is free again for the checks and feeds that follow.
        std::scoped_lock lock(distributor->lock());
        distributor->stopDistributor();
    }
    EXPECT_EQ(distributor->receiverCount(), 0u);
    EXPECT_EQ(distributor->server(), nullptr);
    auto removed = delegate.disconnected();
    // The test leaves the order of removal open, so both lists are sorted before they are
    // compared.
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected{"127.0.0.1:" + std::to_string(first.port()) + ":TUIO:OSC:UDP",
                                      "127.0.0.1:" + std::to_string(second.port()) + ":TUIO:OSC:UDP"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    // Before the targets went: one last frame, nobody alive, the next number.
    ASSERT_TRUE(spinUntil([&] {
        first.poll();
        second.poll();
        return first.datagrams().size() == 2 && second.datagrams().size() == 2;
    }));
    for (const auto* peer : {&first, &second}) {
        const auto& last = peer->datagrams()[1];
        EXPECT_EQ(last.size(), OVTUIOOSCFrameWriter().frameSize(0, 0)) << "source, empty alive, fseq";
        auto fseqOf = [](const std::vector<std::uint8_t>& bytes) {
            // The frame number is the last argument of the last message, so it fills the final 4
            // bytes, big-endian: 00 00 01 02 reads as 256 + 2 = 258.
            const std::uint8_t* p = bytes.data() + bytes.size() - 4;
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        };
        EXPECT_EQ(fseqOf(last), fseqOf(peer->datagrams()[0]) + 1);
    }

    for (int i = 0; i < 5; ++i) feed({touch(label, 1, 1, true)});
    // A restarted output with one new target: once its first frame arrives,
    // every frame fed while stopped has been handled by the center.
    osc_test::RawUdpReceiver control;
    {
        std::scoped_lock lock(distributor->lock());
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
    }
    // The restart brings back none of the old targets, so only the control is served.
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), control.port()));
    feed({touch(label, 1, 1, true)});
    ASSERT_TRUE(spinUntil([&] {
        control.poll();
        return !control.datagrams().empty();
    }));
    // The old sockets are still open, so a datagram sent to them by mistake would be picked up
    // here.
    first.poll();
    second.poll();
    EXPECT_EQ(first.datagrams().size(), 2u);
    EXPECT_EQ(second.datagrams().size(), 2u);
}

TEST_F(OSCOutputTest, ForeignReceiversAndOtherObjectsAreIgnored) {
    osc_test::RawUdpReceiver peer;
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), peer.port()));
    auto mine = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(distributor->receivers().at(0));

    // A receiver of the same id that this distributor does not hold.
    auto stranger = OVTUIOOSCTrackingDataReceiver::create(std::string("127.0.0.1"), peer.port());
    distributor->removeTUIOClient(stranger);
    EXPECT_EQ(distributor->receiverCount(), 1u);

    // A string is no packet and is ignored, while a lone message is sent as it is, without a
    // bundle. That the message is the only datagram to arrive shows that the string sent nothing.
    mine->consumeTrackingData(std::string("not a packet"));
    auto message = LWOSCMessage::messageWithLWOSCAddress(OVTUIOOSCServer::tuioProfileAddress());
    mine->consumeTrackingData(LWOSCPacketRef(message));
    ASSERT_TRUE(spinUntil([&] {
        peer.poll();
        return !peer.datagrams().empty();
    }));
    ASSERT_EQ(peer.datagrams().size(), 1u);
    EXPECT_EQ(peer.datagrams()[0], message->packetizedData());

    // A receiver that quits is taken out of its distributor, so the removal after it finds nothing
    // and causes no second report.
    mine->receiverShouldQuit();
    EXPECT_EQ(distributor->receiverCount(), 0u);
    distributor->removeTUIOClient(mine);  // already gone
    EXPECT_EQ(delegate.disconnected().size(), 1u);
}

// One target per profile: each gets its own profile's bundle of every frame
// (liblo decodes each), with the same session id and position, and a
// keep-alive in each profile's own mark (fseq -1; the last frame id again).
TEST_F(OSCOutputTest, EachTargetGetsItsProfileOfEveryFrameAndKeepAlive) {
    std::map<OVTUIOProfile, std::unique_ptr<osc_test::LoTuioServer>> peers;
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        auto& peer = peers[profile] = std::make_unique<osc_test::LoTuioServer>();
        auto target = OVTUIOOSCTrackingDataReceiver::create(std::string("127.0.0.1"), peer->port());
        ASSERT_TRUE(target);
        // The profile is set before the target is added, so that its first frame already has it.
        target->setProfile(profile);
        ASSERT_TRUE(distributor->addTUIOClient(target));
    }
    feed({touch(OVBlobLabel::labelWithInteger(9), 250, 100, false)});
    auto received = [&](std::size_t count) {
        return spinUntil([&] {
            bool all = true;
            for (auto& entry : peers) {
                // Each peer is polled on each pass, also after one was found short, so that none
                // falls behind.
                entry.second->poll();
                all = all && entry.second->bundles().size() >= count;
            }
            return all;
        });
    };
    ASSERT_TRUE(received(1));
    // The interval is set only after the first frame has arrived everywhere, so that bundle 0 is
    // the frame and bundle 1 the keep-alive.
    distributor->setKeepAliveInterval(0.05);
    ASSERT_TRUE(received(2));   // the keep-alive of the resting touch

    std::map<OVTUIOProfile, std::vector<std::string>> paths;
    for (auto& [profile, peer] : peers) {
        SCOPED_TRACE(std::string(OVTUIOProfileName(profile)));
        ASSERT_EQ(peer->looseMessages(), 0);
        for (const DecodedBundle& bundle : {peer->bundles()[0], peer->bundles()[1]}) {
            bool sawSet = false;
            for (const DecodedMessage& m : bundle.messages) {
                // Picks the messages that carry a touch. The path is checked first because
                // stringArg throws when the first argument is no string, as with the frame id in a
                // /tuio2/frm message.
                const bool set = m.path == "/tuio2/ptr" || (m.path.starts_with("/tuio/") && stringArg(m, 0) == "set");
                if (!set) continue;
                sawSet = true;
                // In a /tuio2/ptr message the session id is argument 0 and x argument 3; in the
                // other profiles the word set comes first, so the id is 1 and x is 2. Either way x
                // is 250 / 1000 = 0.25.
                const std::size_t first = m.path == "/tuio2/ptr" ? 0 : 1;
                EXPECT_EQ(intArg(m, first), 9);
                EXPECT_FLOAT_EQ(floatArg(m, first + (m.path == "/tuio2/ptr" ? 3 : 1)), 0.25f);
            }
            // Without this a bundle with no touch at all would pass, since the checks above would
            // not run.
            EXPECT_TRUE(sawSet);
        }
        const DecodedBundle& frame = peer->bundles()[0];
        const DecodedBundle& keepAlive = peer->bundles()[1];
        if (profile == OVTUIOProfile::tuio2) {
            EXPECT_EQ(frame.messages.front().path, "/tuio2/frm");
            EXPECT_EQ(frame.messages.back().path, "/tuio2/alv");
            EXPECT_EQ(intArg(keepAlive.messages.front(), 0), intArg(frame.messages.front(), 0));
        } else {
            EXPECT_EQ(stringArg(keepAlive.messages.back(), 0), "fseq");
            EXPECT_EQ(intArg(keepAlive.messages.back(), 1), -1);
            // Blob messages must be there for the combined profile and absent for the others, so
            // the comparison works in both directions.
            const bool blobs = std::any_of(frame.messages.begin(), frame.messages.end(),
                                           [](const DecodedMessage& m) { return m.path == "/tuio/2Dblb"; });
            EXPECT_EQ(blobs, profile == OVTUIOProfile::cursorAndBlob2D);
        }
    }
}
