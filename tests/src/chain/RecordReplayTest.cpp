// A session recorded with the stand-in library and played back: the replay's
// TUIO output (real UDP on 127.0.0.1, decoded by oscpack) is the original's,
// touch for touch: the same sessions going down, moving and lifting, the same
// ids, positions within 1e-4. How close in time each event comes is measured
// by bench_record (benchmarks, not tests, measure time). Also: a file that
// cannot be written is said at once, and the window's menu drives it.

#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/ui/BVMainWindow.h"
#include "tests/src/BridgeTestSupport.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TuioStreamEvents.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>
#include <sstream>

namespace {

using namespace bridge_test;
using testing_support::spinUntil;
using testing_support::TuioStreamEvent;
using testing_support::TuioStreamEvents;

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Two fingers on one device, plugged in while the bridge runs: a pinch that
// glides (a new position in every report), a lift each, and a quick tap. The
// device reports every 40 ms, so that each report is a frame of its own in
// both runs even on a loaded machine (a cycle that took two reports would
// send only the latter, in one run and not in the other).
const char* kSession =
    "at 0    plug 1 serial=4242 model=3 product=2 firmware=2.1 rate=25\n"
    "at 0.10 down 1 0 400 300\n"
    "at 0.10 down 1 3 1500 800\n"
    "at 0.20 move 1 0 900 500 over 0.6\n"
    "at 0.20 move 1 3 1000 600 over 0.6\n"
    "at 0.90 up 1 3\n"
    "at 1.00 up 1 0\n"
    "at 1.20 down 1 1 100 1000\n"
    "at 1.25 up 1 1\n";

class RecordReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, target.port());
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, 0);
        store.setObject(PrefKeyKeepAliveInterval, 0.0);
        // A cycle for every report, so both runs send one frame per report.
        store.setObject(PrefKeyFPS, 1000.0);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        stopBridge();
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
    void startBridge() {
        app = std::make_unique<AppDelegate>(defaults.store(), presenter);
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
    }
    void stopBridge() {
        if (app) app->applicationShouldTerminate();
        app.reset();
        BVNextwindowTouchInputSource::cleanUp();
    }
    // Collects the stream until `ups` sessions have lifted and all is quiet.
    TuioStreamEvents listen(std::size_t ups) {
        TuioStreamEvents stream;
        auto liftCount = [&] {
            std::size_t count = 0;
            for (const auto& event : stream.events) count += event.kind == TuioStreamEvent::Kind::Up;
            return count;
        };
        EXPECT_TRUE(spinUntil([&] {
            std::vector<std::uint8_t> datagram;
            while (target.receive(&datagram, 0.005)) stream.receive(datagram);
            return liftCount() >= ups && stream.idle();
        })) << stream.events.size() << " events, " << liftCount() << " lifts, idle " << stream.idle();
        return stream;
    }
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }

    TempDefaults defaults;
    UdpReceiver target;
    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::unique_ptr<AppDelegate> app;
};

void expectSameTouches(const std::vector<TuioStreamEvent>& original, const std::vector<TuioStreamEvent>& replay) {
    ASSERT_EQ(replay.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replay[i].kind, original[i].kind);
        EXPECT_EQ(replay[i].session, original[i].session);
        EXPECT_NEAR(replay[i].x, original[i].x, 1e-4);
        EXPECT_NEAR(replay[i].y, original[i].y, 1e-4);
    }
}

TEST_F(RecordReplayTest, TheReplayOfARecordedSessionSendsTheSameTouches) {
    startBridge();
    const std::string recording = path("session.nwsim");
    ASSERT_TRUE(app->startRecording(recording));
    EXPECT_TRUE(app->isRecording());
    writeFile(path("original.nwsim"), kSession);
    ASSERT_EQ(NWSimPlayScenarioFile(path("original.nwsim").c_str(), 0), 1);
    const TuioStreamEvents original = listen(3);
    app->stopRecording();
    EXPECT_FALSE(app->isRecording());
    stopBridge();
    NWSimReset();

    // The file: the screen, the device with its identity and surface, then
    // timed events only.
    const std::string text = readFile(recording);
    EXPECT_NE(text.find("display 1920 1080\n"), std::string::npos) << text;
    EXPECT_NE(text.find("device 1 serial=4242 model=3 product=2 vendor=6438 firmware=2.1 surface=1920x1080 "
                        "reports=recorded\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" down 1 3 1500.000 800.000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" up 1 1\n"), std::string::npos) << text;

    // Played back as --scenario does: the file plays as the library loads.
    ASSERT_EQ(NWSimPlayScenarioFile(recording.c_str(), 0), 1);
    startBridge();
    const TuioStreamEvents replay = listen(3);
    ASSERT_GE(original.events.size(), 20u) << "the glide moves in every report";
    expectSameTouches(original.events, replay.events);
    EXPECT_TRUE(presenter->alerts().empty());
}

