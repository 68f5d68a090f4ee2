// osc.tcp targets of the TUIO/TCP output against liblo's TCP server (what
// "oscdump osc.tcp://:PORT" runs): every frame arrives as a bundle liblo
// reads, in the target's profile; a receiver that goes away and comes back
// on the same port is connected to again, the first frame setting every
// living touch; the target says where it stands.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/tcp/OVTUIOTCPTrackingDataDistributor.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <memory>
#include <string>

using namespace output_test;
using osc_test::DecodedBundle;
using osc_test::LoTuioServer;
using testing_support::spinUntil;

namespace {

class TCPTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        distributor = OVTUIOTCPTrackingDataDistributor::create();
        // Targets only: no server of its own.
        ASSERT_TRUE(distributor->startDistributorWithObject(OVTUIOTCPStartConfiguration{0, OVTUIOProfile::cursor2D, false}));
        ASSERT_EQ(distributor->port(), 0);
        center.addDistributor(distributor);
    }
    void TearDown() override { center.invalidate(); }
    void feed(const OVBlobArray& active) { center.distributeTrackingDataForActiveBlobs(active, {}); }
    OVTUIOTCPTargetReceiverRef target(std::uint16_t port, OVTUIOProfile profile = OVTUIOProfile::cursor2D) {
        return OVTUIOTCPTargetReceiver::create("127.0.0.1", port, htonl(INADDR_LOOPBACK), profile);
    }
    bool received(LoTuioServer& peer, std::size_t count) {
        return spinUntil([&] {
            peer.poll();
            return peer.bundles().size() >= count;
        });
    }

    ScopedScreen screen;
    OVTrackingDataDistributionCenter center;
    OVTUIOTCPTrackingDataDistributorRef distributor;
};

std::string firstWord(const osc_test::DecodedMessage& m) { return std::get<std::string>(m.args.at(0)); }

} // namespace

TEST_F(TCPTargetTest, LibloReadsEveryFrameAndTheTargetReconnectsWithEveryLivingTouch) {
    auto peer = std::make_unique<LoTuioServer>(LO_TCP);
    ASSERT_TRUE(peer->isValid());
    const std::uint16_t port = peer->port();
    auto tcp = target(port);
    ASSERT_TRUE(distributor->addTUIOTCPTarget(tcp));
    ASSERT_TRUE(spinUntil([&] { return tcp->state() == OVTUIOTCPTargetReceiver::State::connected; }));
    EXPECT_EQ(tcp->stateText(), "connected");

    auto resting = OVBlobLabel::labelWithInteger(1), moving = OVBlobLabel::labelWithInteger(2);
    for (int i = 0; i < 5; ++i) {
        feed({touch(resting, 100, 100, i > 0), touch(moving, 200.0f + 100.0f * static_cast<float>(i), 300, i > 0)});
        ASSERT_TRUE(received(*peer, static_cast<std::size_t>(i) + 1));
    }
    ASSERT_EQ(peer->looseMessages(), 0);
    const DecodedBundle& last = peer->bundles().back();
    ASSERT_EQ(last.messages.size(), 4u) << "source, alive, the moving touch's set, fseq";
    EXPECT_EQ(firstWord(last.messages[2]), "set");
    EXPECT_EQ(std::get<std::int32_t>(last.messages[2].args.at(1)), 2);
    EXPECT_FLOAT_EQ(std::get<float>(last.messages[2].args.at(2)), 0.6f);

    // The receiver goes away: the target waits, then tries again and again.
    peer.reset();
    feed({touch(resting, 100, 100, true), touch(moving, 700, 300, true)});
    ASSERT_TRUE(spinUntil([&] { return tcp->state() != OVTUIOTCPTargetReceiver::State::connected; }));
    ASSERT_TRUE(spinUntil([&] { return tcp->stateText().starts_with("reconnecting in "); }));

    // It comes back on the same port: the first frame sets both touches,
    // though only one moved.
    peer = std::make_unique<LoTuioServer>(LO_TCP, std::to_string(port).c_str());
    ASSERT_TRUE(peer->isValid());
    ASSERT_TRUE(spinUntil([&] { return tcp->state() == OVTUIOTCPTargetReceiver::State::connected; }, 30.0));
    EXPECT_EQ(tcp->connections(), 2u);
    feed({touch(resting, 100, 100, true), touch(moving, 800, 300, true)});
    ASSERT_TRUE(received(*peer, 1));
    int sets = 0;
    for (const auto& m : peer->bundles().front().messages) sets += firstWord(m) == "set";
    EXPECT_EQ(sets, 2);

    // Removed, it closes and stays away.
    tcp->receiverShouldQuit();
    ASSERT_TRUE(spinUntil([&] { return distributor->receiverCount() == 0; }));
}

