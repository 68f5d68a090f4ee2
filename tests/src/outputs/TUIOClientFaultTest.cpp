// Two faults real TUIO clients met, through the whole application with the
// stand-in touch library, read by Qt's TUIO plugin (a process of its own) and
// by a model of the reference client's rules fed with the datagrams:
// - a client started while a finger rests, with frames flowing, learns where
//   the finger is (its set is repeated every keep-alive interval);
// - two taps in one slot whose lift between them was lost are two touches
//   (every new contact gets a new session id), not one touch jumping.

#include "tests/src/BridgeTestSupport.h"

#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/ui/BVMainWindow.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "framework/blob/OVBlob.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/QtTuioClient.h"
#include "tests/support/TUIOClientModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace bridge_test;
using testing_support::QtTuioClient;
using testing_support::spinUntil;
using testing_support::TUIOClientModel;

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kWithQt = false;   // ThreadSanitizer cannot follow a child process
#else
constexpr bool kWithQt = true;
#endif

// One report of slot 0 at (x, y) of a 1920 x 1080 screen, in a packet of its own.
NWSimReport slotZero(float x, float y, std::uint32_t eventType) {
    static std::uint32_t packet = 0;
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    report.packetID = ++packet;
    report.touches[report.touchCount++] = NWSimTouch{0, x, y, eventType};
    return report;
}

class TUIOClientFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        UdpReceiver probe;   // a UDP port free a moment ago, for Qt's client
        qtPort = probe.port();
    }
    void TearDown() override {
        if (app) app->applicationShouldTerminate();
        app.reset();
        window.reset();
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
    void launch(double keepAlive) {
        const NWDeviceInfo info{1001, 3, 2, 1, 1, 0x1926};
        ASSERT_EQ(NWSimAddDevice(1, &info, 0), 1);
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargets,
                        "127.0.0.1:" + std::to_string(raw.port()) + ", 127.0.0.1:" + std::to_string(qtPort));
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, 0);
        store.setInteger(PrefKeyFPS, 200);
        store.setDouble(PrefKeyKeepAliveInterval, keepAlive);
        window = std::make_unique<BVMainWindow>(store);
        app = std::make_unique<AppDelegate>(store, presenter);
        app->setDeviceInfoTableView(window->deviceInfoTableView());
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
        auto* osc = app->chain().output<BVOSCOutput>();
        ASSERT_NE(osc, nullptr);
        ASSERT_TRUE(spinUntil([&] { return !osc->isLookingUp() && osc->oscDistributor()->receiverCount() == 2; }));
    }
    void deliver(const NWSimReport& report) {
        ASSERT_EQ(NWSimDeliverReport(1, &report), 1);
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    }
    // Hands every datagram not yet read to the model (all of them, or from `from` on).
    void feedModel(TUIOClientModel& model, std::size_t& fed) {
        raw.poll();
        for (; fed < raw.datagrams().size(); ++fed) model.receive(raw.datagrams()[fed]);
    }
    static bool near(double a, double b) { return std::abs(a - b) < 0.01; }
    // What every datagram so far carried, for a failure's message.
    std::string described() {
        raw.poll();
        std::string text;
        for (const auto& datagram : raw.datagrams()) text += "\n  " + TUIOClientModel::describe(datagram);
        return text;
    }

    TempDefaults defaults;
    UdpReceiver raw;
    std::uint16_t qtPort = 0;
    QtTuioClient qt;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::unique_ptr<BVMainWindow> window;
    std::unique_ptr<AppDelegate> app;
};

} // namespace

// A finger rests at (0.25, 0.25) while the device keeps reporting (frames
// flow, so there is no idle keep-alive). Qt's client starts only after the
// touch's first set went out, and the model reads only what comes after that:
// both learn where the finger rests within a keep-alive interval or so.
TEST_F(TUIOClientFaultTest, AClientStartedWhileAFingerRestsSeesWhereItRests) {
    launch(0.3);
    deliver(slotZero(480, 270, TE_TOUCH_DOWN));
    ASSERT_TRUE(spinUntil([&] {
        deliver(slotZero(480, 270, TE_TOUCHING));
        raw.poll();
        return raw.datagrams().size() >= 5;
    })) << "the first frames";
    std::string why;
    if (kWithQt) {
        // Reports keep coming while Qt's client starts (it binds its port on the way).
        ASSERT_TRUE(qt.start(BRENVO_QT_TUIO_CLIENT_PATH, qtPort, &why)) << why;
    }
    raw.poll();
    std::size_t fed = raw.datagrams().size();   // the late client sees nothing of the first frames
    TUIOClientModel late;
    ASSERT_TRUE(spinUntil([&] {
        deliver(slotZero(480, 270, TE_TOUCHING));
        feedModel(late, fed);
        const bool modelKnows = late.cursors.size() == 1;
        if (!kWithQt) return modelKnows;
        const auto down = qt.down();
        return modelKnows && down.size() == 1 && near(down.begin()->second.x, 0.25) &&
               near(down.begin()->second.y, 0.25);
    })) << "the model has " << late.cursors.size() << " cursors; Qt has " << qt.down().size() << " points down";
    EXPECT_NEAR(late.cursors.begin()->second.first, 0.25, 0.001);
    EXPECT_NEAR(late.cursors.begin()->second.second, 0.25, 0.001);
    EXPECT_EQ(late.dropped, 0);
}

