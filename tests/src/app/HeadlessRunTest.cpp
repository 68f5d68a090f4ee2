// The real program from the command line: headless, playing a scenario and
// sending TUIO to a target given with --osc, with a Flash client connected;
// SIGTERM, SIGINT and SIGHUP each end it with status 0. A bad value ends it
// with 2 before anything starts. Runs as its own CTest entry,
// test_bridge_headless: a child process cannot be followed by ThreadSanitizer.

#include "tests/src/BridgeTestSupport.h"

#include "tests/support/MainLoopSpin.h"
#include "tests/support/TuioStreamEvents.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// Runs the built program as a child process and judges it from outside: by the datagrams, TCP
// bytes and WebSocket messages it sends, its log, its exit status and the files it leaves. The
// fixture prepares a temporary home, a scenario file and a controlled environment, and the tests
// start the process with their own arguments. A run that has to be stopped follows a fixed order:
// wait until output arrives, send the signal, wait for the end, then read the log. Where a wait
// loop also watches the process state, an early exit ends the wait instead of using up the time
// limit.
const char kScenario[] =
    "display 1920 1080\n"
    "device 1 serial=424242 model=2 product=1 firmware=3.7 rate=60\n"
    "at 0.1 down 1 0 400 400\n"
    "at 0.2 move 1 0 1400 700 over 1.0\n"
    "at 1.3 up 1 0\n"
    "at 1.4 loop\n";

// A Flash XML client: connects to 127.0.0.1:`port` and answers whether
// bytes have arrived (non-blocking, for spinUntil).
class FlashClient {
public:
    // The descriptor stays -1 until a connection succeeds, so a client that did not connect has
    // nothing to close.
    ~FlashClient() {
        if (_fd >= 0) ::close(_fd);
    }
    // Makes one attempt per call and is meant to be polled, since the server may not be listening
    // yet. After the first success it answers true without opening another socket.
    bool connected(std::uint16_t port) {
        if (_fd >= 0) return true;
        // A new socket is made for each attempt, because POSIX leaves the state of a socket
        // unspecified after a failed connect. SOCK_CLOEXEC keeps the descriptor out of child
        // processes.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return false;
        }
        // Stored only after connect succeeded; a descriptor kept from a failed attempt would make
        // the next call report a connection.
        _fd = fd;
        return true;
    }
    // Needs an open connection, so callers test connected() first. The byte count adds up over
    // calls, so the answer stays true once something has arrived.
    bool received() {
        char buffer[4096];
        // With nothing waiting, recv returns -1 at once instead of blocking the polling loop, and
        // a closed connection gives 0. Neither adds to the count.
        ssize_t n = ::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) _bytes += n;
        return _bytes > 0;
    }

private:
    int _fd = -1;
    ssize_t _bytes = 0;
};

// The string is built from the whole range because OSC data contains zero bytes, which would end a
// C string early. Searching backwards from position 0 is a test for the prefix.
bool isTUIOBundle(const std::vector<std::uint8_t>& datagram) {
    std::string bytes(datagram.begin(), datagram.end());
    return bytes.rfind("#bundle", 0) == 0 && bytes.find("/tuio/2Dcur") != std::string::npos;
}

