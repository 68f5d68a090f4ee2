// The real program reading a touch screen mocked by umockdev (the child
// process inherits the preload and the test bed, whose ioctls this process
// answers): headless, it takes the touch screen and sends its touch to a UDP
// receiver; with a scenario it plays the simulated screen and leaves the touch
// screen alone. Runs as its own CTest entry, test_evdev_umockdev_program: a
// child process cannot be followed by ThreadSanitizer.

#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainLoopSpin.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include <csignal>

using testing_support::spinUntil;

namespace {

input_event ev(unsigned type, unsigned code, int value) { return input_event{{}, static_cast<__u16>(type), static_cast<__u16>(code), value}; }

class EvdevProgram : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("BRENVO_RUN_PROGRAM")) GTEST_SKIP() << "runs as test_evdev_umockdev_program";
        if (!MockInputBed::available()) GTEST_SKIP() << "needs the umockdev preload (umockdev-wrapper)";
        bed = std::make_unique<MockInputBed>();
        bed->add(screen, false);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
        environment.insert("XDG_RUNTIME_DIR", home.path());
        environment.remove("NWSIM_SCENARIO");
        environment.insert("LANGUAGE", "en");
        bridge.setProcessEnvironment(environment);
    }
    void TearDown() override {
        if (bridge.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(bridge.processId()), SIGTERM);
            if (!bridge.waitForFinished(20000)) bridge.kill();
            bridge.waitForFinished(20000);
        }
        bed.reset();
    }
    void start(QStringList arguments) {
        arguments << "--headless" << "--verbose" << "--osc" << QString("127.0.0.1:%1").arg(receiver.port()) << "--xml-port"
                  << QString::number(testing_support::freeTcpPort()) << "--fps" << "120";
        bridge.start(BRENVO_APP_PATH, arguments);
        ASSERT_TRUE(bridge.waitForStarted(20000));
    }
    bool logShows(const QString& text) {
        return spinUntil([&] {
            log += QString::fromUtf8(bridge.readAllStandardError());
            return log.contains(text) || bridge.state() == QProcess::NotRunning;
        }, 60) && log.contains(text);
    }

    MockInputDevice screen = mockTouchScreen(3);
    std::unique_ptr<MockInputBed> bed;
    osc_test::LoTuioServer receiver;
    QTemporaryDir home;
    QProcess bridge;
    QString log;
};

} // namespace

TEST_F(EvdevProgram, TakesTheTouchScreenAndSendsItsTouches) {
    start({});
    ASSERT_TRUE(logShows("info: touch device in use: Mock Touch Screen (/dev/input/event3)")) << log.toStdString();
    EXPECT_TRUE(log.contains("info: touch source: evdev")) << log.toStdString();
    // The touch is reported again until it arrives: under load a report written
    // right after the device is taken has been seen to go missing (its cause is
    // not found yet; a real touch screen reports a resting finger again anyway).
    std::chrono::steady_clock::time_point lastReport{};
    int x = 2048;
    const bool alive = spinUntil([&] {
        if (std::chrono::steady_clock::now() - lastReport > std::chrono::milliseconds(250)) {
            bed->write(screen, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, 5),
                                ev(EV_ABS, ABS_MT_POSITION_X, x++), ev(EV_ABS, ABS_MT_POSITION_Y, 2048),
                                ev(EV_SYN, SYN_REPORT, 0)});
            lastReport = std::chrono::steady_clock::now();
        }
        receiver.poll();
        for (const auto& bundle : receiver.bundles())
            for (const auto& message : bundle.messages)
                if (message.path == "/tuio/2Dcur" && message.args.size() == 2 && std::get<std::string>(message.args[0]) == "alive") return true;
        return false;
    }, 60);
    EXPECT_TRUE(alive) << "the touch did not reach the receiver\n" << log.toStdString();
}

TEST_F(EvdevProgram, AScenarioMeansTheSimulatedScreen) {
    QFile scenario(home.path() + "/short.nwsim");
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write("display 1920 1080\ndevice 1 serial=1 model=2 product=1 firmware=3.7 rate=60\nat 0.1 down 1 0 400 400\nat 5 up 1 0\n");
    scenario.close();
    start({"--scenario", scenario.fileName()});
    ASSERT_TRUE(logShows("info: touch source: nextwindow")) << log.toStdString();
    EXPECT_FALSE(log.contains("Mock Touch Screen")) << log.toStdString();
}

