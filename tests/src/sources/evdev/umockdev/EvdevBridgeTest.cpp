// The whole bridge reading a touch screen mocked by umockdev: the shell chooses
// the evdev source ("TouchSource" = "auto" finds the touch screen before the
// NextWindow library is tried), the touches go through labelizer, center and
// the OSC output to a liblo receiver on loopback, and the device table's
// dictionary is the touch screen's. A node the user may not read gives the
// alert, a refused device is in the device table. Run through umockdev-wrapper
// (the CTest entry "test_evdev_umockdev").

#include "src/app/AppDelegate.h"
#include "src/ui/BVDeviceInfoRows.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/app/BVLocalized.h"
#include "src/ui/BVMainWindow.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/QtTuioClient.h"
#include "tests/support/TUIOClientModel.h"
#include "tests/support/TuioSourceClientModel.h"

#include "platform/Log.h"
#include "platform/Screen.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

using testing_support::spinUntil;

namespace {

class Alerts : public BVAlertPresenter {
public:
    void runModalAlert(const BVAlert& alert) override {
        std::scoped_lock guard(_mutex);
        _alerts.push_back(alert);
    }
    void presentErrorSheet(QWidget*, const OVError&) override {}
    std::vector<BVAlert> alerts() const {
        std::scoped_lock guard(_mutex);
        return _alerts;
    }

private:
    mutable std::mutex _mutex;
    std::vector<BVAlert> _alerts;
};

input_event ev(unsigned type, unsigned code, int value) { return input_event{{}, static_cast<__u16>(type), static_cast<__u16>(code), value}; }

class EvdevUmockdevBridge : public testing::Test {
protected:
    void SetUp() override {
        if (!MockInputBed::available()) GTEST_SKIP() << "needs the umockdev preload (umockdev-wrapper)";
        ASSERT_TRUE(receiver.isValid());
        bed = std::make_unique<MockInputBed>();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        store = std::make_unique<platform::UserDefaults>((dir.path() + "/BrenvoTUIO.conf").toStdString());
        store->registerDefaultsFromResource("UserDefaults", "plist");
        store->setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store->setInteger(PrefKeyOSCTargetPort, receiver.port());
        store->setInteger(PrefKeyFlashXMLServerPort, testing_support::freeTcpPort());
        store->setInteger(PrefKeyWebSocketServerPort, 0);
        store->setInteger(PrefKeyFPS, 200);
    }
    void TearDown() override {
        if (app) app->applicationShouldTerminate();
        app.reset();
        window.reset();
        bed.reset();
        platform::clearMainScreenFrameOverride();
        platform::clearScreensOverride();
    }
    void launch() {
        window = std::make_unique<BVMainWindow>(*store);
        app = std::make_unique<AppDelegate>(*store, alerts);
        app->setDeviceInfoTableView(window->deviceInfoTableView());
        app->addTouchSource(BVEvdevTouchInputSource::registration());
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
        // The OSC target joins once its lookup has answered; touches before
        // that would reach nobody.
        if (auto* osc = app->chain().output<BVOSCOutput>()) testing_support::spinUntil([&] { return !osc->isLookingUp(); });
    }
    // Two touch screens on two monitors (DP-1 1920 x 1080 at the left,
    // HDMI-1 1280 x 1024 right of it): the left one by its own
    // "OutputScreen", the right one by udev's WL_OUTPUT; the bridge launched
    // with `mode` ("MultipleTouchScreens") and no keep-alive.
    std::pair<MockInputDevice, MockInputDevice> twoScreensOnTwoMonitors(const char* mode) {
        platform::setScreensOverride({{"DP-1", platform::Rect{0, 0, 1920, 1080}, true},
                                      {"HDMI-1", platform::Rect{1920, 0, 1280, 1024}, false}});
        MockInputDevice left = mockTouchScreen(3);
        left.uniq = "LEFT";
        MockInputDevice right = mockTouchScreen(4);
        right.uniq = "RIGHT";
        right.udevProperties["WL_OUTPUT"] = "HDMI-1";
        bed->add(left, false);
        bed->add(right, false);
        store->setString(PrefKeyMultipleTouchScreens, mode);
        store->setString(BVTouchScreenSettings::keyFor("0eef:7224:LEFT", PrefKeyOutputScreen), "DP-1");
        store->setDouble(PrefKeyKeepAliveInterval, 0);
        launch();
        return {left, right};
    }
    // The device table as the main window shows it: label -> value.
    std::map<std::string, std::string> table() const {
        std::map<std::string, std::string> rows;
        QAbstractItemModel* model = window->deviceInfoTableView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows[model->index(row, 0).data().toString().toStdString()] = model->index(row, 1).data().toString().toStdString();
        return rows;
    }
    BVEvdevTouchInputSource* evdev() const { return dynamic_cast<BVEvdevTouchInputSource*>(app->inputSource().get()); }
    // Polls the receiver until a bundle's alive list has `count` ids; its
    // "set" messages' x positions land in `xs`.
    bool receiveAlive(std::size_t count, std::vector<float>* xs = nullptr) {
        return spinUntil([&] {
            receiver.poll();
            for (; seen < receiver.bundles().size(); ++seen) {
                std::vector<float> found;
                std::optional<std::size_t> alive;
                for (const auto& message : receiver.bundles()[seen].messages) {
                    if (message.path != "/tuio/2Dcur" || message.args.empty()) continue;
                    const auto& command = std::get<std::string>(message.args[0]);
                    if (command == "alive") alive = message.args.size() - 1;
                    if (command == "set" && message.args.size() > 2) found.push_back(std::get<float>(message.args[2]));
                }
                if (alive == count) {
                    if (xs) *xs = found;
                    ++seen;
                    return true;
                }
            }
            return false;
        });
    }

