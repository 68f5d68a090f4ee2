// Two devices of the stand-in library at once through the real program, each
// on its own monitor by its own "OutputScreen" (Qt's offscreen platform with
// a screen configuration of two monitors), read by a liblo receiver and by
// the model of the reference client's per-source rules. Runs in
// test_bridge_headless (its own process).

#include "platform/UserDefaults.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "tests/src/BridgeTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TuioSourceClientModel.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

using testing_support::spinUntil;

namespace {

class SeveralScreensHeadlessRun : public testing::Test {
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
        // DP-1 left, HDMI-1 right and lower: the desktop is 3200 x 1080.
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + write("screens.json", R"({"screens": [
            {"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "HDMI-1", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})"));
        // Each device on its own monitor, the first named second on purpose:
        // a device's own key must beat the common one, which says DP-1.
        config = home.path() + "/bridge.conf";
        platform::UserDefaults store(config.toStdString());
        store.setString(PrefKeyOutputScreen, "DP-1");
        store.setString(BVTouchScreenSettings::keyFor("nextwindow:100", PrefKeyOutputScreen), "HDMI-1");
        store.setString(BVTouchScreenSettings::keyFor("nextwindow:200", PrefKeyOutputScreen), "DP-1");
        ASSERT_TRUE(store.synchronize());
        // Device 1's finger at (0.5, 0.75) of its display, device 2's at (0.25, 0.25).
        scenario = write("two.nwsim", "device 1 serial=100 rate=60 surface=1280x1024\n"
                                      "device 2 serial=200 rate=60 surface=1920x1080\n"
                                      "at 0.1 down 1 0 640 768\nat 0.1 down 2 0 480 270\n"
                                      "at 30 up 1 0\nat 30 up 2 0\n");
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
    void start(const char* mode) {
        bridge.setProcessEnvironment(environment);
        bridge.start(BRENVO_APP_PATH, {"--headless", "--config", config, "--touch-screens", mode, "--scenario", scenario,
                                       "--osc", QString("127.0.0.1:%1").arg(receiver.port()), "--xml-port",
                                       QString::number(bridge_test::freeTcpPort()), "--ws-port", "0"});
        ASSERT_TRUE(bridge.waitForStarted(20000));
    }
    // The latest position of each session id "set" names, once `count` ids
    // have been set (or the program ended).
    std::map<int, std::pair<float, float>> positions(std::size_t count) {
        std::map<int, std::pair<float, float>> found;
        spinUntil([&] {
            receiver.poll();
            found.clear();
            for (const auto& bundle : receiver.bundles())
                for (const auto& message : bundle.messages)
                    if (message.path == "/tuio/2Dcur" && message.args.size() >= 4 &&
                        std::get<std::string>(message.args[0]) == "set") {
                        found[std::get<int32_t>(message.args[1])] = {std::get<float>(message.args[2]),
                                                                     std::get<float>(message.args[3])};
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
    QString config, scenario;
};

// One stream in fractions of the desktop: device 1's finger at (1920 + 640,
// 768) of 3200 x 1080, device 2's at (480, 270); two session ids.
TEST_F(SeveralScreensHeadlessRun, DesktopPlacesEachDeviceOnItsOwnMonitorInDesktopFractions) {
    start("desktop");
    const auto seen = positions(2);
    const QString log = stop();
    ASSERT_EQ(seen.size(), 2u) << log.toStdString();
    std::vector<std::pair<float, float>> points;
    for (const auto& [session, point] : seen) points.push_back(point);
    std::sort(points.begin(), points.end());
    EXPECT_NEAR(points[0].first, 480 / 3200.0, 1e-4);
    EXPECT_NEAR(points[0].second, 270 / 1080.0, 1e-4);
    EXPECT_NEAR(points[1].first, 2560 / 3200.0, 1e-4);
    EXPECT_NEAR(points[1].second, 768 / 1080.0, 1e-4);
    // Every bundle names the one source.
    std::set<std::string> sources;
    for (const auto& bundle : receiver.bundles())
        for (const auto& message : bundle.messages)
            if (message.path == "/tuio/2Dcur" && message.args.size() >= 2 &&
                std::get<std::string>(message.args[0]) == "source")
                sources.insert(std::get<std::string>(message.args[1]));
    EXPECT_EQ(sources.size(), 1u);
}

// --list-devices says after the library's dump which monitor each device is
// mapped to, by its own "OutputScreen", and which one `first` reads.
TEST_F(SeveralScreensHeadlessRun, ListDevicesSaysEachDevicesMonitor) {
    bridge.setProcessEnvironment(environment);
    bridge.start(BRENVO_APP_PATH, {"--config", config, "--scenario", scenario, "--list-devices"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60));
    EXPECT_EQ(bridge.exitCode(), 0);
    const std::string out = QString::fromUtf8(bridge.readAllStandardOutput()).toStdString();
    const std::string lines = "nextwindow:100 (device 1)  on monitor HDMI-1  <- would be used\n"
                              "nextwindow:200 (device 2)  on monitor DP-1\n";
    ASSERT_GE(out.size(), lines.size()) << out;
    EXPECT_EQ(out.substr(out.size() - lines.size()), lines) << out;
    EXPECT_LT(out.find("SerialNumber: 100"), out.size() - lines.size()) << "after the library's dump";
}

// Each device its own TUIO source: two source strings (the name with ":1"
// and ":2"), each with its own alive list and frame numbers, positions in
// fractions of the device's own monitor; read by the model of the reference
// client's per-source rules.
TEST_F(SeveralScreensHeadlessRun, SourcesSendsEachDeviceAsItsOwnSource) {
    testing_support::UdpPeer udp;
    ASSERT_TRUE(udp.isValid());
    bridge.setProcessEnvironment(environment);
    bridge.start(BRENVO_APP_PATH, {"--headless", "--config", config, "--touch-screens", "sources", "--source-name",
                                   "wall@127.0.0.1", "--scenario", scenario, "--osc",
                                   QString("127.0.0.1:%1").arg(udp.port()), "--xml-port",
                                   QString::number(bridge_test::freeTcpPort()), "--ws-port", "0"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    testing_support::TuioSourceClientModel model;
    spinUntil([&] {
        std::vector<std::uint8_t> datagram;
        while (udp.receive(&datagram, 0.01)) model.receive(datagram);
        auto frames = [&](const char* name) {
            auto it = model.sources.find(name);
            return it == model.sources.end() ? 0 : it->second.frames;
        };
        return (frames("wall:1@127.0.0.1") > 10 && frames("wall:2@127.0.0.1") > 10) ||
               bridge.state() == QProcess::NotRunning;
    }, 60);
    const QString log = stop();
    ASSERT_EQ(model.sources.size(), 2u) << log.toStdString();
    const std::pair<float, float> expected[] = {{0.5f, 0.75f}, {0.25f, 0.25f}};
    for (int device = 1; device <= 2; ++device) {
        SCOPED_TRACE(device);
        const auto it = model.sources.find("wall:" + std::to_string(device) + "@127.0.0.1");
        ASSERT_NE(it, model.sources.end());
        const auto& source = it->second;
        ASSERT_EQ(source.cursors.size(), 1u);
        EXPECT_EQ(source.added, 1);
        EXPECT_EQ(source.removed, 0);
        EXPECT_EQ(source.dropped, 0) << "its own frame numbers";
        EXPECT_NEAR(source.cursors.begin()->second.first, expected[device - 1].first, 1e-4);
        EXPECT_NEAR(source.cursors.begin()->second.second, expected[device - 1].second, 1e-4);
        EXPECT_TRUE(std::is_sorted(source.frameNumbers.begin(), source.frameNumbers.end()));
    }
}

} // namespace