TEST_F(TCPTargetTest, ATargetReceivesItsProfile) {
    LoTuioServer peer(LO_TCP);
    auto tcp = target(peer.port(), OVTUIOProfile::tuio2);
    ASSERT_TRUE(distributor->addTUIOTCPTarget(tcp));
    ASSERT_TRUE(spinUntil([&] { return tcp->state() == OVTUIOTCPTargetReceiver::State::connected; }));
    feed({touch(OVBlobLabel::labelWithInteger(4), 250, 100, false)});
    ASSERT_TRUE(received(peer, 1));
    const auto& messages = peer.bundles().front().messages;
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].path, "/tuio2/frm");
    EXPECT_EQ(messages[1].path, "/tuio2/ptr");
    EXPECT_EQ(messages[2].path, "/tuio2/alv");
}

TEST_F(TCPTargetTest, ATargetNobodyListensOnBacksOffAndSaysSo) {
    std::uint16_t port;
    {
        LoTuioServer gone(LO_TCP);
        port = gone.port();
    }
    auto tcp = target(port);
    ASSERT_TRUE(distributor->addTUIOTCPTarget(tcp));
    ASSERT_TRUE(spinUntil([&] { return tcp->stateText() == "reconnecting in 250 ms"; }));   // the first wait
    ASSERT_TRUE(spinUntil([&] { return tcp->stateText() == "reconnecting in 500 ms"; }));   // twice as long
    EXPECT_EQ(tcp->connections(), 0u);
    {
        std::scoped_lock lock(distributor->lock());
        distributor->stopDistributor();
    }
    EXPECT_EQ(distributor->receiverCount(), 0u);
}