    // Polls the receiver until a bundle with a "set" message arrives; its first
    // set's position lands in `x` and `y`.
    bool receiveSet(float* x, float* y) {
        return spinUntil([&] {
            receiver.poll();
            for (; seen < receiver.bundles().size(); ++seen) {
                for (const auto& message : receiver.bundles()[seen].messages) {
                    if (message.path != "/tuio/2Dcur" || message.args.size() < 4) continue;
                    if (std::get<std::string>(message.args[0]) != "set") continue;
                    *x = std::get<float>(message.args[2]);
                    *y = std::get<float>(message.args[3]);
                    ++seen;
                    return true;
                }
            }
            return false;
        });
    }

    // What a client knows of /tuio/2Dcur: the latest alive list and each
    // living id's latest set.
    struct Cursors {
        std::set<std::int32_t> alive;
        std::map<std::int32_t, std::pair<float, float>> at;
    };
    // Reads the bundles as they come into `cursors` until `done` holds.
    bool receiveUntil(Cursors& cursors, const std::function<bool()>& done) {
        return spinUntil([&] {
            receiver.poll();
            for (; seen < receiver.bundles().size(); ++seen) {
                for (const auto& message : receiver.bundles()[seen].messages) {
                    if (message.path != "/tuio/2Dcur" || message.args.empty()) continue;
                    const auto& command = std::get<std::string>(message.args[0]);
                    if (command == "alive") {
                        cursors.alive.clear();
                        for (std::size_t i = 1; i < message.args.size(); ++i)
                            cursors.alive.insert(std::get<std::int32_t>(message.args[i]));
                        std::erase_if(cursors.at, [&](const auto& entry) { return !cursors.alive.count(entry.first); });
                    }
                    if (command == "set" && message.args.size() > 3)
                        cursors.at[std::get<std::int32_t>(message.args[1])] = {std::get<float>(message.args[2]),
                                                                              std::get<float>(message.args[3])};
                }
            }
            return done();
        });
    }

    QTemporaryDir dir;
    osc_test::LoTuioServer receiver;
    std::size_t seen = 0;
    std::unique_ptr<MockInputBed> bed;
    std::unique_ptr<platform::UserDefaults> store;
    std::shared_ptr<Alerts> alerts = std::make_shared<Alerts>();
    std::unique_ptr<BVMainWindow> window;
    std::unique_ptr<AppDelegate> app;
};

} // namespace

