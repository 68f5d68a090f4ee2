// Two touch screens as two TUIO sources through the real UDP output: the
// bytes that reached sockets on 127.0.0.1, decoded by oscpack (through a
// model of the reference client's per-source rules) and by liblo (every
// profile, and the parts of a frame split to fit a target's bundle limit).

#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TuioSourceClientModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace output_test;
using osc_test::DecodedBundle;
using osc_test::DecodedMessage;
using testing_support::spinUntil;
using testing_support::TuioSourceClientModel;

namespace {

constexpr const char* kName = "wall@10.0.0.5";
const std::string kFirst = "wall:1@10.0.0.5";
const std::string kSecond = "wall:2@10.0.0.5";

bool isKeepAlive(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* p = bytes.data() + bytes.size() - 4;
    return p[0] == 0xff && p[1] == 0xff && p[2] == 0xff && p[3] == 0xff;   // fseq -1
}

class TUIOSourcesOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        distributor = OVTUIOOSCTrackingDataDistributor::create();
        distributor->setSourceName(kName);
        distributor->setMotionThreshold(0);
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
        center.addDistributor(distributor);
    }
    void TearDown() override { center.invalidate(); }

    // One frame of `source` into the center; waits until the output has sent it.
    void frame(std::uint32_t source, const OVBlobArray& active, const OVBlobArray& ended = {}) {
        const std::uint64_t before = distributor->framesDistributed();
        center.distributeTrackingDataForActiveBlobs(active, ended, source);
        ASSERT_TRUE(spinUntil([&] { return distributor->framesDistributed() > before; }));
    }

    ScopedScreen screen;   // 1000 x 500 pixels
    OVTrackingDataDistributionCenter center;
    OVTUIOOSCTrackingDataDistributorRef distributor;
};

// Each touch screen's finger is label 1: the client keeps two sources, each
// with its own cursor, frame numbers (none dropped as late) and alive list,
// so one source's lift leaves the other's finger alive; the resting finger's
// keep-alive is its source's; the stop ends both.
TEST_F(TUIOSourcesOutputTest, TheReferenceClientKeepsEachSourcesCursorsFramesAndEnd) {
    osc_test::RawUdpReceiver target;
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), target.port()));
    TuioSourceClientModel client;
    std::size_t delivered = 0;
    const auto deliver = [&] {
        target.poll();
        for (; delivered < target.datagrams().size(); ++delivered) client.receive(target.datagrams()[delivered]);
    };
    auto left = OVBlobLabel::labelWithInteger(1);
    auto right = OVBlobLabel::labelWithInteger(1);
    for (int i = 0; i < 5; ++i) {
        frame(1, {touch(left, 100.0f + 10.0f * static_cast<float>(i), 100, i > 0)});
        frame(2, {touch(right, 800, 400.0f - 10.0f * static_cast<float>(i), i > 0)});
    }
    ASSERT_TRUE(spinUntil([&] {
        deliver();
        return client.sources[kFirst].frames == 5 && client.sources[kSecond].frames == 5;
    }));
    EXPECT_EQ(client.sources.size(), 2u) << "no frame of the bare name";
    ASSERT_EQ(client.sources[kFirst].cursors.count(1), 1u);
    ASSERT_EQ(client.sources[kSecond].cursors.count(1), 1u);
    EXPECT_FLOAT_EQ(client.sources[kFirst].cursors[1].first, 0.14f);
    EXPECT_FLOAT_EQ(client.sources[kSecond].cursors[1].second, 0.28f);   // TUIO y runs upwards

    frame(1, {}, {touch(left, 140, 100, true)});
    frame(2, {touch(right, 810, 360, true)});
    ASSERT_TRUE(spinUntil([&] {
        deliver();
        return client.sources[kSecond].frames == 6 && client.sources[kFirst].frames == 6;
    }));
    EXPECT_TRUE(client.sources[kFirst].cursors.empty()) << "source 1's finger lifted";
    ASSERT_EQ(client.sources[kSecond].cursors.count(1), 1u) << "source 2's finger goes on";
    EXPECT_FLOAT_EQ(client.sources[kSecond].cursors[1].first, 0.81f);

    distributor->setKeepAliveInterval(0.05);
    ASSERT_TRUE(spinUntil([&] {
        target.poll();
        return std::count_if(target.datagrams().begin() + static_cast<std::ptrdiff_t>(delivered),
                             target.datagrams().end(), isKeepAlive) >= 4;
    }));
    deliver();
    EXPECT_EQ(client.sources[kSecond].cursors.size(), 1u) << "its keep-alive keeps the resting finger";
    EXPECT_TRUE(client.sources[kFirst].cursors.empty());

    {
        std::scoped_lock lock(distributor->lock());
        distributor->stopDistributor();
    }
    deliver();
    EXPECT_EQ(client.cursorCount(), 0u) << "the last frame of each source lets its finger go";
    for (const std::string& name : {kFirst, kSecond}) {
        const TuioSourceClientModel::Source& source = client.sources[name];
        SCOPED_TRACE(name);
        EXPECT_EQ(source.dropped, 0) << "its frame numbers are its own";
        EXPECT_EQ(source.added, 1);
        EXPECT_EQ(source.removed, 1);
        std::vector<std::int32_t> numbered;
        std::copy_if(source.frameNumbers.begin(), source.frameNumbers.end(), std::back_inserter(numbered),
                     [](std::int32_t fseq) { return fseq > 0; });
        EXPECT_TRUE(std::adjacent_find(numbered.begin(), numbered.end(),
                                       [](std::int32_t a, std::int32_t b) { return b != a + 1; }) == numbered.end())
            << "one more per frame of this source";
    }
}