// The parameter is the signal number and exists only in the TEST_P test. The TEST_F tests share
// this fixture without a parameter, so SetUp and TearDown must not call GetParam.
class HeadlessRun : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The skip returns from SetUp and the test body does not run. TearDown still does, and
        // finds a process that was not started.
        if (qEnvironmentVariableIsEmpty("BRENVO_RUN_HEADLESS")) {
            GTEST_SKIP() << "runs as its own CTest entry, test_bridge_headless (BRENVO_RUN_HEADLESS=1)";
        }
        ASSERT_TRUE(home.isValid());
        QFile scenario(home.path() + "/short.nwsim");
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
        // The file object closes when SetUp returns, so the scenario is on disk before a test
        // starts the bridge.
        scenario.write(kScenario);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Moves the default settings file into the temporary home, so the settings of the user
        // running the tests are neither read nor changed. One test below also looks for the file
        // at this place.
        environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
        environment.insert("XDG_RUNTIME_DIR", home.path());
        // A scenario named in the caller's environment must not reach the child.
        environment.remove("NWSIM_SCENARIO");
        // The tests look for English log texts, so the language is fixed here whatever the machine
        // uses.
        environment.insert("LANGUAGE", "en");
        environment.insert("LC_ALL", "C.UTF-8");
        bridge.setProcessEnvironment(environment);
    }
    // A failed ASSERT leaves the test body early with the bridge possibly still running; it is
    // killed here and waited for, so it does not hold its ports into the next test.
    void TearDown() override {
        if (bridge.state() != QProcess::NotRunning) {
            bridge.kill();
            bridge.waitForFinished(20000);
        }
    }
    // For runs that end by themselves. The answer is false if the process does not start or does
    // not end in time, so callers assert on it before they look at the exit code.
    bool runToEnd(const QStringList& arguments) {
        bridge.start(BRENVO_APP_PATH, arguments);
        return bridge.waitForStarted(20000) && spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60);
    }

    // Declared before the process because members are destroyed in reverse order: the process goes
    // first, then the directory it works in.
    QTemporaryDir home;
    QProcess bridge;
};

} // namespace

TEST_P(HeadlessRun, SendsFramesAndEndsWithStatus0OnTheSignal) {
    UdpReceiver target;
    const std::uint16_t flashPort = freeTcpPort();
    const std::uint16_t wsPort = freeTcpPort();
    const QString config = home.path() + "/other.conf";
    // Host, port and frame rate differ from those on the command line, so frames arriving at the
    // test's own receiver show that the command line takes precedence.
    const QByteArray stored = "[General]\nOSCTargetHost=192.0.2.1\nOSCTargetPort=9\nFramesPerSecond=30\n";
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    bridge.start(BRENVO_APP_PATH, {"--headless", "--verbose", "--config", config, "--scenario",
                                   home.path() + "/short.nwsim", "--osc", QString("127.0.0.1:%1").arg(target.port()),
                                   "--xml-port", QString::number(flashPort), "--ws-port", QString::number(wsPort),
                                   "--fps", "120"});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    int bundles = 0;
    std::vector<std::uint8_t> datagram;
    // The result is not used because the count is asserted below. Five bundles rather than one
    // show that the stream goes on.
    spinUntil([&] {
        if (target.receive(&datagram, 0.05) && isTUIOBundle(datagram)) ++bundles;
        return bundles >= 5 || bridge.state() == QProcess::NotRunning;
    }, 60);
    // Reading standard error empties its buffer, but a failure message is evaluated only on
    // failure, so on success the full log is still there for the checks at the end.
    ASSERT_GE(bundles, 5) << bridge.readAllStandardError().toStdString();
    FlashClient client;
    // The order of the two calls matters: received() needs the socket that connected() opens.
    ASSERT_TRUE(spinUntil([&] { return client.connected(flashPort) && client.received(); }, 60)) << "no Flash XML frame";
    {
        // A browser comes and goes: it gets the bundles, and --verbose says so.
        QWebSocket browser;
        int messages = 0;
        // The handler is connected before the socket opens, so the first message cannot be missed.
        QObject::connect(&browser, &QWebSocket::binaryMessageReceived, [&](const QByteArray&) { ++messages; });
        browser.open(QUrl(QString("ws://127.0.0.1:%1").arg(wsPort)));
        ASSERT_TRUE(spinUntil([&] { return messages > 0; }, 60)) << "no WebSocket frame";
        browser.close();
        // The connection is closed completely while the bridge still runs, since the log is
        // checked below for the client's departure.
        ASSERT_TRUE(spinUntil([&] { return browser.state() == QAbstractSocket::UnconnectedState; }));
    }

    ASSERT_EQ(::kill(static_cast<pid_t>(bridge.processId()), GetParam()), 0);
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 30));
    // Tells a handled signal from a fatal one: a process killed by the signal itself would be
    // reported as CrashExit.
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 0);

    // Read after the process has ended, so the lines written during shutdown are included.
    const QString log = QString::fromUtf8(bridge.readAllStandardError());
    EXPECT_TRUE(log.contains("info: brenvo-tuio " BRENVO_PROJECT_VERSION " running")) << log.toStdString();
    EXPECT_TRUE(log.contains(QString("info: TUIO over OSC/UDP to 127.0.0.1:%1").arg(target.port()))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString("info: WebSocket server and live page on TCP port %1, any address").arg(wsPort)))
        << log.toStdString();
    // The client's own port is chosen by the system, so it is matched as a run of digits.
    const QRegularExpression came("info: WebSocket client 127\\.0\\.0\\.1:\\d+ connected"),
        went("info: WebSocket client 127\\.0\\.0\\.1:\\d+ disconnected");
    EXPECT_TRUE(log.contains(came) && log.contains(went)) << log.toStdString();
    // The state changes and, with --verbose, the client events; nothing per frame.
    EXPECT_TRUE(log.contains("info: output osc started")) << log.toStdString();
    EXPECT_TRUE(log.contains("info: output flashxml started")) << log.toStdString();
    EXPECT_TRUE(log.contains("info: output websocket started")) << log.toStdString();
    EXPECT_TRUE(log.contains("info: touch source: nextwindow")) << log.toStdString();
    EXPECT_TRUE(log.contains("info: touch device in use: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("info: receiver added: ")) << log.toStdString();
    // At 120 frames per second, one line per frame would pass this limit after a third of a
    // second.
    EXPECT_LT(log.count('\n'), 40) << log.toStdString();
    for (const QString& line : log.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith("error: ") || line.startsWith("warning: ") || line.startsWith("info: ") ||
                    line.startsWith("debug: ") || line.startsWith("==")) << line.toStdString();
    }
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);   // the command line's values are for this run only
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessRun, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Gives the tests readable names in place of index numbers. The last
                             // branch takes whatever is left as SIGHUP, so another signal in the
                             // list needs its own branch: duplicate names are not accepted.
                             return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
                         });