// Two fingers at the axis' ends arrive as two cursors at x 0 and 1 (the axis
// range mapped onto the screen and back), then end; the device table's
// dictionary is the touch screen's, with its rows beyond the five.
TEST_F(EvdevUmockdevBridge, AMockedTouchScreenIsReadThroughTheWholeBridge) {
    MockInputDevice screen = mockTouchScreen(3);
    bed->add(screen, false);
    platform::ScopedLogCapture log;
    launch();
    EXPECT_TRUE(log.contains("touch device in use: Mock Touch Screen (" + screen.node() + ")"));
    ASSERT_NE(evdev(), nullptr) << "auto chose another source while a touch screen was there";
    EXPECT_TRUE(alerts->alerts().empty());
    ASSERT_NE(app->deviceInfo(), nullptr);
    EXPECT_EQ(app->deviceInfo()->at(kBVSenderDeviceNode), screen.node());
    auto rows = table();
    EXPECT_EQ(rows.size(), BVDeviceInfoRows().size() + 4);
    EXPECT_EQ(rows[BVLocalized("SenderNameLabel")], "Mock Touch Screen");
    EXPECT_EQ(rows[BVLocalized("EvdevSenderDeviceNode")], screen.node());
    EXPECT_EQ(rows[BVLocalized("EvdevSenderVendorID")], std::to_string(0x0eef));
    EXPECT_EQ(rows[BVLocalized("EvdevSenderSlots")], "10");
    EXPECT_EQ(rows[BVLocalized("EvdevSenderAxisRanges")], "x 0..4095, y 0..4095");

    bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, 10), ev(EV_ABS, ABS_MT_POSITION_X, 0),
                        ev(EV_ABS, ABS_MT_POSITION_Y, 2048), ev(EV_ABS, ABS_MT_SLOT, 1), ev(EV_ABS, ABS_MT_TRACKING_ID, 11),
                        ev(EV_ABS, ABS_MT_POSITION_X, 4095), ev(EV_ABS, ABS_MT_POSITION_Y, 2048), ev(EV_SYN, SYN_REPORT, 0)});
    std::vector<float> xs;
    ASSERT_TRUE(receiveAlive(2, &xs)) << "no bundle with both fingers alive";
    ASSERT_EQ(xs.size(), 2u);
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 0.0f, 0.01f);
    EXPECT_NEAR(xs[1], 1.0f, 0.01f);

    bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, -1), ev(EV_ABS, ABS_MT_SLOT, 1),
                        ev(EV_ABS, ABS_MT_TRACKING_ID, -1), ev(EV_SYN, SYN_REPORT, 0)});
    EXPECT_TRUE(receiveAlive(0)) << "the lifted fingers stayed alive";

    // Hot-plug: the table and the log follow the device away and the next one in.
    bed->remove(screen);
    ASSERT_TRUE(spinUntil([&] { return app->deviceInfo() == nullptr; }));
    EXPECT_TRUE(log.contains("touch device gone"));
    EXPECT_EQ(table().size(), BVDeviceInfoRows().size());
    EXPECT_EQ(table()[BVLocalized("SenderNameLabel")], BVLocalized("NoDevice"));
    MockInputDevice next = mockTouchScreen(4);
    next.name = "Next Screen";
    bed->add(next, true);
    ASSERT_TRUE(spinUntil([&] { return app->deviceInfo() && app->deviceInfo()->at(kBVSenderDeviceNode) == next.node(); }));
    EXPECT_TRUE(log.contains("touch device in use: Next Screen (" + next.node() + ")"));
    EXPECT_EQ(table()[BVLocalized("EvdevSenderDeviceNode")], next.node());
}

// The screen changes size while a finger rests: the finger stays where it is
// on the wire, in the frames that follow (a small move) as in the keep-alive.
TEST_F(EvdevUmockdevBridge, AFingerRestingWhileTheScreenChangesKeepsItsPosition) {
    MockInputDevice screen = mockTouchScreen(3);
    bed->add(screen, false);
    store->setDouble(PrefKeyKeepAliveInterval, 0.05);
    launch();
    ASSERT_NE(evdev(), nullptr);
    bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, 10), ev(EV_ABS, ABS_MT_POSITION_X, 3072),
                        ev(EV_ABS, ABS_MT_POSITION_Y, 1024), ev(EV_SYN, SYN_REPORT, 0)});
    float x = 0, y = 0;
    ASSERT_TRUE(receiveSet(&x, &y));
    EXPECT_NEAR(x, 0.75f, 0.001f);
    EXPECT_NEAR(y, 0.25f, 0.001f);

    platform::setMainScreenFrameOverride(platform::Rect{0, 0, 3840, 2160});
    ASSERT_TRUE(receiveSet(&x, &y)) << "no keep-alive";
    EXPECT_NEAR(x, 0.75f, 0.001f) << "the keep-alive after the change";
    EXPECT_NEAR(y, 0.25f, 0.001f);
    bed->write(screen, {ev(EV_ABS, ABS_MT_POSITION_X, 3080), ev(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(spinUntil([&] { return receiveSet(&x, &y) && x > 0.7505f; })) << x;
    EXPECT_NEAR(x, 3080 / 4095.0f, 0.001f) << "the next frame after the change";
    EXPECT_NEAR(y, 0.25f, 0.001f);
}

// What udev says of a device (LIBINPUT_CALIBRATION_MATRIX, WL_OUTPUT) places
// its touches until a setting says otherwise; the settings' rotation and
// mirror come after the calibration, on the wire.
TEST_F(EvdevUmockdevBridge, UdevsCalibrationAndOutputPlaceTheTouchesThenTheSettingsTurnThem) {
    platform::setScreensOverride({{"DP-1", platform::Rect{0, 0, 1920, 1080}, true},
                                  {"HDMI-1", platform::Rect{1920, 0, 1280, 1024}, false}});
    MockInputDevice screen = mockTouchScreen(3);
    screen.udevProperties["LIBINPUT_CALIBRATION_MATRIX"] = "-1 0 1 0 1 0";  // the x axis runs backwards
    screen.udevProperties["WL_OUTPUT"] = "HDMI-1";
    bed->add(screen, false);
    store->setDouble(PrefKeyKeepAliveInterval, 0);
    launch();
    ASSERT_NE(evdev(), nullptr);
    auto touch = [&](int x, int y, int id) {
        bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, id), ev(EV_ABS, ABS_MT_POSITION_X, x),
                            ev(EV_ABS, ABS_MT_POSITION_Y, y), ev(EV_SYN, SYN_REPORT, 0)});
    };
    auto lift = [&] {
        bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, -1), ev(EV_SYN, SYN_REPORT, 0)});
        ASSERT_TRUE(receiveAlive(0));
    };
    float x = 0, y = 0;
    touch(1024, 819, 10);  // (0.25, 0.2) of the device
    ASSERT_TRUE(receiveSet(&x, &y));
    EXPECT_NEAR(x, 0.75f, 0.002f) << "udev's matrix";
    EXPECT_NEAR(y, 0.2f, 0.002f);
    const BVTouchPlacement placement = app->chain().pollingLoop().mappingStage().placement();
    EXPECT_EQ(placement.screenName, "HDMI-1") << "udev's WL_OUTPUT";
    EXPECT_EQ(placement.screen.width, 1280);
    lift();

    store->setString(PrefKeyTouchRotation, "90");
    store->setString(PrefKeyTouchMirror, "vertical");
    store->setString(PrefKeyOutputScreen, "DP-1");
    touch(1024, 819, 11);  // calibrated (0.75, 0.2) -> 90: (0.8, 0.75) -> vertical: (0.8, 0.25)
    ASSERT_TRUE(receiveSet(&x, &y));
    EXPECT_NEAR(x, 0.8f, 0.002f);
    EXPECT_NEAR(y, 0.25f, 0.002f);
    EXPECT_EQ(app->chain().pollingLoop().mappingStage().placement().screenName, "DP-1");
    lift();
}