std::string stringArg(const DecodedMessage& m, std::size_t i) { return std::get<std::string>(m.args.at(i)); }

// The source string of a bundle as its profile carries it: the "source"
// message of 2Dcur (and 2Dblb, which must agree), TUIO 2.0's frm source.
std::string sourceOf(const DecodedBundle& bundle) {
    std::set<std::string> named;
    for (const DecodedMessage& m : bundle.messages) {
        if (m.path == "/tuio2/frm") named.insert(stringArg(m, 3));
        if (m.path.starts_with("/tuio/") && stringArg(m, 0) == "source") named.insert(stringArg(m, 1));
    }
    EXPECT_EQ(named.size(), 1u);
    return named.empty() ? std::string() : *named.begin();
}

std::size_t aliveCount(const DecodedBundle& bundle) {
    for (const DecodedMessage& m : bundle.messages) {
        if (m.path == "/tuio2/alv") return m.args.size();
        if (m.path == "/tuio/2Dcur" && stringArg(m, 0) == "alive") return m.args.size() - 1;
    }
    return 0;
}

// Every profile names each source: "name:N@address" in TUIO 1.1's source
// message and TUIO 2.0's own instance syntax alike; a frame split to fit a
// bundle limit names its source in every part, with that source's whole
// alive list.
TEST_F(TUIOSourcesOutputTest, EveryProfileAndEveryPartOfASplitFrameNamesItsSource) {
    std::map<OVTUIOProfile, std::unique_ptr<osc_test::LoTuioServer>> peers;
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        auto& peer = peers[profile] = std::make_unique<osc_test::LoTuioServer>();
        auto target = OVTUIOOSCTrackingDataReceiver::create(std::string("127.0.0.1"), peer->port());
        ASSERT_TRUE(target);
        target->setProfile(profile);
        ASSERT_TRUE(distributor->addTUIOClient(target));
    }
    const auto received = [&](std::size_t count) {
        return spinUntil([&] {
            bool all = true;
            for (auto& entry : peers) {
                entry.second->poll();
                all = all && entry.second->bundles().size() >= count;
            }
            return all;
        });
    };
    frame(1, {touch(OVBlobLabel::labelWithInteger(1), 100, 100, false)});
    frame(2, {touch(OVBlobLabel::labelWithInteger(1), 900, 100, false)});
    ASSERT_TRUE(received(2));
    std::map<OVTUIOProfile, std::size_t> whole;
    for (auto& [profile, peer] : peers) {
        SCOPED_TRACE(std::string(OVTUIOProfileName(profile)));
        ASSERT_EQ(peer->bundles().size(), 2u);
        EXPECT_EQ(sourceOf(peer->bundles()[0]), kFirst);
        EXPECT_EQ(sourceOf(peer->bundles()[1]), kSecond);
        whole[profile] = peer->bundles().size();
    }

    // Twenty touches of source 2 in bundles of at most 400 bytes.
    distributor->setMaxBundleSize(400);
    OVBlobArray many;
    for (int i = 1; i <= 20; ++i)
        many.push_back(touch(OVBlobLabel::labelWithInteger(i), 40.0f * static_cast<float>(i), 250, false));
    frame(2, many);
    ASSERT_TRUE(received(4));   // at least two parts everywhere
    for (auto& [profile, peer] : peers) {
        SCOPED_TRACE(std::string(OVTUIOProfileName(profile)));
        const auto& bundles = peer->bundles();
        ASSERT_GT(bundles.size(), whole[profile] + 1) << "split into parts";
        for (std::size_t i = whole[profile]; i < bundles.size(); ++i) {
            EXPECT_EQ(sourceOf(bundles[i]), kSecond) << "part " << i;
            EXPECT_EQ(aliveCount(bundles[i]), 20u) << "part " << i;
        }
    }
}

} // namespace