TEST_F(HeadlessRun, AMalformedSettingsFileIsSaidOnceAndLeftAsItIs) {
    UdpReceiver target;
    const QString config = home.path() + "/broken.conf";
    // The section header lacks its closing bracket, and the frame rate line ends in a backslash,
    // which joins it to the next line in an INI file.
    const QByteArray broken = "[General\nFramesPerSecond=60\\\nOSCTargetPort=3333\n";
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
    }
    bridge.start(BRENVO_APP_PATH, {"--headless", "--config", config, "--scenario", home.path() + "/short.nwsim",
                                   "--osc", QString("127.0.0.1:%1").arg(target.port()), "--xml-port",
                                   QString::number(freeTcpPort()), "--ws-port", QString::number(freeTcpPort())});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    std::vector<std::uint8_t> datagram;
    // A bundle arriving here shows that the bridge runs on in spite of the file.
    ASSERT_TRUE(spinUntil([&] { return target.receive(&datagram, 0.05) && isTUIOBundle(datagram); }, 60));
    ASSERT_EQ(::kill(static_cast<pid_t>(bridge.processId()), SIGTERM), 0);
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 30));
    EXPECT_EQ(bridge.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(bridge.readAllStandardError()).split('\n');
    // Lines are selected by the path of the file, so a second message about it fails the test even
    // if worded differently.
    EXPECT_EQ(lines.filter(config).size(), 1) << lines.join('\n').toStdString();
    // value(0) gives an empty string when no line matched, so this check fails cleanly after the
    // one above instead of reading past the end of the list.
    EXPECT_EQ(lines.filter(config).value(0).left(9), "warning: ");
    EXPECT_TRUE(lines.filter(config).value(0).contains("fallback"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}

TEST_F(HeadlessRun, ABadValueEndsWithStatus2BeforeAnythingStarts) {
    const std::uint16_t flashPort = freeTcpPort();
    // 5000 is a well-formed number outside the range, so this reaches the range check and not the
    // number parser; "abc" is tried in the next test.
    ASSERT_TRUE(runToEnd({"--headless", "--xml-port", QString::number(flashPort), "--ws-port",
                          QString::number(freeTcpPort()), "--fps", "5000"}));
    EXPECT_EQ(bridge.exitCode(), 2);
    const std::string log = bridge.readAllStandardError().toStdString();
    EXPECT_NE(log.find("--fps"), std::string::npos) << log;
    EXPECT_NE(log.find("1 to 1000"), std::string::npos) << log;
    // This is the default settings path under the configuration directory chosen in SetUp. Its
    // absence shows that the run stopped before it created a settings file.
    EXPECT_FALSE(QFile::exists(home.path() + "/config/Brenvo/BrenvoTUIO.conf"));
}

// A machine without a display (ssh, a service, a container): the command line
// is checked before any platform starts, --version and --help print only
// their answer, and a real run goes headless by itself, saying so once.
TEST_F(HeadlessRun, WithoutADisplayTheCommandLineIsCheckedAndTheBridgeRunsHeadless) {
    // Starts from the environment made in SetUp, so the temporary configuration directory and the
    // English language stay in force.
    QProcessEnvironment environment = bridge.processEnvironment();
    // QT_QPA_PLATFORM goes as well, because it would select a platform even without a display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) environment.remove(name);
    bridge.setProcessEnvironment(environment);

    ASSERT_TRUE(runToEnd({"--fps", "abc"}));
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 2);
    const QString refused = QString::fromUtf8(bridge.readAllStandardError());
    // "Reinstalling" is part of Qt's message about a platform plugin that cannot start, so its
    // absence shows that the bad value was refused before Qt tried to load one.
    EXPECT_TRUE(refused.contains("--fps") && !refused.contains("Reinstalling")) << refused.toStdString();

    ASSERT_TRUE(runToEnd({"--version"}));
    EXPECT_EQ(bridge.exitCode(), 0);
    // The whole output is compared, line end included, so a script can rely on getting this one
    // line and nothing else.
    EXPECT_EQ(bridge.readAllStandardOutput(), "brenvo-tuio " BRENVO_PROJECT_VERSION "\n");
    EXPECT_EQ(bridge.readAllStandardError(), "");
    // Qt's own options stay Qt's: the command line is read without them.
    ASSERT_TRUE(runToEnd({"-platform", "offscreen", "-reverse", "--version"}));
    EXPECT_EQ(bridge.exitCode(), 0) << bridge.readAllStandardError().toStdString();

    UdpReceiver target;
    // There is no --headless among these arguments; the bridge has to choose that mode itself.
    bridge.start(BRENVO_APP_PATH, {"--scenario", home.path() + "/short.nwsim", "--osc",
                                   QString("127.0.0.1:%1").arg(target.port()), "--xml-port",
                                   QString::number(freeTcpPort()), "--ws-port", QString::number(freeTcpPort())});
    ASSERT_TRUE(bridge.waitForStarted(20000));
    std::vector<std::uint8_t> datagram;
    ASSERT_TRUE(spinUntil([&] { return target.receive(&datagram, 0.05) && isTUIOBundle(datagram); }, 60))
        << bridge.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(bridge.processId()), SIGTERM), 0);
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 30));
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 0);
    const QString log = QString::fromUtf8(bridge.readAllStandardError());
    EXPECT_EQ(log.count("no display"), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("XDG_RUNTIME_DIR")) << log.toStdString();
}