// "GrabTouchScreen": the device is the bridge's alone while running (the
// device table and the log say so), given back when the setting is turned
// off, taken again, dropped with the device at unplug and given back at quit.
// A grab another program holds is refused and said so; the touches still flow.
TEST_F(EvdevUmockdevBridge, ExclusiveUseIsTakenWhileRunningAndGivenBack) {
    MockInputDevice screen = mockTouchScreen(3);
    bed->add(screen, false);
    store->setBool(PrefKeyGrabTouchScreen, true);
    platform::ScopedLogCapture log;
    launch();
    ASSERT_NE(evdev(), nullptr);
    EXPECT_TRUE(bed->isGrabbed(screen.node()));
    EXPECT_TRUE(evdev()->isGrabbed());
    EXPECT_EQ(table()[BVLocalized("EvdevSenderExclusive")], BVLocalized("EvdevExclusiveYes"));
    EXPECT_TRUE(log.contains("exclusive use: " + BVLocalized("EvdevExclusiveYes")));

    store->setBool(PrefKeyGrabTouchScreen, false);
    ASSERT_TRUE(spinUntil([&] { return !bed->isGrabbed(screen.node()); })) << "turned off: given back";
    EXPECT_EQ(table().count(BVLocalized("EvdevSenderExclusive")), 0u);
    store->setBool(PrefKeyGrabTouchScreen, true);
    ASSERT_TRUE(spinUntil([&] { return bed->isGrabbed(screen.node()); })) << "turned on: taken at once";

    bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, 10), ev(EV_ABS, ABS_MT_POSITION_X, 2048),
                        ev(EV_ABS, ABS_MT_POSITION_Y, 2048), ev(EV_SYN, SYN_REPORT, 0)});
    EXPECT_TRUE(receiveAlive(1)) << "a grabbed device is still read";

    app->applicationShouldTerminate();
    app.reset();
    EXPECT_FALSE(bed->isGrabbed(screen.node())) << "given back at quit";
}

TEST_F(EvdevUmockdevBridge, ExclusiveUseEndsWithTheDeviceAndARefusalIsShown) {
    MockInputDevice screen = mockTouchScreen(3);
    bed->add(screen, false);
    MockInputDevice held = mockTouchScreen(4);
    held.name = "Held Screen";
    bed->refuseGrabs(held.node());
    store->setBool(PrefKeyGrabTouchScreen, true);
    launch();
    ASSERT_NE(evdev(), nullptr);
    ASSERT_TRUE(evdev()->isGrabbed());
    bed->remove(screen);
    ASSERT_TRUE(spinUntil([&] { return app->deviceInfo() == nullptr; }));
    EXPECT_FALSE(evdev()->isGrabbed()) << "unplugged: no grab is held";

    bed->add(held, true);
    ASSERT_TRUE(spinUntil([&] { return app->deviceInfo() && app->deviceInfo()->at(kBVSenderDeviceNode) == held.node(); }));
    EXPECT_FALSE(evdev()->isGrabbed());
    const std::string shown = table()[BVLocalized("EvdevSenderExclusive")];
    EXPECT_NE(shown.find(std::strerror(EBUSY)), std::string::npos) << shown;
}

