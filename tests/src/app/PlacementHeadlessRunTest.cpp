// Where the running program's touches land, read by a liblo receiver: the
// headless demo stays on the screen and says the scenario's positions over its
// display; a second monitor named by --screen (Qt's offscreen platform with a
// screen configuration of two monitors), rotation and mirror, and a monitor
// that is not there. Runs in test_bridge_headless (its own process).

#include "tests/src/BridgeTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using testing_support::spinUntil;

namespace {

struct Set {
    int session;
    float x, y;
};

class PlacementHeadlessRun : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("BRENVO_RUN_HEADLESS")) GTEST_SKIP() << "runs in test_bridge_headless";
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(receiver.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
        environment.insert("XDG_RUNTIME_DIR", home.path());
        environment.remove("NWSIM_SCENARIO");
        environment.insert("LANGUAGE", "en");
    }
    void TearDown() override {
        if (bridge.state() != QProcess::NotRunning) {
            bridge.kill();
            bridge.waitForFinished(20000);
        }
    }
    QString write(const char* name, const QByteArray& text) {
        QFile file(home.path() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    // Two monitors side by side, as Qt's offscreen platform reads them.
    void twoMonitors() {
        const QString config = write("screens.json", R"({"screens": [
            {"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "HDMI-1", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
    }
    void start(const QString& scenario, const QStringList& more) {
        bridge.setProcessEnvironment(environment);
        bridge.start(BRENVO_APP_PATH, QStringList{"--headless", "--scenario", scenario, "--osc",
                                                  QString("127.0.0.1:%1").arg(receiver.port()), "--xml-port",
                                                  QString::number(bridge_test::freeTcpPort()), "--ws-port", "0"} + more);
        ASSERT_TRUE(bridge.waitForStarted(20000));
    }
    // Waits for `count` "set" messages; answers them in order.
    std::vector<Set> sets(std::size_t count) {
        std::vector<Set> found;
        spinUntil([&] {
            receiver.poll();
            found.clear();
            for (const auto& bundle : receiver.bundles())
                for (const auto& message : bundle.messages)
                    if (message.path == "/tuio/2Dcur" && message.args.size() >= 4 &&
                        std::get<std::string>(message.args[0]) == "set") {
                        found.push_back({std::get<int32_t>(message.args[1]), std::get<float>(message.args[2]),
                                         std::get<float>(message.args[3])});
                    }
            return found.size() >= count || bridge.state() == QProcess::NotRunning;
        }, 60);
        return found;
    }
    QString stop() {
        ::kill(static_cast<pid_t>(bridge.processId()), SIGTERM);
        spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 30);
        return QString::fromUtf8(bridge.readAllStandardError());
    }

    QTemporaryDir home;
    osc_test::LoTuioServer receiver;
    QProcessEnvironment environment;
    QProcess bridge;
};

// The demo is written for a 1920 x 1080 display; headless there is no screen,
// so the values are fractions of that display: the pinch starts at x 560 and
// 1360 of 1920, and nothing leaves 0..1.
TEST_F(PlacementHeadlessRun, TheHeadlessDemoSaysTheScenariosPositionsOverItsDisplay) {
    start(BRENVO_SOURCE_DIR "/resources/demo.nwsim", {});
    const std::vector<Set> seen = sets(200);
    const QString log = stop();
    ASSERT_GE(seen.size(), 200u) << log.toStdString();
    EXPECT_NEAR(seen[0].x, seen[0].session == 1 ? 560 / 1920.0 : 1360 / 1920.0, 1e-4);
    EXPECT_NEAR(seen[0].y, 0.5, 1e-4);
    for (const Set& set : seen) {
        EXPECT_GE(set.x, 0.0f);
        EXPECT_LE(set.x, 1.0f);
        EXPECT_GE(set.y, 0.0f);
        EXPECT_LE(set.y, 1.0f);
    }
    EXPECT_TRUE(log.contains("info: touches land on the touch device's own surface (no screen)")) << log.toStdString();
}

// A finger at (480, 810) of the stand-in's 1920 x 1080 display, i.e. (0.25,
// 0.75): on the monitor named, turned a quarter (0.25, 0.25) and mirrored
// (0.75, 0.25); the log says which monitor.
TEST_F(PlacementHeadlessRun, ASecondMonitorNamedWithRotationAndMirror) {
    twoMonitors();
    const QString scenario = write("rest.nwsim", "display 1920 1080\ndevice 1 serial=7 rate=60\n"
                                                 "at 0.1 down 1 0 480 810\nat 30 up 1 0\n");
    start(scenario, {"--screen", "HDMI-1", "--rotate", "90", "--mirror", "horizontal"});
    const std::vector<Set> seen = sets(1);
    const QString log = stop();
    ASSERT_FALSE(seen.empty()) << log.toStdString();
    EXPECT_NEAR(seen[0].x, 0.75, 1e-4);
    EXPECT_NEAR(seen[0].y, 0.25, 1e-4);
    EXPECT_TRUE(log.contains("info: touches land on HDMI-1 (1280x1024+1920+0)")) << log.toStdString();
}

TEST_F(PlacementHeadlessRun, AMonitorThatIsNotThereIsTheMainScreenSaidOnce) {
    twoMonitors();
    const QString scenario = write("taps.nwsim", "display 1920 1080\ndevice 1 serial=7 rate=60\n"
                                                 "at 0.1 down 1 0 480 810\nat 0.3 up 1 0\n"
                                                 "at 0.5 down 1 0 960 540\nat 0.7 up 1 0\nat 0.8 loop\n");
    start(scenario, {"--screen", "HDMI-9"});
    const std::vector<Set> seen = sets(4);
    const QString log = stop();
    ASSERT_GE(seen.size(), 4u) << log.toStdString();
    EXPECT_NEAR(seen[0].x, 0.25, 1e-4);
    EXPECT_NEAR(seen[0].y, 0.75, 1e-4);
    EXPECT_EQ(log.count("output screen \"HDMI-9\" is not there"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("info: touches land on DP-1 (1920x1080+0+0)")) << log.toStdString();
}

} // namespace

namespace {

// --list-screens prints every monitor, the main one and the output one, and
// exits 0; without a display it says "none".
TEST_F(PlacementHeadlessRun, ListScreensPrintsTheMonitorsTheMainAndTheOutputOne) {
    twoMonitors();
    bridge.setProcessEnvironment(environment);
    bridge.start(BRENVO_APP_PATH, {"--list-screens", "--screen", "HDMI-1"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60));
    EXPECT_EQ(bridge.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(bridge.readAllStandardOutput()).toStdString(),
              "DP-1  1920x1080+0+0  main\nHDMI-1  1280x1024+1920+0  <- output screen\n");

    environment.insert("QT_QPA_PLATFORM", "offscreen");
    bridge.setProcessEnvironment(environment);
    bridge.start(BRENVO_APP_PATH, {"--list-screens"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60));
    EXPECT_EQ(bridge.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(bridge.readAllStandardOutput()).left(4), "none");
}

} // namespace