// Differs from the test above in keeping XDG_RUNTIME_DIR, so here just the display and the
// platform choice are absent.
TEST_F(HeadlessRun, VersionAndHelpNeedNoScreen) {
    QProcessEnvironment environment = bridge.processEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    bridge.setProcessEnvironment(environment);
    ASSERT_TRUE(runToEnd({"--version"}));
    EXPECT_EQ(bridge.exitCode(), 0);
    EXPECT_EQ(bridge.readAllStandardOutput().trimmed().toStdString(), "brenvo-tuio " BRENVO_PROJECT_VERSION);
    ASSERT_TRUE(runToEnd({"--help"}));
    EXPECT_EQ(bridge.exitCode(), 0);
    EXPECT_TRUE(bridge.readAllStandardOutput().contains("--scenario"));
}

// --record and --source-name through the real program: the session's frames
// name the source given, the file holds the session when the bridge ends on
// SIGTERM, and --scenario plays it back with the touch where it was.
TEST_F(HeadlessRun, RecordsTheSessionUntilItEndsAndTheRecordingPlaysBack) {
    UdpReceiver target;
    const QString recording = home.path() + "/site.nwsim";
    // Shared by the recording and the replay, so both send to the same receiver at the same frame
    // rate. The second run can use the same XML port because the first has ended by then.
    const QStringList common = {"--headless", "--osc", QString("127.0.0.1:%1").arg(target.port()), "--xml-port",
                                QString::number(freeTcpPort()), "--ws-port", "0", "--fps", "200"};
    bridge.start(BRENVO_APP_PATH, QStringList(common) << "--scenario" << home.path() + "/short.nwsim" << "--record"
                                                      << recording << "--source-name" << "site-a@127.0.0.1");
    ASSERT_TRUE(bridge.waitForStarted(20000));
    // Until the finger has lifted.
    testing_support::TuioStreamEvents stream;
    auto lifted = [&] {
        return std::any_of(stream.events.begin(), stream.events.end(),
                           [](const auto& event) { return event.kind == testing_support::TuioStreamEvent::Kind::Up; });
    };
    std::vector<std::uint8_t> datagram;
    // The inner loop takes everything that is waiting before the condition is tested, so the
    // receiver keeps up with 200 frames per second. Each datagram read on the way must carry the
    // source name.
    spinUntil([&] {
        while (target.receive(&datagram, 0.02)) {
            const std::string bytes(datagram.begin(), datagram.end());
            EXPECT_NE(bytes.find("site-a@127.0.0.1"), std::string::npos);
            stream.receive(datagram);
        }
        return lifted() || bridge.state() == QProcess::NotRunning;
    }, 60);
    ASSERT_TRUE(lifted()) << bridge.readAllStandardError().toStdString();
    // The signal comes after the lift has been seen, so the recording should hold a whole touch,
    // from down to up.
    ASSERT_EQ(::kill(static_cast<pid_t>(bridge.processId()), SIGTERM), 0);
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 30));
    EXPECT_EQ(bridge.exitCode(), 0);
    const QString log = QString::fromUtf8(bridge.readAllStandardError());
    EXPECT_TRUE(log.contains("info: recording touches to " + recording)) << log.toStdString();
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Serial, model, product and firmware repeat the device line of the played scenario, and the
    // surface repeats its display size.
    EXPECT_TRUE(text.contains("\ndevice 1 serial=424242 model=2 product=1 vendor=6438 firmware=3.7 surface=1920x1080 "
                              "reports=recorded\n")) << text.toStdString();
    // The time depends on the run and is matched as a pattern; the position is fixed, in pixels
    // with three decimals.
    EXPECT_TRUE(text.contains(QRegularExpression("\nat [0-9.]+ down 1 0 400\\.000 400\\.000\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("\nat [0-9.]+ up 1 0\n"))) << text.toStdString();

    // The replay: the first set is the finger where it went down.
    target.drain();
    // The receiver has been emptied first; a datagram left from the recording run would otherwise
    // supply the first position.
    bridge.start(BRENVO_APP_PATH, QStringList(common) << "--scenario" << recording);
    ASSERT_TRUE(bridge.waitForStarted(20000));
    std::optional<float> firstX;
    spinUntil([&] {
        // Stops at the first position found, since later datagrams show the finger already moving.
        while (!firstX && target.receive(&datagram, 0.02)) {
            const std::string bytes(datagram.begin(), datagram.end());
            const auto set = bytes.find("set");
            // "set", its session id, then x as a big-endian float.
            if (set == std::string::npos || bytes.size() < set + 12) continue;
            // An OSC string is padded to four bytes, so "set" takes 4 and the session id another
            // 4, which puts x at offset 8 and its end at 12. The size check above makes sure those
            // bytes exist.
            std::uint32_t raw = 0;
            std::memcpy(&raw, bytes.data() + set + 8, 4);
            // The byte order is corrected while the value is still an integer; only then are the
            // bits copied into a float.
            raw = ntohl(raw);
            float x;
            std::memcpy(&x, &raw, 4);
            firstX = x;
        }
        return firstX.has_value() || bridge.state() == QProcess::NotRunning;
    }, 60);
    ASSERT_TRUE(firstX.has_value()) << bridge.readAllStandardError().toStdString();
    // TUIO positions run from 0 to 1, so 400 of 1920 pixels is about 0.2083. The tolerance is
    // roughly 0.2 pixel, while the finger covers 1000 pixels in a second, or 5 per frame at 200
    // frames per second, so a first position one frame late would fail.
    EXPECT_NEAR(*firstX, 400.0f / 1920.0f, 1e-4);
}