// A touch screen the user may not read: the shell's alert names the node and
// the remedy, the evdev source stays (replugged after the remedy, it is read)
// and the device table says why.
TEST_F(EvdevUmockdevBridge, AnUnreadableTouchScreenGivesTheAlert) {
    MockInputDevice locked = mockTouchScreen(5);
    locked.failIoctlsWith = EACCES;
    bed->add(locked, false);
    launch();
    const auto shown = alerts->alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].messageText.find(locked.node()), std::string::npos) << shown[0].messageText;
    EXPECT_NE(shown[0].messageText.find("udevadm"), std::string::npos) << shown[0].messageText;
    ASSERT_NE(evdev(), nullptr);
    ASSERT_NE(app->deviceInfo(), nullptr);
    EXPECT_EQ(app->deviceInfo()->at(kBVSenderDeviceNode), locked.node());
}

// "TouchSource" = "evdev" with only a touchpad: the refusal is logged and is
// what the device table shows; the source waits for a touch screen.
TEST_F(EvdevUmockdevBridge, ARefusedDeviceIsInTheLogAndTheDeviceTable) {
    MockInputDevice touchpad = mockTouchScreen(2);
    touchpad.name = "Mock Touchpad";
    touchpad.properties = {INPUT_PROP_POINTER};
    touchpad.keys = {BTN_TOUCH, BTN_TOOL_FINGER, BTN_LEFT};
    touchpad.udevProperties.clear();
    bed->add(touchpad, false);
    store->setString(PrefKeyTouchSource, "evdev");
    platform::ScopedLogCapture log;
    launch();
    EXPECT_TRUE(alerts->alerts().empty()) << "a touchpad is no failure";
    ASSERT_NE(evdev(), nullptr);
    EXPECT_TRUE(log.contains("Mock Touchpad")) << "the refusal is not in the log";
    EXPECT_FALSE(log.contains("touch device in use"));
    ASSERT_NE(app->deviceInfo(), nullptr);
    EXPECT_NE(app->deviceInfo()->at(kTISSenderName).find("touchpad"), std::string::npos);
    EXPECT_EQ(app->deviceInfo()->at(kBVSenderDeviceNode), touchpad.node());
    EXPECT_NE(table()[BVLocalized("SenderNameLabel")].find("touchpad"), std::string::npos);
}