// The first tap goes down at x 0.25; its lift is lost and the next report of
// slot 0 says "down" at x 0.75. Both clients see the first touch end and a
// second one begin where the second tap was, never a touch moving across.
TEST_F(TUIOClientFaultTest, TwoTapsWhoseLiftBetweenWasLostAreTwoTouches) {
    std::string why;
    if (kWithQt) {
        ASSERT_TRUE(qt.start(BRENVO_QT_TUIO_CLIENT_PATH, qtPort, &why)) << why;
    }
    launch(1.0);
    TUIOClientModel model;
    std::size_t fed = 0;
    deliver(slotZero(480, 540, TE_TOUCH_DOWN));
    deliver(slotZero(480, 540, TE_TOUCHING));
    ASSERT_TRUE(spinUntil([&] {
        feedModel(model, fed);
        return model.cursors.size() == 1 && (!kWithQt || qt.down().size() == 1);
    }));
    deliver(slotZero(1440, 540, TE_TOUCH_DOWN));   // the lift before it never came
    deliver(slotZero(1440, 540, TE_TOUCHING));
    deliver(slotZero(1440, 540, TE_TOUCH_UP));
    NWSimReport none = slotZero(0, 0, TE_TOUCH_UP);
    none.touchCount = 0;   // a report without touches
    deliver(none);
    ASSERT_TRUE(spinUntil([&] {
        feedModel(model, fed);
        return model.added == 2 && model.cursors.empty() && (!kWithQt || qt.down().empty());
    })) << model.added << " cursors added, " << model.cursors.size() << " left" << described();
    ASSERT_EQ(model.additions.size(), 2u);
    EXPECT_NE(model.additions[0].first, model.additions[1].first) << "one session id per touch";
    EXPECT_NEAR(model.additions[0].second.first, 0.25, 0.001);
    EXPECT_NEAR(model.additions[1].second.first, 0.75, 0.001);
    EXPECT_EQ(model.removed, 2);

    if (!kWithQt) return;
    // Qt: two presses, the first released where it was pressed before the second.
    std::vector<QtTuioClient::Point> presses, releases;
    for (const auto& p : qt.points()) {
        if (p.what == "press") presses.push_back(p);
        if (p.what == "release") releases.push_back(p);
        if (p.what == "move") {
            EXPECT_TRUE(near(p.x, 0.25) || near(p.x, 0.75)) << "no touch moving across: " << p.x;
        }
    }
    ASSERT_EQ(presses.size(), 2u);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_TRUE(near(releases[0].x, 0.25)) << releases[0].x;
    EXPECT_TRUE(near(releases[1].x, 0.75)) << releases[1].x;
}

// A frame of 72 touches at once goes to a target on this machine in two
// bundles within 4,096 bytes: Qt's plugin ends up with all 72 points down,
// each where its touch is, and then with none when they all lift.
TEST(QtTuioClientSplitFrameTest, Seventy2TouchesInPartsAreAllDownWhereTheyAre) {
    if (!kWithQt) GTEST_SKIP() << "ThreadSanitizer cannot follow a child process";
    platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1000, 500});
    std::uint16_t port = 0;
    {
        UdpReceiver probe;
        port = probe.port();
    }
    QtTuioClient qt;
    std::string why;
    ASSERT_TRUE(qt.start(BRENVO_QT_TUIO_CLIENT_PATH, port, &why)) << why;
    OVTrackingDataDistributionCenter center;
    auto distributor = OVTUIOOSCTrackingDataDistributor::create();
    ASSERT_TRUE(distributor->startDistributorWithObject({}));
    ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), port));
    center.addDistributor(distributor);
    OVBlobArray touches;
    for (int i = 0; i < 72; ++i) {
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(12.5f * static_cast<float>(i + 1), 250.0f));
        blob->setLabel(OVBlobLabel::labelWithInteger(i + 1));
        touches.push_back(blob);
    }
    center.distributeTrackingDataForActiveBlobs(touches, {});
    EXPECT_TRUE(spinUntil([&] {
        const auto down = qt.down();
        if (down.size() != 72) return false;
        std::set<long> places;   // x in 1/80 of the screen
        for (const auto& [id, p] : down) places.insert(std::lround(p.x * 80));
        return places.size() == 72 && *places.begin() == 1 && *places.rbegin() == 72;
    })) << qt.down().size() << " points down";
    center.distributeTrackingDataForActiveBlobs({}, touches);
    EXPECT_TRUE(spinUntil([&] { return qt.down().empty(); }));
    center.invalidate();
    platform::clearMainScreenFrameOverride();
}
