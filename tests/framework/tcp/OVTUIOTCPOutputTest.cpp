// The TUIO/TCP server output against plain TCP clients on loopback: what
// arrives is split by its 4-byte lengths, and each bundle is read by liblo
// (an OSC implementation we did not write) message by message.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/tcp/OVTUIOTCPTrackingDataDistributor.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TcpClient.h"

#include <lo/lo.h>
#include <osc/OscReceivedElements.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace output_test;
using testing_support::spinUntil;
using testing_support::TcpClient;

namespace {

struct Message {
    std::string address;
    std::string types;
    std::vector<std::string> words;   // string arguments
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
};
using Bundle = std::vector<Message>;

template <typename T>
T read(const char* raw) {
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// The stream as received, cut at each length prefix into bundles; a bundle
// still arriving is left for later. Each message is decoded by liblo.
std::vector<Bundle> bundlesOf(const TcpClient& client) {
    std::string stream;
    for (const std::string& text : client.texts()) stream += text + '\0';
    stream += client.partial();
    std::vector<Bundle> bundles;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(stream.data() + at);
        const std::size_t size = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        if (at + 4 + size > stream.size()) break;
        osc::ReceivedPacket packet(stream.data() + at + 4, static_cast<osc::osc_bundle_element_size_t>(size));
        EXPECT_TRUE(packet.IsBundle());
        Bundle bundle;
        osc::ReceivedBundle received(packet);
        for (auto e = received.ElementsBegin(); e != received.ElementsEnd(); ++e) {
            std::vector<char> copy(e->Contents(), e->Contents() + e->Size());
            int result = 0;
            lo_message lo = lo_message_deserialise(copy.data(), copy.size(), &result);
            EXPECT_NE(lo, nullptr) << "liblo error " << result;
            if (!lo) continue;
            Message m{osc::ReceivedMessage(*e).AddressPattern(), lo_message_get_types(lo), {}, {}, {}};
            // liblo's argument pointers are 4-byte aligned only: read bytewise.
            lo_arg** argv = lo_message_get_argv(lo);
            for (std::size_t i = 0; i < m.types.size(); ++i) {
                const auto* raw = reinterpret_cast<const char*>(argv[i]);
                if (m.types[i] == 's') m.words.emplace_back(raw);
                if (m.types[i] == 'i') m.ints.push_back(read<std::int32_t>(raw));
                if (m.types[i] == 'f') m.floats.push_back(read<float>(raw));
            }
            lo_message_free(lo);
            bundle.push_back(std::move(m));
        }
        bundles.push_back(std::move(bundle));
        at += 4 + size;
    }
    return bundles;
}

// "alive", "set", "fseq" ... for a 2Dcur bundle.
const Message* command(const Bundle& bundle, const std::string& word) {
    for (const Message& m : bundle)
        if (!m.words.empty() && m.words[0] == word) return &m;
    return nullptr;
}

class TCPOutputTest : public ::testing::Test {
protected:
    void start(OVTUIOProfile profile = OVTUIOProfile::cursor2D) {
        distributor = OVTUIOTCPTrackingDataDistributor::create();
        distributor->setDelegate(&delegate);
        ASSERT_TRUE(distributor->startDistributorWithObject(OVTUIOTCPStartConfiguration{0, profile}));
        ASSERT_NE(distributor->port(), 0);
        center.addDistributor(distributor);
    }
    void TearDown() override { center.invalidate(); }
    void feed(const OVBlobArray& active, const OVBlobArray& ended = {}) {
        center.distributeTrackingDataForActiveBlobs(active, ended);
    }
    bool received(std::vector<TcpClient*> clients, std::size_t count) {
        return spinUntil([&] {
            bool all = true;
            for (TcpClient* c : clients) {
                c->poll();
                all = all && bundlesOf(*c).size() >= count;
            }
            return all;
        });
    }

    ScopedScreen screen;
    RecordingDelegate delegate;
    OVTrackingDataDistributionCenter center;
    OVTUIOTCPTrackingDataDistributorRef distributor;
};

} // namespace

