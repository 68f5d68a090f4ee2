// The two outputs under client and target faults, on loopback, with frames
// fed into a real distribution center by a producer thread at 1000 frames per
// second while the main thread runs the event loop (socket events).

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "tests/framework/faults/FrameProducer.h"
#include "tests/framework/flashxml/FlashTestClient.h"
#include "tests/framework/flashxml/FlashXmlFrame.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/NetworkNamespace.h"

#include <gtest/gtest.h>

#include "platform/Log.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace output_test;
using flash_test::FlashTestClient;
using testing_support::spinUntil;
using testing_support::waitUntil;

namespace {

long entriesIn(const char* directory) {
    long count = 0;
    if (DIR* dir = ::opendir(directory)) {
        while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}
long openFiles() { return entriesIn("/proc/self/fd") - 1; }  // less the directory being read
long threads() { return entriesIn("/proc/self/task"); }

class OutputFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        flash = OVFlashXMLTUIOTrackingDataDistributor::create();
        flash->setDelegate(&delegate);
        const OVFlashXMLTUIOStartConfiguration loopback{std::string("127.0.0.1"), 0};
        {
            std::scoped_lock guard(flash->lock());
            ASSERT_TRUE(flash->startDistributorWithObject(std::any(loopback)));
        }
        center.addDistributor(flash);
    }
    void TearDown() override { center.invalidate(); }

    bool connect(FlashTestClient& client, int receiveBuffer = 0) {
        const size_t before = flash->receiverCount();
        return client.connectTo(flash->port(), receiveBuffer) &&
               spinUntil([&] { return flash->receiverCount() == before + 1; });
    }

    ScopedScreen screen;
    RecordingDelegate delegate;
    OVTrackingDataDistributionCenter center;
    OVFlashXMLTUIOTrackingDataDistributorRef flash;
};

TEST_F(OutputFaultTest, AClientThatNeverReadsIsDroppedAt1000FramesPerSecond) {
    FlashTestClient stalled, reader;
    ASSERT_TRUE(connect(stalled, 4096));
    ASSERT_TRUE(connect(reader));

    // Frames of 20 touches (about 5 KB of text each) until the stalled client
    // is dropped, then a few hundred more.
    FrameProducer producer(center, 20, 30000);
    int droppedAt = -1;
    ASSERT_TRUE(spinUntil([&] {
        reader.poll();
        if (droppedAt < 0 && !delegate.died().empty()) droppedAt = producer.fed();
        return droppedAt >= 0 && producer.fed() >= droppedAt + 300;
    }, 60.0)) << "the client that never reads was not dropped";
    producer.stop();
    const auto fed = static_cast<size_t>(producer.fed());

    EXPECT_EQ(delegate.died(), std::vector<std::string>{"127.0.0.1:" + std::to_string(stalled.localPort()) + ":TUIO:FLASH:XML-SOCKET"});
    EXPECT_EQ(flash->receiverCount(), 1u);
    // The reader is served throughout: whole frames in order, and the next
    // frames reach it one by one. (Frames that waited are merged, so it may
    // get fewer texts than were fed.)
    const std::size_t before = reader.texts().size();
    EXPECT_GT(before, fed / 2) << "the reading client got " << before << " of " << fed << " frames";
    EXPECT_TRUE(feedOneAtATime(center, 20, 3, [&](std::size_t n) {
        reader.poll();
        return reader.texts().size() >= before + n;
    }));
    long long last = -1;
    for (const std::string& text : reader.texts()) {
        auto frame = flash_test::parseXmlFrame(text);
        ASSERT_TRUE(frame) << "torn or malformed: " << text.substr(0, 200);
        EXPECT_GT(frame->fseq(), last);
        last = frame->fseq();
    }
    EXPECT_TRUE(spinUntil([&] {
        stalled.poll();
        return stalled.peerClosed();
    }));
    // What the capped backlog costs in memory is measured by
    // BM_FlashStalledClientMemory in bench/bench_outputs.cpp.
}

