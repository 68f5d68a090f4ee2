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
#include "src/outputs/osc/BVOSCOutput.h"
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainLoopSpin.h"

#include "platform/Log.h"
#include "platform/Screen.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <map>
#include <mutex>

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
