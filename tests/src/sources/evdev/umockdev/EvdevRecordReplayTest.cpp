// A session on a touch screen mocked by umockdev, recorded and played back on
// the stand-in library: the replay's TUIO output (real UDP on 127.0.0.1,
// decoded by oscpack) has the same sessions going down, moving and lifting,
// the same ids and positions within 1e-4. The file keeps the touch screen's
// identity (vendor, product, name). Run through umockdev-wrapper.

#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TuioStreamEvents.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using testing_support::spinUntil;
using testing_support::TuioStreamEvent;
using testing_support::TuioStreamEvents;

// Runs the whole application twice in one test: first on a mocked evdev touch screen while it
// records, then on the file it wrote, played through the nextwindow source. Both runs share one
// settings store, one UDP target and one alert presenter, so their streams can be compared event
// by event. The order matters: recording stops before the first application is torn down, and the
// scenario is loaded before the second one is launched. Alerts are kept in a list, so the test can
// require at the end that neither run raised one.
class SilentAlerts : public BVAlertPresenter {
public:
    void runModalAlert(const BVAlert& alert) override { alerts.push_back(alert); }
    void presentErrorSheet(QWidget*, const OVError&) override {}
    std::vector<BVAlert> alerts;
};

input_event ev(unsigned type, unsigned code, int value) {
    return input_event{{}, static_cast<__u16>(type), static_cast<__u16>(code), value};
}

class EvdevUmockdevRecordReplay : public testing::Test {
protected:
    // When the preload is absent this returns before anything is built. GoogleTest still calls
    // TearDown after a skip, which is why the teardown has to cope with null members.
    void SetUp() override {
        if (!MockInputBed::available()) GTEST_SKIP() << "needs the umockdev preload (umockdev-wrapper)";
        bed = std::make_unique<MockInputBed>();
        // A fixed main screen frame keeps both launches on the same geometry, whatever display the
        // test machine has.
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        store = std::make_unique<platform::UserDefaults>((dir.path() + "/BrenvoTUIO.conf").toStdString());
        store->registerDefaultsFromResource("UserDefaults", "plist");
        store->setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store->setInteger(PrefKeyOSCTargetPort, target.port());
        store->setInteger(PrefKeyFlashXMLServerPort, testing_support::freeTcpPort());
        store->setInteger(PrefKeyWebSocketServerPort, 0);
        store->setObject(PrefKeyKeepAliveInterval, 0.0);
        store->setObject(PrefKeyFPS, 1000.0);
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
    }
    // The application goes before the bed, so its source is closed while the mocked device still
    // exists.
    void TearDown() override {
        stop();
        bed.reset();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
    // Can be called again after stop(), as the store and the alerts outlive the application. The
    // final spin lets the OSC output finish looking up its host before touches are written.
    void launch(const char* source) {
        store->setString(PrefKeyTouchSource, source);
        app = std::make_unique<AppDelegate>(*store, alerts);
        app->addTouchSource(BVEvdevTouchInputSource::registration());
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
        if (auto* osc = app->chain().output<BVOSCOutput>()) spinUntil([&] { return !osc->isLookingUp(); });
    }
    // Safe to call twice: the test calls it between the two runs and TearDown calls it again, when
    // app is already null.
    void stop() {
        if (app) app->applicationShouldTerminate();
        app.reset();
        BVNextwindowTouchInputSource::cleanUp();
    }
    // Reads the stream until `condition` holds.
    bool listenUntil(TuioStreamEvents& stream, const std::function<bool()>& condition) {
        return spinUntil([&] {
            // Drains the waiting datagrams before testing the condition, so one pass may add
            // several events.
            std::vector<std::uint8_t> datagram;
            while (target.receive(&datagram, 0.002)) stream.receive(datagram);
            return condition();
        });
    }

    QTemporaryDir dir;
    testing_support::UdpPeer target;
    std::unique_ptr<MockInputBed> bed;
    std::unique_ptr<platform::UserDefaults> store;
    std::shared_ptr<SilentAlerts> alerts = std::make_shared<SilentAlerts>();
    // Declared last and so destroyed first, since the application is built on a reference to the
    // store.
    std::unique_ptr<AppDelegate> app;
};

} // namespace