TEST_F(OutputFaultTest, TwoThousandClientsInBurstsLeaveNoFilesOrThreadsBehindAndTheServerStillAccepts) {
    const long filesBefore = openFiles(), threadsBefore = threads();
    constexpr int kBursts = 20, kPerBurst = 100;
    std::atomic<int> connected{0};
    std::atomic<bool> failed{false}, done{false};
    // Clients connect from a thread of their own, since accepting happens on
    // the main thread; at most a few wait to be accepted at any time (the
    // server's backlog is small).
    std::thread clients([&] {
        struct Finish {
            std::atomic<bool>& done;
            ~Finish() { done = true; }
        } finish{done};
        for (int burst = 0; burst < kBursts && !failed; ++burst) {
            std::vector<std::unique_ptr<FlashTestClient>> open;
            for (int i = 0; i < kPerBurst; ++i) {
                if (!waitUntil([&] { return flash->receiverCount() + 4 >= open.size(); })) return void(failed = true);
                open.push_back(std::make_unique<FlashTestClient>());
                if (!open.back()->connectTo(flash->port())) return void(failed = true);
                ++connected;
            }
            if (!waitUntil([&] { return flash->receiverCount() >= static_cast<size_t>(kPerBurst); })) return void(failed = true);
            open.clear();  // all close at once
            if (!waitUntil([&] { return flash->receiverCount() == 0; })) return void(failed = true);
        }
    });
    const bool finished = spinUntil([&] { return done.load(); }, 300.0);
    if (!finished) failed = true;
    clients.join();
    ASSERT_TRUE(finished && !failed && connected == kBursts * kPerBurst) << connected << " clients connected, " << flash->receiverCount() << " still registered";
    EXPECT_EQ(delegate.died().size(), static_cast<size_t>(kBursts * kPerBurst));

    EXPECT_TRUE(spinUntil([&] { return openFiles() == filesBefore && threads() == threadsBefore; }))
        << "open files " << filesBefore << " -> " << openFiles() << ", threads " << threadsBefore << " -> " << threads();

    FlashTestClient late;
    ASSERT_TRUE(connect(late));
    EXPECT_TRUE(feedOneAtATime(center, 2, 5, [&](std::size_t n) {
        late.poll();
        return late.texts().size() == n;
    }));
}

TEST(OSCOutputFaultTest, ATargetThatAlwaysFailsKeepsTheGoodTargetsFramesComing) {
    // In a namespace with nothing but the loopback, the broadcast address and
    // another host have no route: every datagram to them fails at once, and
    // nothing can leave the machine.
    testing_support::NetworkNamespace network;
    if (!network.active()) GTEST_SKIP() << network.whyNot();
    ScopedScreen screen;
    OVTrackingDataDistributionCenter center;
    auto osc = OVTUIOOSCTrackingDataDistributor::create();
    {
        std::scoped_lock guard(osc->lock());
        ASSERT_TRUE(osc->startDistributorWithObject({}));
    }
    center.addDistributor(osc);
    osc_test::LoTuioServer good;
    ASSERT_TRUE(good.isValid());
    size_t seenBundles = 0;
    platform::ScopedLogCapture log;
    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("255.255.255.255"), 3333));
    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("127.0.0.1"), good.port()));
    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("10.255.0.1"), 3334));

    // A loaded machine may starve this thread long enough for the good
    // target's receive buffer to overflow, so loopback can drop here: what
    // must hold is that the good target's frames keep coming while the failing
    // targets fail, from the early frames of the run to the late ones.
    constexpr int kFrames = 500;
    FrameProducer producer(center, 10, kFrames);
    int firstFrame = -1, lastFrame = -1;
    auto readFrameNumbers = [&] {
        good.poll();
        for (size_t i = seenBundles; i < good.bundles().size(); ++i)
            for (const osc_test::DecodedMessage& message : good.bundles()[i].messages)
                if (message.args.size() == 2 && message.args[0] == osc_test::OscValue(std::string("fseq"))) {
                    const int frame = std::get<std::int32_t>(message.args[1]);
                    if (firstFrame < 0) firstFrame = frame;
                    lastFrame = std::max(lastFrame, frame);
                }
        seenBundles = good.bundles().size();
    };
    ASSERT_TRUE(spinUntil([&] {
        readFrameNumbers();
        return producer.done() && lastFrame - firstFrame >= kFrames / 2;
    })) << "the good target got " << good.bundles().size() << " of " << kFrames << " frames, numbers "
        << firstFrame << " to " << lastFrame;
    EXPECT_LE(good.bundles().size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(good.looseMessages(), 0);
    EXPECT_EQ(osc->receiverCount(), 3u);
    // Each failing target says so once, in the log and in its state; the
    // good one carries no error.
    auto messages = log.messages();
    for (const char* id : {"255.255.255.255:3333:TUIO:OSC:UDP", "10.255.0.1:3334:TUIO:OSC:UDP"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [&](const std::string& m) { return m.find(id) != std::string::npos; }), 1);
        auto target = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(osc->receiverWithID(id));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->sendErrorCode(), ENETUNREACH);
        EXPECT_EQ(target->firstSendErrorCode(), ENETUNREACH);
    }
    auto goodTarget = std::static_pointer_cast<OVTUIOOSCTrackingDataReceiver>(
        osc->receiverWithID("127.0.0.1:" + std::to_string(good.port()) + ":TUIO:OSC:UDP"));
    ASSERT_NE(goodTarget, nullptr);
    EXPECT_EQ(goodTarget->firstSendErrorCode(), 0);
    center.invalidate();
}

} // namespace
