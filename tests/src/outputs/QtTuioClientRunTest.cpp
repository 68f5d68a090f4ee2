// Qt's own TUIO input plugin (tuiotouch) as a client of the running bridge:
// a tap and a two-finger drag played by the headless program arrive where the
// scenario put them, from the first touch point on. Qt reads a bundle's
// messages in order and drops a set for a session id that no alive has
// announced yet, so this is where the order of alive and set shows.
// Runs in test_bridge_headless (a child process; BRENVO_RUN_HEADLESS=1).

#include "tests/src/BridgeTestSupport.h"

#include "tests/support/MainLoopSpin.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// On the offscreen platform's 800 x 800 screen (the bridge's main screen, and
// the client's): the tap at (0.25, 0.25); finger 0 drags from (0.5, 0.5) to
// (0.75, 0.75), finger 1 from (0.25, 0.75) to (0.5, 0.25).
const char kScenario[] =
    "display 800 800\n"
    "device 1 serial=424242 model=2 product=1 firmware=3.7 rate=60\n"
    "at 0.5 down 1 0 200 200\n"
    "at 0.6 up 1 0\n"
    "at 1.0 down 1 0 400 400\n"
    "at 1.0 down 1 1 200 600\n"
    "at 1.1 move 1 0 600 600 over 0.5\n"
    "at 1.1 move 1 1 400 200 over 0.5\n"
    "at 1.8 up 1 0\n"
    "at 1.8 up 1 1\n";

struct Point {
    std::string what;
    int id;
    double x, y;
};

class QtTuioClientHeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("BRENVO_RUN_HEADLESS")) {
            GTEST_SKIP() << "runs as its own CTest entry, test_bridge_headless (BRENVO_RUN_HEADLESS=1)";
        }
        ASSERT_TRUE(home.isValid());
        QFile scenario(home.path() + "/client.nwsim");
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
        scenario.write(kScenario);
    }
    void TearDown() override {
        for (QProcess* process : {&bridge, &client}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(20000);
            }
        }
    }
    std::vector<Point> points() {
        output += client.readAllStandardOutput();
        std::vector<Point> out;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 4) continue;
            out.push_back({words[0].toStdString(), words[1].toInt(), words[2].toDouble(), words[3].toDouble()});
        }
        return out;
    }

    QTemporaryDir home;
    QProcess bridge, client;
    QByteArray output;
};

TEST_F(QtTuioClientHeadlessRun, ATapAndATwoFingerDragArriveWhereTheScenarioPutThem) {
    std::uint16_t port = 0;
    {
        UdpReceiver probe;   // a UDP port free a moment ago, for the client
        port = probe.port();
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QPA_GENERIC_PLUGINS", QString("tuiotouch:udp=%1").arg(port));
    environment.insert("QT_TUIOTOUCH_DELIVER_WITHOUT_FOCUS", "1");
    client.setProcessEnvironment(environment);
    client.start(BRENVO_QT_TUIO_CLIENT_PATH, {});
    ASSERT_TRUE(client.waitForStarted(20000));
    ASSERT_TRUE(spinUntil([&] {
        output += client.readAllStandardOutput();
        return output.contains("ready\n") || client.state() == QProcess::NotRunning;
    }, 60));
    ASSERT_TRUE(output.contains("ready\n")) << client.readAllStandardError().toStdString();

    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.remove("NWSIM_SCENARIO");
    bridge.setProcessEnvironment(environment);
    bridge.start(BRENVO_APP_PATH, {"--headless", "--scenario", home.path() + "/client.nwsim", "--osc",
                                   QString("127.0.0.1:%1").arg(port), "--xml-port", QString::number(freeTcpPort())});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    auto releases = [&] {
        int count = 0;
        for (const Point& p : points()) count += p.what == "release" ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(spinUntil([&] { return releases() >= 3 || bridge.state() == QProcess::NotRunning; }, 60))
        << output.toStdString() << bridge.readAllStandardError().toStdString();

    // Per touch, in the order they were pressed: where it was pressed and
    // where it was last (Qt numbers the points itself and reuses numbers).
    struct Touch {
        Point pressed, last;
    };
    std::vector<Touch> touches;
    std::map<int, std::size_t> current;
    for (const Point& p : points()) {
        if (p.what == "press") {
            current[p.id] = touches.size();
            touches.push_back({p, p});
        } else if (current.count(p.id) != 0) {
            touches[current[p.id]].last = p;
        }
    }
    ASSERT_EQ(touches.size(), 3u) << output.toStdString();
    auto near = [](const Point& p, double x, double y) { return std::abs(p.x - x) < 0.01 && std::abs(p.y - y) < 0.01; };
    auto where = [](const Point& p) { return std::to_string(p.x) + ", " + std::to_string(p.y); };
    EXPECT_TRUE(near(touches[0].pressed, 0.25, 0.25)) << "tap pressed at " << where(touches[0].pressed);
    EXPECT_TRUE(near(touches[0].last, 0.25, 0.25)) << where(touches[0].last);
    // The two drag fingers, in whichever order they were pressed.
    const bool firstIsZero = near(touches[1].pressed, 0.5, 0.5);
    const Touch& zero = touches[firstIsZero ? 1 : 2];
    const Touch& one = touches[firstIsZero ? 2 : 1];
    EXPECT_TRUE(near(zero.pressed, 0.5, 0.5)) << where(zero.pressed);
    EXPECT_TRUE(near(one.pressed, 0.25, 0.75)) << where(one.pressed);
    EXPECT_TRUE(near(zero.last, 0.75, 0.75)) << where(zero.last);
    EXPECT_TRUE(near(one.last, 0.5, 0.25)) << where(one.last);
    EXPECT_EQ(zero.last.what, "release");
    EXPECT_EQ(one.last.what, "release");
}

} // namespace