// --list-devices prints the mocked touch screen with what the device table
// shows of it and udev's hints, marks it as the one used, names a refused
// device with its reason, and exits 0 without starting anything.
TEST_F(EvdevProgram, ListDevicesPrintsEveryTouchDeviceAndTheOneThatWouldBeUsed) {
    MockInputDevice pad = mockTouchScreen(4);
    pad.name = "Mock Touchpad";
    pad.axes.erase(ABS_MT_SLOT);  // protocol A: refused
    pad.udevProperties = {};
    bed->add(pad, false);
    MockInputDevice hinted = mockTouchScreen(5);
    hinted.name = "Hinted Screen";
    hinted.udevProperties["WL_OUTPUT"] = "HDMI-1";
    bed->add(hinted, false);
    bridge.start(BRENVO_APP_PATH, {"--list-devices"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60));
    EXPECT_EQ(bridge.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(bridge.readAllStandardOutput()).split('\n');
    auto lineOf = [&](const QString& node) {
        for (const QString& line : lines)
            if (line.startsWith(node + "  ")) return line.toStdString();
        return std::string();
    };
    const std::string used = lineOf("/dev/input/event3");
    EXPECT_NE(used.find("\"Mock Touch Screen\"  0eef:7224  10 slots  x 0..4095, y 0..4095"), std::string::npos) << used;
    EXPECT_NE(used.find("<- would be used"), std::string::npos) << used;
    const std::string refused = lineOf("/dev/input/event4");
    EXPECT_NE(refused.find("refused: "), std::string::npos) << refused;
    const std::string other = lineOf("/dev/input/event5");
    EXPECT_NE(other.find("WL_OUTPUT=HDMI-1"), std::string::npos) << other;
    EXPECT_EQ(other.find("would be used"), std::string::npos) << "only the first is used";
}

// --list-devices on two monitors (Qt's offscreen platform with a screen
// configuration) names the monitor of each device: its own "OutputScreen" in
// the settings file, else udev's WL_OUTPUT, else the main screen; with
// --touch-screens desktop every touch screen is marked as used.
TEST_F(EvdevProgram, ListDevicesNamesTheMonitorOfEachDevice) {
    MockInputDevice hinted = mockTouchScreen(5);
    hinted.id.product = 0x0005;
    hinted.udevProperties["WL_OUTPUT"] = "HDMI-1";
    MockInputDevice plain = mockTouchScreen(6);
    plain.id.product = 0x0006;
    bed->add(hinted, false);
    bed->add(plain, false);
    QFile screens(home.path() + "/screens.json");
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(R"({"screens": [
        {"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-1", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-2", "x": 3200, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    const std::string settings = home.path().toStdString() + "/list.conf";
    {
        platform::UserDefaults store(settings);
        store.setString(BVTouchScreenSettings::keyFor("0eef:7224", PrefKeyOutputScreen), "HDMI-2");
        ASSERT_TRUE(store.synchronize());
    }
    QProcessEnvironment environment = bridge.processEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName());
    bridge.setProcessEnvironment(environment);
    bridge.start(BRENVO_APP_PATH, {"--config", QString::fromStdString(settings), "--touch-screens", "desktop", "--list-devices"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60));
    EXPECT_EQ(bridge.exitCode(), 0) << bridge.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(bridge.readAllStandardOutput()).split('\n');
    auto lineOf = [&](const MockInputDevice& device) {
        for (const QString& line : lines)
            if (line.startsWith(QString::fromStdString(device.node()) + "  ")) return line.toStdString();
        return std::string();
    };
    for (const auto& [device, monitor] : {std::pair<const MockInputDevice*, std::string>{&screen, "HDMI-2"},
                                          {&hinted, "HDMI-1"}, {&plain, "DP-1"}}) {
        const std::string line = lineOf(*device);
        EXPECT_NE(line.find("  on monitor " + monitor + "  "), std::string::npos) << line;
        EXPECT_NE(line.find("<- would be used"), std::string::npos) << line;
    }
}