TEST_F(TCPOutputTest, EveryClientGetsEveryFrameFramedByItsLengthThenTheLastFrameAndTheClose) {
    start();
    TcpClient first, second;
    ASSERT_TRUE(first.connectTo(distributor->port()));
    ASSERT_TRUE(second.connectTo(distributor->port()));
    ASSERT_TRUE(spinUntil([&] { return distributor->receiverCount() == 2; }));
    EXPECT_EQ(delegate.connected().size(), 2u);

    auto label = OVBlobLabel::labelWithInteger(5);
    constexpr int kFrames = 10;
    for (int i = 0; i < kFrames; ++i) {
        feed({touch(label, 100.0f + 50.0f * static_cast<float>(i), 200, i > 0)});
        ASSERT_TRUE(received({&first, &second}, static_cast<std::size_t>(i) + 1));
    }
    const auto bundles = bundlesOf(first);
    ASSERT_EQ(bundles.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(bundlesOf(second).size(), bundles.size());
    std::int32_t previousFseq = 0;
    for (int i = 0; i < kFrames; ++i) {
        const Bundle& bundle = bundles[static_cast<std::size_t>(i)];
        ASSERT_NE(command(bundle, "set"), nullptr) << "frame " << i;
        EXPECT_EQ(command(bundle, "set")->ints.at(0), 5);
        EXPECT_FLOAT_EQ(command(bundle, "set")->floats.at(0), (100.0f + 50.0f * static_cast<float>(i)) / 1000.0f);
        const std::int32_t fseq = command(bundle, "fseq")->ints.at(0);
        if (i > 0) {
            EXPECT_EQ(fseq, previousFseq + 1);
        }
        previousFseq = fseq;
    }

    // A keep-alive of the resting touch: fseq -1.
    distributor->setKeepAliveInterval(0.05);
    ASSERT_TRUE(received({&first}, kFrames + 1));
    EXPECT_EQ(command(bundlesOf(first).back(), "fseq")->ints.at(0), -1);
    distributor->setKeepAliveInterval(0);

    // The stop: a last frame with nobody alive, then the close.
    center.invalidate();
    {
        std::scoped_lock lock(distributor->lock());
        distributor->stopDistributor();
    }
    ASSERT_TRUE(spinUntil([&] {
        first.poll();
        return first.peerClosed();
    }));
    const Bundle last = bundlesOf(first).back();
    ASSERT_NE(command(last, "alive"), nullptr);
    EXPECT_TRUE(command(last, "alive")->ints.empty());
    EXPECT_EQ(distributor->receiverCount(), 0u);
    EXPECT_EQ(delegate.disconnected().size(), 2u);
}

TEST_F(TCPOutputTest, TheServersProfileGoesToItsClients) {
    start(OVTUIOProfile::tuio2);
    TcpClient client;
    ASSERT_TRUE(client.connectTo(distributor->port()));
    ASSERT_TRUE(spinUntil([&] { return distributor->receiverCount() == 1; }));
    feed({touch(OVBlobLabel::labelWithInteger(3), 500, 250, false)});
    ASSERT_TRUE(received({&client}, 1));
    const Bundle bundle = bundlesOf(client).front();
    ASSERT_EQ(bundle.size(), 3u);
    EXPECT_EQ(bundle[0].address, "/tuio2/frm");
    EXPECT_EQ(bundle[1].address, "/tuio2/ptr");
    EXPECT_EQ(bundle[1].ints.at(0), 3);
    EXPECT_FLOAT_EQ(bundle[1].floats.at(0), 0.5f);
    EXPECT_EQ(bundle[2].address, "/tuio2/alv");
    EXPECT_EQ(bundle[2].ints, std::vector<std::int32_t>{3});
}

// A client that stops reading is held back, not cut off; when it reads again
// it gets one bundle built for it with the newest state, and the stream stays
// whole (every length prefix leads to a bundle liblo reads).
TEST_F(TCPOutputTest, AClientThatStopsReadingCatchesUpWithOneBundleOfTheNewestState) {
    start();
    TcpClient slow;
    ASSERT_TRUE(slow.connectTo(distributor->port(), 4096));
    ASSERT_TRUE(spinUntil([&] { return distributor->receiverCount() == 1; }));
    auto slowReceiver = std::static_pointer_cast<OVStreamClientReceiver>(distributor->receivers().front());
    OVBlobArray labels;
    for (int i = 0; i < 40; ++i) labels.push_back(touch(OVBlobLabel::labelWithInteger(100 + i), 0, 0, false));
    int frame = 0;
    auto feedMoving = [&] {
        OVBlobArray blobs;
        for (int i = 0; i < 40; ++i)
            blobs.push_back(touch(labels[static_cast<std::size_t>(i)]->label(), static_cast<float>(frame % 900),
                                  static_cast<float>(i * 10), frame > 0));
        ++frame;
        feed(blobs);
    };
    // Held back for a few frames: on a loaded machine the distribution thread
    // merges what waits, so the frames it offers come slower than the feed.
    ASSERT_TRUE(spinUntil([&] {
        feedMoving();
        return slowReceiver->framesHeldBack() >= 3;
    }, 60.0));
    // The state changes while it still does not read: one touch is left, at 777.
    feed({touch(labels[0]->label(), 777, 5, true)});
    ASSERT_TRUE(spinUntil([&] {
        slow.poll();
        const auto bundles = bundlesOf(slow);
        if (bundles.empty()) return false;
        const Message* alive = command(bundles.back(), "alive");
        return alive && alive->ints == std::vector<std::int32_t>{100};
    }, 30.0));
    const Bundle last = bundlesOf(slow).back();
    ASSERT_NE(command(last, "set"), nullptr);
    EXPECT_FLOAT_EQ(command(last, "set")->floats.at(0), 0.777f);
    EXPECT_TRUE(delegate.died().empty());
}
