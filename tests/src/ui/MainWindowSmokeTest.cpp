// The real program under Xvfb: started with a private settings folder and a
// short scenario played by the stand-in touch library, it must send TUIO
// bundles to the configured UDP target. Screenshots of its main window are
// kept as build artefacts in the build tree: artifacts/main-window.png with
// two touches come to rest after a glide, and artifacts/main-window-minimum.png
// at the minimum size the window asks for.

#include "tests/src/BridgeTestSupport.h"

#include "tests/support/MainLoopSpin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// The glides start at 0.3 and take 1.0, so both touches lie still from about 1.3 until they lift
// at 40. That long rest leaves time for pictures of a window that no longer changes.
const char kScenario[] =
    "# one device, two fingers gliding, then resting (the window settles);\n"
    "# positions are pixels of the 1024 x 768 Xvfb screen\n"
    "display 1920 1080\n"
    "device 1 serial=424242 model=2 product=1 firmware=3.7 rate=60\n"
    "at 0.2 down 1 0 200 200\n"
    "at 0.2 down 1 1 850 600\n"
    "at 0.3 move 1 0 380 460 over 1.0\n"
    "at 0.3 move 1 1 640 260 over 1.0\n"
    "at 40 up 1 0\n"
    "at 40 up 1 1\n"
    "at 41 loop\n";

// Creates the parent folders first, because opening a QFile does not. A short write counts as
// failure, and the file is closed on return, so the child finds the whole content.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QDir().mkpath(QFileInfo(path).path());
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An OSC bundle opens with "#bundle" and its terminating zero, then an 8-byte time tag, which
// makes 16 bytes at least. sizeof kBundle is 8, so the comparison includes that zero, and testing
// the size first keeps memcmp inside the datagram.
bool isTUIOBundle(const std::vector<std::uint8_t>& datagram) {
    static const char kBundle[] = "#bundle";
    // Built from the iterator range because OSC pads with zero bytes, at which a C string would
    // end before the address is found.
    std::string bytes(datagram.begin(), datagram.end());
    return datagram.size() >= 16 && std::memcmp(datagram.data(), kBundle, sizeof kBundle) == 0 &&
           bytes.find("/tuio/2Dcur") != std::string::npos;
}

} // namespace

TEST(MainWindowSmoke, TheProgramShowsItsWindowAndSendsTUIOToTheConfiguredTarget) {
    // Skipping rather than failing lets the whole test binary run without a display.
    if (qEnvironmentVariableIsEmpty("BRENVO_RUN_SMOKE")) {
        GTEST_SKIP() << "runs as its own CTest entry, test_bridge_smoke (BRENVO_RUN_SMOKE=1)";
    }
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) {
        GTEST_SKIP() << "xvfb-run, xwininfo or ImageMagick's import is missing (scripts/deps installs them)";
    }
    // Declared before the QProcess, so on any early return the process object is destroyed first
    // and the folder it uses is removed after it.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Must exist before the settings text is put together, since that text carries its port.
    UdpReceiver target;
    const std::uint16_t flashPort = freeTcpPort();
    const QString settings = QStringLiteral("[General]\nOSCTargetHost=127.0.0.1\nOSCTargetPort=%1\n"
                                            "FlashXMLServerPort=%2\nWebSocketServerPort=%3\n")
                                 .arg(target.port())
                                 .arg(flashPort)
                                 .arg(freeTcpPort());
    // QSettings looks in the organisation's folder below XDG_CONFIG_HOME, so this path has to
    // agree with the value set for that variable further down.
    ASSERT_TRUE(writeFile(home.path() + "/config/Brenvo/BrenvoTUIO.conf", settings.toUtf8()));
    ASSERT_TRUE(writeFile(home.path() + "/short.nwsim", kScenario));
    const QString shot = QStringLiteral(BRENVO_ARTIFACT_DIR "/main-window.png");
    QDir().mkpath(QFileInfo(shot).path());
    // Pictures left by an earlier run would satisfy the checks at the end, so both are deleted
    // before the start.
    QFile::remove(shot);
    const QString minimumShot = QStringLiteral(BRENVO_ARTIFACT_DIR "/main-window-minimum.png");
    QFile::remove(minimumShot);
    const QString minimumSize = home.path() + "/minimum-size";
    const QString go = home.path() + "/go";

    // Starts from the inherited environment so that PATH and the like survive; only the entries
    // below are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("NWSIM_SCENARIO", home.path() + "/short.nwsim");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("LANGUAGE", "en");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("BRENVO_BIN", BRENVO_APP_PATH);
    environment.insert("SMOKE_SHOT", shot);
    environment.insert("SMOKE_GO", go);
    environment.insert("SMOKE_MIN_SHOT", minimumShot);
    environment.insert("SMOKE_MIN_SIZE", minimumSize);
    // The real window brings Qt's D-Bus thread (the menu bar asks for a
    // global menu), whose hand-overs happen inside the uninstrumented Qt
    // libraries; ThreadSanitizer is told to leave those alone in the child.
    if (environment.contains("TSAN_OPTIONS")) {
        environment.insert("TSAN_OPTIONS", environment.value("TSAN_OPTIONS") + " ignore_noninstrumented_modules=1");
    }
    QProcess bridge;
    bridge.setProcessEnvironment(environment);
    bridge.setProcessChannelMode(QProcess::ForwardedChannels);
    // With -a, xvfb-run picks a free display number, so parallel runs do not collide. The screen
    // size has to match the pixel positions in kScenario. The script takes no arguments: its paths
    // travel in the environment.
    bridge.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", "/bin/sh", BRENVO_SMOKE_SCRIPT});
    ASSERT_TRUE(bridge.waitForStarted(20000));

    int bundles = 0;
    std::vector<std::uint8_t> datagram;
    // Also ends when the child exits, so a program that fails at startup does not cost the full 60
    // seconds. A true result therefore does not prove success, and the count is tested again
    // afterwards. Other datagrams are dropped uncounted.
    bool received = spinUntil(
        [&] {
            if (target.receive(&datagram, 0.05) && isTUIOBundle(datagram)) ++bundles;
            return bundles >= 5 || bridge.state() == QProcess::NotRunning;
        },
        60.0);
    EXPECT_TRUE(received && bundles >= 5) << "TUIO bundles received: " << bundles;
    // Written only after the wait for bundles, but also when too few came, because EXPECT_TRUE
    // does not leave the test.
    writeFile(go, "go");
    // The pictures and the size file are looked at only once the child has ended, so none is read
    // half written.
    ASSERT_TRUE(spinUntil([&] { return bridge.state() == QProcess::NotRunning; }, 60.0));
    // The exit code means something only after a normal exit, so a crash is checked for
    // separately.
    EXPECT_EQ(bridge.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bridge.exitCode(), 0);
    QFileInfo png(shot);
    EXPECT_TRUE(png.exists() && png.size() > 1000) << shot.toStdString();
    QFileInfo minimumPng(minimumShot);
    EXPECT_TRUE(minimumPng.exists() && minimumPng.size() > 1000) << minimumShot.toStdString();
    QFile size(minimumSize);
    ASSERT_TRUE(size.open(QIODevice::ReadOnly)) << "the window was not resized to its minimum size";
    // Expects two values parted by a space: "640 480" passes, while "640" or a lone newline fails,
    // since trimming removes outer blanks.
    EXPECT_TRUE(QString::fromUtf8(size.readAll()).trimmed().contains(QLatin1Char(' ')));
}