TEST_F(RecordReplayTest, AFileThatCannotBeWrittenIsSaidAtOnce) {
    startBridge();
    EXPECT_FALSE(app->startRecording("/nonexistent-folder/session.nwsim"));
    EXPECT_FALSE(app->isRecording());
    ASSERT_EQ(presenter->alerts().size(), 1u);
    EXPECT_NE(presenter->alerts()[0].informativeText.find("/nonexistent-folder/session.nwsim"), std::string::npos);
    // A folder is no file either, and a file that takes no byte (a full
    // disk) is found out by the first line, before the recording counts as started.
    EXPECT_FALSE(app->startRecording(dir.path().toStdString()));
    EXPECT_EQ(presenter->alerts().size(), 2u);
    EXPECT_FALSE(app->startRecording("/dev/full"));
    EXPECT_FALSE(app->isRecording());
    ASSERT_EQ(presenter->alerts().size(), 3u);
    EXPECT_NE(presenter->alerts()[2].informativeText.find("/dev/full"), std::string::npos);
}

// The recorder's file is a scenario the stand-in plays: devices present at the
// start are device lines, one plugged in later a plug line, one unplugged with
// a finger down lifts it first; names keep their blanks and '#' escaped.
TEST_F(RecordReplayTest, TheRecorderWritesAScenarioWithPlugsUnplugsAndEscapedNames) {
    std::string error;
    const std::string file = path("direct.nwsim");
    BVTouchRecorderRef recorder = BVTouchRecorder::create(file, 1920, 1080, &error);
    ASSERT_NE(recorder, nullptr) << error;
    BVRecordedDevice first;
    first.key = "a";
    first.preferredID = 7;
    first.name = "Left wall #1=50%";
    first.surfaceWidth = 1920;
    first.surfaceHeight = 1080;
    recorder->addDevice(first);
    BVRecordedDevice second = first;
    second.key = "b";   // wants id 7 too: gets the first free one
    second.name.clear();
    recorder->report("a", {{0, 10, 20}, {5, 30, 40}});
    recorder->report("a", {{0, 10, 20}, {5, 31, 41}});   // slot 0 did not move: no line
    recorder->addDevice(second);
    recorder->report("b", {{2, 5, 5}});
    recorder->report("unknown", {{1, 1, 1}});
    recorder->removeDevice("a");
    recorder->report("a", {{0, 1, 1}});   // gone: ignored
    ASSERT_TRUE(recorder->stop(&error)) << error;   // device b's finger lifts where the recording ends
    EXPECT_EQ(recorder->eventCount(), 9u);

    std::vector<std::string> lines;
    std::istringstream text(readFile(file));
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("at ", 0) == 0) line = line.substr(line.find(' ', 3) + 1);   // without its time
        if (line[0] != '#') lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "display 1920 1080",
        "device 7 serial=0 model=0 product=0 vendor=0 firmware=0.0 surface=1920x1080 reports=recorded "
        "name=Left%20wall%20%231%3D50%25",
        "down 7 0 10.000 20.000",
        "down 7 5 30.000 40.000",
        "move 7 5 31.000 41.000",
        "plug 1 serial=0 model=0 product=0 vendor=0 firmware=0.0 surface=1920x1080 reports=recorded",
        "down 1 2 5.000 5.000",
        "up 7 0",
        "up 7 5",
        "unplug 7",
        "up 1 2",
    };
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(NWSimPlayScenarioFile(file.c_str(), 1), 1) << "the stand-in refused the file";
    NWDisplayInfo display{};
    ASSERT_EQ(GetConnectedDisplayInfo(0, &display), SUCCESS);
    EXPECT_STREQ(display.deviceName, "Left wall #1=50%");
}

TEST_F(RecordReplayTest, TheFileMenuStartsAndStopsARecordingAndTheWindowShowsIt) {
    BVMainWindow window(defaults.store());
    startBridge();
    app->setRecordingObserver([&](bool recording, const std::string& file) { window.showRecordingState(recording, file); });
    window.setRecordingHandlers([&](const std::string& file) { return app->startRecording(file); },
                                [&] { app->stopRecording(); });
    const std::string recording = path("menu.nwsim");
    window.setRecordingFileChooser([&] { return recording; });
    EXPECT_TRUE(window.recordAction()->isEnabled());
    EXPECT_FALSE(window.stopRecordingAction()->isEnabled());
    window.recordAction()->trigger();
    EXPECT_TRUE(app->isRecording());
    EXPECT_FALSE(window.recordingLabel()->isHidden());
    EXPECT_NE(window.recordingLabel()->text().toStdString().find(recording), std::string::npos);
    EXPECT_TRUE(window.stopRecordingAction()->isEnabled());
    window.stopRecordingAction()->trigger();
    EXPECT_FALSE(app->isRecording());
    EXPECT_TRUE(window.recordingLabel()->isHidden());
    EXPECT_TRUE(window.recordAction()->isEnabled());
    EXPECT_NE(readFile(recording).find("display 1920 1080"), std::string::npos);
    // Cancelling the dialog starts nothing.
    window.setRecordingFileChooser([] { return std::string(); });
    window.recordAction()->trigger();
    EXPECT_FALSE(app->isRecording());
}

} // namespace