// Many fingers in one report: a frame over a target's bundle limit is split
// into bundles within that limit, every part read by liblo (the whole alive
// list, the same fseq, each set once), by the reference client's rules (every
// cursor where it is) and by Qt's TUIO plugin (every point down, each where
// its finger is); ten fingers stay one bundle. The 40 fingers go to a limit
// of 1,472 bytes ("OSCMaxBundleSize", as for another host): umockdev hands
// the events through a pseudo-terminal, whose 4 KiB buffer tears a report of
// more than 170 events, so 72 fingers (289 events) cannot come this way; the
// framework's tests split 72 touches at the 4,096-byte limit of this machine.
TEST_F(EvdevUmockdevBridge, AFrameOfManyFingersIsSplitAndEveryClientGetsEveryTouch) {
    MockInputDevice screen = mockTouchScreen(6, 64);
    bed->add(screen, false);
    testing_support::UdpPeer raw;
    std::uint16_t qtPort = 0;
    {
        testing_support::UdpPeer probe;   // a UDP port free a moment ago, for the Qt client
        qtPort = probe.port();
    }
#if defined(__SANITIZE_THREAD__)
    const bool withQt = false;   // ThreadSanitizer cannot follow a child process
#else
    const bool withQt = true;
#endif
    testing_support::QtTuioClient qt;
    std::string why;
    if (withQt) {
        ASSERT_TRUE(qt.start(BRENVO_QT_TUIO_CLIENT_PATH, qtPort, &why)) << why;
    }
    store->setString(PrefKeyOSCTargets, "127.0.0.1:" + std::to_string(receiver.port()) + ", 127.0.0.1:" +
                                            std::to_string(raw.port()) + ", 127.0.0.1:" + std::to_string(qtPort));
    launch();
    ASSERT_NE(evdev(), nullptr);
    ASSERT_EQ(app->chain().output<BVOSCOutput>()->oscDistributor()->receiverCount(), 3u);

    struct Case {
        int fingers;
        std::int64_t maxBundleSize;   // "OSCMaxBundleSize"; 0: by destination (4,096 here)
        std::size_t bundles;
    };
    testing_support::TUIOClientModel reference;
    std::size_t rawSeen = 0;
    int trackingID = 100;
    for (const Case& c : {Case{10, 0, 1}, Case{40, 1472, 2}}) {
        SCOPED_TRACE(std::to_string(c.fingers) + " fingers");
        store->setInteger(PrefKeyOSCMaxBundleSize, c.maxBundleSize);
        const std::size_t limit = c.maxBundleSize > 0 ? static_cast<std::size_t>(c.maxBundleSize)
                                                      : OVTUIOOSCTrackingDataDistributor::kLocalMaxBundleSize;
        // Finger i at x = (i + 1) / 80, y = (i + 1) / 100 of the axes.
        std::vector<input_event> down;
        for (int i = 0; i < c.fingers; ++i) {
            down.push_back(ev(EV_ABS, ABS_MT_SLOT, i));
            down.push_back(ev(EV_ABS, ABS_MT_TRACKING_ID, ++trackingID));
            down.push_back(ev(EV_ABS, ABS_MT_POSITION_X, static_cast<int>(std::lround(4095.0 * (i + 1) / 80))));
            down.push_back(ev(EV_ABS, ABS_MT_POSITION_Y, static_cast<int>(std::lround(4095.0 * (i + 1) / 100))));
        }
        down.push_back(ev(EV_SYN, SYN_REPORT, 0));
        bed->write(screen, down);

        // liblo: the parts of the frame with all the fingers alive.
        std::vector<osc_test::DecodedBundle> parts;
        ASSERT_TRUE(spinUntil([&] {
            receiver.poll();
            for (; seen < receiver.bundles().size(); ++seen) {
                std::size_t alive = 0, sets = 0;
                for (const auto& message : receiver.bundles()[seen].messages) {
                    const auto& command = std::get<std::string>(message.args.at(0));
                    if (command == "alive") alive = message.args.size() - 1;
                    if (command == "set") ++sets;
                }
                if (alive == static_cast<std::size_t>(c.fingers) && sets > 0) parts.push_back(receiver.bundles()[seen]);
            }
            std::size_t sets = 0;
            for (const auto& part : parts)
                for (const auto& message : part.messages) sets += std::get<std::string>(message.args.at(0)) == "set";
            return sets >= static_cast<std::size_t>(c.fingers);
        })) << parts.size() << " parts";
        EXPECT_EQ(parts.size(), c.bundles);
        std::set<std::int32_t> ids;
        std::set<std::int32_t> fseqs;
        for (const auto& part : parts) {
            for (const auto& message : part.messages) {
                const auto& command = std::get<std::string>(message.args.at(0));
                if (command == "set") {
                    EXPECT_TRUE(ids.insert(std::get<std::int32_t>(message.args.at(1))).second);
                }
                if (command == "fseq") fseqs.insert(std::get<std::int32_t>(message.args.at(1)));
            }
        }
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(c.fingers)) << "every touch once";
        EXPECT_EQ(fseqs.size(), 1u) << "one fseq for every part";

        // The raw bytes: each bundle within the limit; the reference client's
        // rules. This target's copies may still be on their way after liblo's.
        std::string sizes;
        spinUntil([&] {
            raw.poll();
            for (; rawSeen < raw.datagrams().size(); ++rawSeen) {
                const auto& datagram = raw.datagrams()[rawSeen];
                EXPECT_LE(datagram.size(), limit);
                sizes += (sizes.empty() ? "" : ", ") + std::to_string(datagram.size());
                reference.receive(datagram);
            }
            return reference.cursors.size() == static_cast<std::size_t>(c.fingers);
        });
        RecordProperty("bundleBytes" + std::to_string(c.fingers), sizes);
        std::printf("%d fingers: bundles of %s bytes\n", c.fingers, sizes.c_str());
        EXPECT_EQ(reference.tooLong, 0);
        EXPECT_EQ(reference.cursors.size(), static_cast<std::size_t>(c.fingers));
        for (const auto& [id, position] : reference.cursors) {
            const auto& first = reference.cursors.begin()->first;
            const int i = id - first;
            EXPECT_NEAR(position.first, (i + 1) / 80.0, 0.001) << id;
            EXPECT_NEAR(position.second, (i + 1) / 100.0, 0.001) << id;
        }

        if (withQt) {
            EXPECT_TRUE(spinUntil([&] {
                auto now = qt.down();
                if (now.size() != static_cast<std::size_t>(c.fingers)) return false;
                std::multiset<long> xs;
                for (const auto& [id, p] : now) xs.insert(std::lround(p.x * 80) - 1);
                for (int i = 0; i < c.fingers; ++i)
                    if (xs.count(i) != 1) return false;
                return true;
            })) << qt.down().size() << " points down at Qt";
        }

        // Every finger lifts.
        std::vector<input_event> up;
        for (int i = 0; i < c.fingers; ++i) {
            up.push_back(ev(EV_ABS, ABS_MT_SLOT, i));
            up.push_back(ev(EV_ABS, ABS_MT_TRACKING_ID, -1));
        }
        up.push_back(ev(EV_SYN, SYN_REPORT, 0));
        bed->write(screen, up);
        ASSERT_TRUE(receiveAlive(0));
        ASSERT_TRUE(spinUntil([&] {
            raw.poll();
            for (; rawSeen < raw.datagrams().size(); ++rawSeen) reference.receive(raw.datagrams()[rawSeen]);
            return reference.cursors.empty();
        }));
        if (withQt) {
            EXPECT_TRUE(spinUntil([&] { return qt.down().empty(); }));
        }
    }
}