// liblo's own tool, as a user runs it: "oscdump osc.tcp://:PORT" prints every
// message of the target's frames. Skipped where oscdump is not installed.
TEST_F(TCPTargetTest, OscdumpOfATCPURLPrintsEveryFrame) {
    if (std::system("command -v oscdump >/dev/null 2>&1") != 0) GTEST_SKIP() << "oscdump is not installed";
    std::uint16_t port;
    {
        LoTuioServer probe(LO_TCP);   // a port free a moment ago
        port = probe.port();
    }
    const std::string output = ::testing::TempDir() + "oscdump-" + std::to_string(::getpid()) + ".txt";
    const std::string command = "exec oscdump -L osc.tcp://:" + std::to_string(port) + " > " + output + " 2>&1";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto tcp = target(port);
    ASSERT_TRUE(distributor->addTUIOTCPTarget(tcp));
    ASSERT_TRUE(spinUntil([&] { return tcp->state() == OVTUIOTCPTargetReceiver::State::connected; }, 30.0));
    auto label = OVBlobLabel::labelWithInteger(8);
    auto printed = [&] {
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int i = 0; i < 3; ++i) {
        feed({touch(label, 100.0f * static_cast<float>(i + 1), 250, i > 0)});
        ASSERT_TRUE(spinUntil([&] {
            const std::string text = printed();
            std::size_t count = 0;
            for (std::size_t at = text.find("\"fseq\""); at != std::string::npos; at = text.find("\"fseq\"", at + 1)) ++count;
            return count >= static_cast<std::size_t>(i) + 1;
        })) << printed();
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    const std::string text = printed();
    EXPECT_NE(text.find("/tuio/2Dcur ss \"source\""), std::string::npos) << text;
    EXPECT_NE(text.find("/tuio/2Dcur sifffff \"set\" 8 0.3"), std::string::npos) << text;
    std::remove(output.c_str());
}

// Two touch screens as two sources over osc.tcp: each frame names its
// source ("name:N@address"); a target that connects again learns each
// source's resting finger from its first frame of that source.
TEST_F(TCPTargetTest, EachSourceIsNamedAndAReconnectedTargetLearnsEverySourcesRestingTouch) {
    distributor->setSourceName("wall@10.0.0.5");
    auto peer = std::make_unique<LoTuioServer>(LO_TCP);
    ASSERT_TRUE(peer->isValid());
    const std::uint16_t port = peer->port();
    auto tcp = target(port);
    ASSERT_TRUE(distributor->addTUIOTCPTarget(tcp));
    ASSERT_TRUE(spinUntil([&] { return tcp->state() == OVTUIOTCPTargetReceiver::State::connected; }));
    auto left = OVBlobLabel::labelWithInteger(1), right = OVBlobLabel::labelWithInteger(1);
    const auto frame = [&](std::uint32_t source, const OVBlobRef& blob) {
        center.distributeTrackingDataForActiveBlobs({blob}, {}, source);
    };
    // What one bundle says: its source string and the ids of its sets.
    const auto summary = [](const DecodedBundle& bundle) {
        std::string source;
        std::vector<std::int32_t> sets;
        for (const auto& m : bundle.messages) {
            if (firstWord(m) == "source") source = std::get<std::string>(m.args.at(1));
            if (firstWord(m) == "set") sets.push_back(std::get<std::int32_t>(m.args.at(1)));
        }
        return std::make_pair(source, sets);
    };
    using Summary = std::pair<std::string, std::vector<std::int32_t>>;
    frame(1, touch(left, 100, 100, false));
    ASSERT_TRUE(received(*peer, 1));
    frame(2, touch(right, 900, 100, false));
    ASSERT_TRUE(received(*peer, 2));
    EXPECT_EQ(summary(peer->bundles()[0]), (Summary{"wall:1@10.0.0.5", {1}}));
    EXPECT_EQ(summary(peer->bundles()[1]), (Summary{"wall:2@10.0.0.5", {1}}));

    peer.reset();
    frame(1, touch(left, 100, 100, true));
    ASSERT_TRUE(spinUntil([&] { return tcp->state() != OVTUIOTCPTargetReceiver::State::connected; }));
    peer = std::make_unique<LoTuioServer>(LO_TCP, std::to_string(port).c_str());
    ASSERT_TRUE(peer->isValid());
    ASSERT_TRUE(spinUntil([&] { return tcp->state() == OVTUIOTCPTargetReceiver::State::connected; }, 30.0));
    // Both fingers rest: frames for a target that knew them carry no set.
    frame(1, touch(left, 100, 100, true));
    ASSERT_TRUE(received(*peer, 1));
    frame(2, touch(right, 900, 100, true));
    ASSERT_TRUE(received(*peer, 2));
    frame(2, touch(right, 900, 100, true));
    ASSERT_TRUE(received(*peer, 3));
    EXPECT_EQ(summary(peer->bundles()[0]), (Summary{"wall:1@10.0.0.5", {1}}));
    EXPECT_EQ(summary(peer->bundles()[1]), (Summary{"wall:2@10.0.0.5", {1}})) << "its first frame of source 2 too";
    EXPECT_EQ(summary(peer->bundles()[2]), (Summary{"wall:2@10.0.0.5", {}})) << "then resting touches are not repeated";
    tcp->receiverShouldQuit();
    ASSERT_TRUE(spinUntil([&] { return distributor->receiverCount() == 0; }));
}