TEST_F(EvdevUmockdevRecordReplay, ASessionRecordedOnATouchScreenReplaysWithTheSameTouches) {
    MockInputDevice screen = mockTouchScreen(3);
    screen.name = "ELAN Touch#1";
    bed->add(screen, false);
    launch("evdev");
    const std::string recording = (dir.path() + "/evdev.nwsim").toStdString();
    ASSERT_TRUE(app->startRecording(recording));

    // Two fingers down, moving together frame by frame (each frame waited for
    // on the wire, so that every frame is one report and one bundle), then
    // lifting one after the other.
    TuioStreamEvents original;
    // Takes the events by value because it appends the closing SYN_REPORT. A frame that changes
    // nothing on the wire makes the wait fail, so the frames below must each alter a touch.
    auto frame = [&](std::vector<input_event> events) {
        events.push_back(ev(EV_SYN, SYN_REPORT, 0));
        const std::size_t before = original.events.size();
        bed->write(screen, events);
        return listenUntil(original, [&] { return original.events.size() > before; });
    };
    ASSERT_TRUE(frame({ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, 40), ev(EV_ABS, ABS_MT_POSITION_X, 500),
                       ev(EV_ABS, ABS_MT_POSITION_Y, 700), ev(EV_ABS, ABS_MT_SLOT, 1), ev(EV_ABS, ABS_MT_TRACKING_ID, 41),
                       ev(EV_ABS, ABS_MT_POSITION_X, 3000), ev(EV_ABS, ABS_MT_POSITION_Y, 3500)}));
    for (int step = 1; step <= 15; ++step) {
        // Only the changed axis is sent, as a slot keeps its other values. At step 15 the first
        // finger is at x 1655 and the second at y 2135, both within the 4095 range.
        ASSERT_TRUE(frame({ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_POSITION_X, 500 + 77 * step),
                           ev(EV_ABS, ABS_MT_SLOT, 1), ev(EV_ABS, ABS_MT_POSITION_Y, 3500 - 91 * step)}));
    }
    ASSERT_TRUE(frame({ev(EV_ABS, ABS_MT_SLOT, 1), ev(EV_ABS, ABS_MT_TRACKING_ID, -1)}));
    ASSERT_TRUE(frame({ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, -1)}));
    ASSERT_TRUE(listenUntil(original, [&] { return original.idle(); }));
    app->stopRecording();
    stop();

    std::ifstream file(recording);
    std::ostringstream text;
    text << file.rdbuf();
    // The ids are decimal here: 3823 is 0x0eef and 29220 is 0x7224. The space and the # in the
    // name are percent-encoded, which keeps it a single word.
    EXPECT_NE(text.str().find("device 1 serial=0 model=0 product=29220 vendor=3823 firmware=0.0 surface=4095x4095 "
                              "reports=recorded name=ELAN%20Touch%231\n"), std::string::npos) << text.str();

    // The replay, as --scenario plays it: the file plays as the library loads.
    ASSERT_EQ(NWSimPlayScenarioFile(recording.c_str(), 0), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    launch("nextwindow");
    TuioStreamEvents replay;
    // Waiting for at least the original count lets a surplus event reach the equality check below
    // instead of timing out here.
    ASSERT_TRUE(listenUntil(replay, [&] { return replay.events.size() >= original.events.size() && replay.idle(); }))
        << replay.events.size() << " events\n" << text.str();
    ASSERT_EQ(replay.events.size(), original.events.size());
    // Two downs, two moves in each of 15 steps and two lifts make 34. Without this, two equally
    // incomplete streams would pass.
    ASSERT_EQ(original.events.size(), 2u + 2 * 15 + 2);
    for (std::size_t i = 0; i < original.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replay.events[i].kind, original.events[i].kind);
        EXPECT_EQ(replay.events[i].session, original.events[i].session);
        // One device unit is 1/4095, about 0.00024, so a position off by a single unit fails.
        EXPECT_NEAR(replay.events[i].x, original.events[i].x, 1e-4);
        EXPECT_NEAR(replay.events[i].y, original.events[i].y, 1e-4);
    }
    EXPECT_TRUE(alerts->alerts.empty());
}