// "MultipleTouchScreens" desktop: two touch screens on two monitors (one by
// its own "OutputScreen", one by udev's WL_OUTPUT) in one TUIO stream, each
// finger in fractions of the whole desktop (the rectangle round both
// monitors), the session ids unique; one screen unplugged while both are
// touched ends its finger alone, the other's goes on with its id and place.
TEST_F(EvdevUmockdevBridge, DesktopPlacesEveryTouchScreenOnItsMonitorInOneStream) {
    auto [left, right] = twoScreensOnTwoMonitors("desktop");
    ASSERT_NE(evdev(), nullptr);
    ASSERT_EQ(evdev()->deviceNodes(), (std::vector<std::string>{left.node(), right.node()}));
    ASSERT_EQ(app->inputSource()->currentDevicesInfo().size(), 2u);

    // The same tracking id and place on both: (0.25, 0.5) and (0.75, 0.25) of each device.
    auto down = [&](const MockInputDevice& device, int slot, int x, int y) {
        bed->write(device, {ev(EV_ABS, ABS_MT_SLOT, slot), ev(EV_ABS, ABS_MT_TRACKING_ID, 7 + slot),
                            ev(EV_ABS, ABS_MT_POSITION_X, x), ev(EV_ABS, ABS_MT_POSITION_Y, y), ev(EV_SYN, SYN_REPORT, 0)});
    };
    for (const MockInputDevice* device : {&left, &right}) {
        down(*device, 0, 1024, 2048);
        down(*device, 1, 3071, 1024);
    }
    Cursors cursors;
    ASSERT_TRUE(receiveUntil(cursors, [&] { return cursors.alive.size() == 4 && cursors.at.size() == 4; }))
        << cursors.alive.size() << " fingers alive: the session ids are not unique or a finger is missing";
    const auto fx = [](int x) { return x / 4095.0; };
    // Desktop 3200 x 1080: DP-1 at x 0..1920, HDMI-1 at 1920..3200 and y 0..1024.
    const std::vector<std::pair<double, double>> expected = {
        {fx(1024) * 1920 / 3200, fx(2048)}, {fx(3071) * 1920 / 3200, fx(1024)},
        {(1920 + fx(1024) * 1280) / 3200, fx(2048) * 1024 / 1080}, {(1920 + fx(3071) * 1280) / 3200, fx(1024) * 1024 / 1080}};
    std::vector<std::pair<float, float>> placed;
    for (const auto& [id, position] : cursors.at) placed.push_back(position);
    std::sort(placed.begin(), placed.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(placed[i].first, expected[i].first, 0.002) << i;
        EXPECT_NEAR(placed[i].second, expected[i].second, 0.002) << i;
    }

    // The right screen's fingers, the one of slot 0 (the smaller x) first.
    std::vector<std::pair<float, std::int32_t>> fingers;
    for (const auto& [id, position] : cursors.at)
        if (position.first > 0.6f) fingers.emplace_back(position.first, id);
    std::sort(fingers.begin(), fingers.end());
    ASSERT_EQ(fingers.size(), 2u);
    const std::set<std::int32_t> rightIDs{fingers[0].second, fingers[1].second};
    bed->remove(left);
    ASSERT_TRUE(receiveUntil(cursors, [&] { return cursors.alive == rightIDs; }))
        << "the unplugged screen's fingers did not end alone";
    ASSERT_TRUE(spinUntil([&] { return evdev()->deviceNodes() == std::vector<std::string>{right.node()}; }));
    bed->write(right, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_POSITION_X, 1100), ev(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(receiveUntil(cursors, [&] { return cursors.at.count(fingers[0].second) && cursors.at[fingers[0].second].first > fingers[0].first + 0.005f; }));
    EXPECT_EQ(cursors.alive, rightIDs) << "the other screen's fingers keep their ids";
    EXPECT_NEAR(cursors.at[fingers[0].second].first, (1920 + fx(1100) * 1280) / 3200, 0.002) << "still on HDMI-1";
}

// "MultipleTouchScreens" sources: the same two touch screens on two monitors
// are two TUIO sources, "wall:1@10.0.0.5" and "wall:2@10.0.0.5", each finger
// in fractions of its own monitor, each source with its own alive list and
// frame numbers (the reference client's rules, which drop a source's frames
// numbered behind its highest); one screen unplugged while both are touched
// empties its own alive list, and the other source's finger goes on.
TEST_F(EvdevUmockdevBridge, SourcesMakesEveryTouchScreenATUIOSourceOfItsOwn) {
    testing_support::UdpPeer raw;
    store->setInteger(PrefKeyOSCTargetPort, raw.port());
    store->setString(PrefKeyTUIOSourceName, "wall@10.0.0.5");
    auto [left, right] = twoScreensOnTwoMonitors("sources");
    ASSERT_NE(evdev(), nullptr);
    ASSERT_EQ(app->inputSource()->currentDevicesInfo().size(), 2u);

    // The same tracking id at the same place of both screens, then moved, so
    // that each source sends several frames.
    std::set<const MockInputDevice*> down;
    auto touch = [&](const MockInputDevice& device, int x) {
        std::vector<input_event> events{ev(EV_ABS, ABS_MT_SLOT, 0)};
        if (down.insert(&device).second) events.push_back(ev(EV_ABS, ABS_MT_TRACKING_ID, 7));
        for (const input_event& e : {ev(EV_ABS, ABS_MT_POSITION_X, x), ev(EV_ABS, ABS_MT_POSITION_Y, 2048), ev(EV_SYN, SYN_REPORT, 0)})
            events.push_back(e);
        bed->write(device, events);
    };
    testing_support::TuioSourceClientModel model;
    std::size_t read = 0;
    auto listen = [&](const std::function<bool()>& done) {
        return spinUntil([&] {
            raw.poll();
            for (; read < raw.datagrams().size(); ++read) model.receive(raw.datagrams()[read]);
            return done();
        });
    };
    const std::string one = "wall:1@10.0.0.5", two = "wall:2@10.0.0.5";
    auto cursors = [&](const std::string& name) { return model.sources[name].cursors; };
    // Four moves of both fingers, each written once the last one arrived
    // (umockdev's device nodes split a burst of writes mid-event).
    for (int step = 0; step < 4; ++step) {
        const int x = 1024 + 100 * step;
        for (const MockInputDevice* device : {&left, &right}) touch(*device, x);
        ASSERT_TRUE(listen([&] {
            for (const std::string& name : {one, two}) {
                const auto c = cursors(name);
                if (c.size() != 1 || std::abs(c.begin()->second.first - x / 4095.0f) > 0.002f) return false;
            }
            return true;
        })) << "move " << step << ": " << [&] {
            std::string text;
            for (const auto& [name, source] : model.sources)
                text += name + ": " + std::to_string(source.frames) + " frames, " + std::to_string(source.cursors.size()) +
                        " cursors; ";
            return text;
        }();
    }
    EXPECT_EQ(model.sources.size(), 2u) << "no frame under the bare name";
    for (const std::string& name : {one, two}) {
        SCOPED_TRACE(name);
        const auto& source = model.sources[name];
        EXPECT_EQ(source.dropped, 0) << "each source numbers its own frames";
        EXPECT_TRUE(std::is_sorted(source.frameNumbers.begin(), source.frameNumbers.end()));
        EXPECT_GE(source.frames, 4);
        // Each finger in fractions of its own monitor, as on the device.
        EXPECT_NEAR(source.cursors.begin()->second.second, 2048 / 4095.0, 0.002);
    }

    const std::int32_t rightID = cursors(two).begin()->first;
    bed->remove(left);
    ASSERT_TRUE(listen([&] { return cursors(one).empty(); })) << "the unplugged screen's finger did not end";
    EXPECT_EQ(model.sources[one].removed, 1);
    touch(right, 3000);
    ASSERT_TRUE(listen([&] { return cursors(two).count(rightID) && cursors(two).at(rightID).first > 0.7f; }));
    EXPECT_EQ(model.sources[two].removed, 0) << "the other screen's finger goes on";
    EXPECT_EQ(cursors(two).size(), 1u);
}
