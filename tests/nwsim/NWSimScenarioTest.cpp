// Scenario files: the reports a device sends over scenario time, plugging and
// looping, refusal of malformed files with their line number, and playing the
// file named by NWSIM_SCENARIO as soon as the library is loaded.

#include "tests/nwsim/NWSimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Scenarios are played here mostly in stepped mode, where time stands still until advance moves
// it. The fixture remembers each file it writes so that teardown can delete them.
class NWSimScenarioTest : public NWSimLibraryTest {
protected:
    // The files go after the base class's teardown has run. gtest calls TearDown even when an
    // ASSERT ended the test early, so they are removed then too.
    void TearDown() override {
        NWSimLibraryTest::TearDown();
        for (const auto& path : files) std::remove(path.c_str());
    }
    std::string file(const std::string& text) {
        files.push_back(writeTempFile(text));
        return files.back();
    }
    // Moving the time queues the reports that fall due, and the wait lets the library's thread
    // deliver them, so the recorder is complete on return. The first call answers 0 when no
    // scenario is playing, which makes this a check of that as well.
    void advance(double seconds) {
        ASSERT_EQ(lib.NWSimAdvanceScenario(seconds), 1);
        ASSERT_EQ(lib.NWSimWaitUntilIdle(20), 1);
    }

    std::vector<std::string> files;
};

// One expected report: a mask with one bit per slot, then the event types and x positions of those
// slots in rising slot order. Both lists need as many entries as the mask has bits.
struct Expected {
    uint32_t mask;
    std::vector<uint32_t> types;
    std::vector<float> xs;
};

// Rate 10: one report every 0.1 s while something is down.
TEST_F(NWSimScenarioTest, ADeviceReportsDownTouchingUpThenOneEmptyReport) {
    std::string path = file(
        "# two fingers\n"
        "device 5 firmware=1.3 rate=10 serial=77\n"
        "at 0    down 5 2 100 200\n"
        "at 0.1  move 5 2 300 200 over 0.2   # glide\n"
        "at 0.15 down 5 4 50 60\n"
        "at 0.45 up 5 2\n"
        "at 0.55 up 5 4\n");
    // The last argument of 1 selects stepped time. Nothing is sent until the first advance, so the
    // device can be opened before its report at 0.0 is due.
    ASSERT_EQ(lib.NWSimPlayScenarioFile(path.c_str(), 1), 1);
    ASSERT_EQ(lib.GetConnectedDeviceCount(), 1u) << "device lines are present at once";
    NWDeviceInfo info{};
    ASSERT_EQ(lib.GetTouchDeviceInfo(5, &info), SUCCESS);
    EXPECT_EQ(info.serialNumber, 77u);
    EXPECT_EQ(info.firmwareVersionMajor, 1u);
    EXPECT_EQ(info.firmwareVersionMinor, 3u);
    ASSERT_EQ(lib.OpenDevice(5, &EventRecorder::onReport), SUCCESS);
    // The stops fall at 0.05, 0.15 and so on up to 1.05, halfway between the report times, so
    // rounding can't push a report into the next step.
    advance(0.05);
    for (int step = 0; step < 10; ++step) advance(0.1);

    // Events between two report times show in the next report. The down at 0.15 appears at 0.2,
    // when the glide from 100 to 300 is half done at 200. The up at 0.45 appears at 0.5 with the
    // last position, and slot 2 leaves the mask at 0.6.
    const std::vector<Expected> expected = {
        {0b000100, {TE_TOUCH_DOWN}, {100}},                 // 0.0
        {0b000100, {TE_TOUCHING}, {100}},                   // 0.1: glide starts
        {0b010100, {TE_TOUCHING, TE_TOUCH_DOWN}, {200, 50}},  // 0.2
        {0b010100, {TE_TOUCHING, TE_TOUCHING}, {300, 50}},  // 0.3: glide ends
        {0b010100, {TE_TOUCHING, TE_TOUCHING}, {300, 50}},  // 0.4
        {0b010100, {TE_TOUCH_UP, TE_TOUCHING}, {300, 50}},  // 0.5: slot 2 lifted
        {0b010000, {TE_TOUCH_UP}, {50}},                    // 0.6
        {0, {}, {}},                                        // 0.7: one empty report
    };
    auto reports = EventRecorder::shared().reports();
    // The steps pass eleven report times, 0.0 to 1.0, but only eight reports are due: those at
    // 0.8, 0.9 and 1.0 must not be sent.
    ASSERT_EQ(reports.size(), expected.size()) << "silent after the empty report";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reports[i].status, uint32_t(DS_TOUCH_INFO));
        EXPECT_EQ(reports[i].touches, expected[i].mask);
        if (i > 0) {
            EXPECT_GT(reports[i].packet, reports[i - 1].packet) << "a new packet id each time";
        }
        ASSERT_EQ(reports[i].points.size(), expected[i].types.size());
        for (size_t k = 0; k < expected[i].types.size(); ++k) {
            EXPECT_EQ(reports[i].results[k], SUCCESS);
            EXPECT_EQ(reports[i].points[k].touchEventType, expected[i].types[k]);
            // Glide positions are calculated from the elapsed time, so they are compared with a
            // tolerance.
            EXPECT_NEAR(reports[i].points[k].touchPos.x, expected[i].xs[k], 1e-3);
        }
    }
    EXPECT_FLOAT_EQ(reports[0].points[0].touchPos.y, 200);
}

TEST_F(NWSimScenarioTest, PlugUnplugAndLoop) {
    lib.SetConnectEventHandler(&EventRecorder::onConnect);
    lib.SetDisconnectEventHandler(&EventRecorder::onDisconnect);
    std::string path = file(
        "display 1024 768\n"
        "device 1\n"
        "at 0.2 plug 2 model=9 rate=50\n"
        "at 0.3 unplug 2\n"
        "at 0.35 unplug 1\n"
        "at 0.5 loop\n"
        "at 9 down 1 0 1 1   # never reached: the loop comes first\n");
    // Device 1 is present from the start and is not announced, which is why the first connect
    // recorded below is that of device 2.
    ASSERT_EQ(lib.NWSimPlayScenarioFile(path.c_str(), 1), 1);
    NWDisplayInfo display{};
    ASSERT_EQ(lib.GetConnectedDisplayInfo(0, &display), SUCCESS);
    EXPECT_FLOAT_EQ(display.displayRect.right, 1024);
    EXPECT_FLOAT_EQ(display.displayRect.bottom, 768);
    auto& recorder = EventRecorder::shared();
    advance(0.25);
    EXPECT_EQ(recorder.connects(), std::vector<uint32_t>{2});
    NWDeviceInfo info{};
    ASSERT_EQ(lib.GetTouchDeviceInfo(2, &info), SUCCESS);
    EXPECT_EQ(info.modelNumber, 9u);
    // Time is now 0.45, past both unplug events, so the disconnects come in the order of the
    // file's times: 2 at 0.3, then 1 at 0.35.
    advance(0.2);
    EXPECT_EQ(recorder.disconnects(), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(lib.GetConnectedDeviceCount(), 0u);
    // The loop restores the start state. Device 1 had been unplugged, so its return is announced
    // like any plugging.
    advance(0.1);  // 0.55: the loop has plugged the start device in again
    EXPECT_EQ(recorder.connects(), (std::vector<uint32_t>{2, 1}));
    advance(0.2);  // 0.75 = 0.25 into the second round
    EXPECT_EQ(recorder.connects(), (std::vector<uint32_t>{2, 1, 2}));
    EXPECT_FALSE(recorder.anyOnMainThread());
}

// Several devices, each with its own surface and identity, replaying the
// reports of a recording: one report per device at each of its event times
// (to the tenth of a millisecond here), none in between, no empty report.
TEST_F(NWSimScenarioTest, DevicesWithSurfacesAndRecordedReportsReportAtTheirEventTimes) {
    // Slot 3 of device 2 goes down at the same instant as slot 0 of device 1, and both fingers of
    // device 1 lift together. This tests that events of one instant are merged per device but not
    // across devices.
    std::string path = file(
        "display 640 480   # replaced by the devices' surfaces\n"
        "device 1 serial=11 surface=1920x1080 name=Left%20wall reports=recorded\n"
        "device 2 serial=22 vendor=1234 surface=1280x800 reports=recorded\n"
        "at 0.0123 down 1 0 100 200\n"
        "at 0.0123 down 2 3 50 60\n"
        "at 0.0200 move 1 0 110 210\n"
        "at 0.0200 down 1 1 700 700\n"
        "at 0.0456 up 1 0\n"
        "at 0.0456 up 1 1\n"
        "at 0.0600 up 2 3\n");
    ASSERT_EQ(lib.NWSimPlayScenarioFile(path.c_str(), 1), 1);
    ASSERT_EQ(lib.GetConnectedDeviceCount(), 2u);
    // Each device with a surface brings its own display, and these take the place of the 640x480
    // one, so there are two and not three.
    ASSERT_EQ(lib.GetConnectedDisplayCount(), 2);
    NWDisplayInfo left{}, right{};
    ASSERT_EQ(lib.GetConnectedDisplayInfo(0, &left), SUCCESS);
    ASSERT_EQ(lib.GetConnectedDisplayInfo(1, &right), SUCCESS);
    EXPECT_EQ(left.deviceNo, 1u);
    EXPECT_EQ(left.isPrimary, 1);
    // Spaces separate the attributes, so a space inside a name is written as %20 and decoded on
    // reading.
    EXPECT_STREQ(left.deviceName, "Left wall");
    EXPECT_FLOAT_EQ(left.displayRect.right, 1920);
    EXPECT_EQ(right.deviceNo, 2u);
    EXPECT_EQ(right.isPrimary, 0);
    EXPECT_STREQ(right.deviceName, "NWSim Display 2");
    // The surfaces are laid side by side in the order of the device lines: the first covers 0 to
    // 1920, the second 1920 to 1920 + 1280 = 3200. Each keeps its own height.
    EXPECT_FLOAT_EQ(right.displayRect.left, 1920);
    EXPECT_FLOAT_EQ(right.displayRect.right, 3200);
    EXPECT_FLOAT_EQ(right.displayRect.bottom, 800);
    NWDeviceInfo info{};
    ASSERT_EQ(lib.GetTouchDeviceInfo(2, &info), SUCCESS);
    EXPECT_EQ(info.serialNumber, 22u);
    EXPECT_EQ(info.vendorID, 1234u);
    ASSERT_EQ(lib.OpenDevice(1, &EventRecorder::onReport), SUCCESS);
    ASSERT_EQ(lib.OpenDevice(2, &EventRecorder::onReport), SUCCESS);
    auto& recorder = EventRecorder::shared();

    struct Step {
        double advance;
        std::vector<std::pair<uint32_t, uint32_t>> reports;   // device, mask, new since the last step
    };
    // The steps stop 0.1 ms before and 0.1 ms after each event time. For 0.0123 the stops are
    // 0.0122, where nothing may have arrived, and 0.0124, where both devices must have reported.
    const Step steps[] = {
        {0.0122, {}},
        {0.0002, {{1, 0b1}, {2, 0b1000}}},    // 0.0124
        {0.0075, {}},                          // 0.0199
        {0.0002, {{1, 0b11}}},                 // 0.0201
        {0.0254, {}},                          // 0.0455
        {0.0002, {{1, 0b11}}},                 // 0.0457: both lift in one report
        {0.0142, {}},                          // 0.0599
        {0.0002, {{2, 0b1000}}},               // 0.0601
        {1.0, {}},                             // silent: no empty report
    };
    size_t seen = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.advance);
        advance(step.advance);
        auto reports = recorder.reports();
        // This has to be fatal: a wrong count would shift every later comparison.
        ASSERT_EQ(reports.size() - seen, step.reports.size());
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (size_t i = seen; i < reports.size(); ++i) got.emplace_back(reports[i].device, reports[i].touches);
        // Two devices reporting at the same instant may arrive in either order, so the new reports
        // are sorted by device before they are compared.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, step.reports);
        seen = reports.size();
    }
    auto reports = recorder.reports();
    ASSERT_EQ(reports.size(), 5u);
    // Indexes 0 and 1 are the two reports of 0.0123, whose order is open, so the checks start at
    // 2. Report 2 is from 0.0200, where a move without a glide time takes effect at once and x is
    // already 110.
    EXPECT_EQ(reports[2].points.at(0).touchEventType, uint32_t(TE_TOUCHING));
    EXPECT_FLOAT_EQ(reports[2].points.at(0).touchPos.x, 110);
    EXPECT_EQ(reports[2].points.at(1).touchEventType, uint32_t(TE_TOUCH_DOWN));
    // A lifted touch stays in the mask of the report that announces its lift, which is why this
    // report still had the mask 0b11.
    EXPECT_EQ(reports[3].points.at(0).touchEventType, uint32_t(TE_TOUCH_UP));
    EXPECT_EQ(reports[3].points.at(1).touchEventType, uint32_t(TE_TOUCH_UP));
    EXPECT_EQ(reports[4].points.at(0).touchEventType, uint32_t(TE_TOUCH_UP));
}

// A touch down and up at one instant is still seen: down, then up 1 ms later.
TEST_F(NWSimScenarioTest, ARecordedTapAtOneInstantIsReportedDownThenUp) {
    std::string path = file("device 4 reports=recorded\nat 0.5 down 4 0 10 10\nat 0.5 up 4 0\n");
    ASSERT_EQ(lib.NWSimPlayScenarioFile(path.c_str(), 1), 1);
    ASSERT_EQ(lib.OpenDevice(4, &EventRecorder::onReport), SUCCESS);
    // This stops at 0.5005, after the down at 0.5 but before the up that is moved to 0.501. The
    // next step ends at 0.5015 and passes it.
    advance(0.5005);
    advance(0.001);
    advance(1.0);
    auto reports = EventRecorder::shared().reports();
    // The extra second brings nothing more, since recorded devices send no empty report after the
    // last lift.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].points.at(0).touchEventType, uint32_t(TE_TOUCH_DOWN));
    EXPECT_EQ(reports[1].points.at(0).touchEventType, uint32_t(TE_TOUCH_UP));
}

// A faulty file, the line the message has to name, counted from 1, and a piece of text the reason
// has to contain.
struct Malformed {
    const char* text;
    int line;
    const char* reason;
};

TEST_F(NWSimScenarioTest, AMalformedFileIsRefusedWithItsLineNumberAndNotPlayed) {
    const Malformed cases[] = {
        {"device 1\nat 0 dwon 1 0 5 5\n", 2, "unknown event"},
        {"# comment\n\ndevice 1\nat 0 down 1 32 5 5\n", 4, "slot"},
        {"device 1\nat 0 down 1 0 5\n", 2, "missing y"},
        {"device 1\nat 0.5 up 2 0\n", 2, "not declared"},
        {"device 1\nat 0 loop\n", 2, "loop"},
        {"device 1 colour=red\n", 1, "unknown attribute"},
        {"device 1 firmware=2\n", 1, "firmware"},
        {"device 1 rate=0\n", 1, "rate"},
        {"device 1\nat -1 up 1 0\n", 2, "negative"},
        {"device 1\nat 1 move 1 0 5 5 over\n", 2, "glide time"},
        {"device 1\nat 1 up 1 0 extra\n", 2, "unexpected"},
        {"display 0 768\n", 1, "display"},
        {"device 1\ndevice 1\n", 2, "twice"},
        {"device 1 surface=1920\n", 1, "surface"},
        {"device 1 surface=0x1080\n", 1, "surface"},
        {"device 1 reports=often\n", 1, "reports"},
        {"device 1 name=a%zz\n", 1, "name"},
        {"device 1 name=a%4\n", 1, "name"},
        {"hello\n", 1, "unknown command"},
        {"device 99999999999\n", 1, "out of range"},
        // Limits: a time far off would overflow the clock's wait and spin; a
        // loop of nanoseconds would pile up reports without end.
        {"device 1\nat 1e10 down 1 0 100 100\n", 2, "beyond a day"},
        {"device 1\nat 86401 up 1 0\n", 2, "beyond a day"},
        {"device 1\nat 0.000000001 loop\n", 2, "at least 1 ms"},
        {"device 1\nat 1 move 1 0 5 5 over 1e12\n", 2, "beyond a day"},
        // The file's bytes are not echoed raw: a terminal would act on them.
        {"device 1\nat 0 d\x1b[2Jwn 1 0 5 5\n", 2, "d\\x1b[2Jwn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = file(c.text);
        // A new capture for each case keeps the messages of earlier files out of the text. It has
        // to exist before the file is played, because the message is written during that call.
        StderrCapture capture;
        int played = lib.NWSimPlayScenarioFile(path.c_str(), 1);
        std::string text = capture.text();
        EXPECT_EQ(played, 0);
        EXPECT_NE(text.find(path + ", line " + std::to_string(c.line) + ":"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << "a control character reached the log";
        // rfind with position 0 can match only at the very start, so this checks that the text
        // begins with the prefix.
        EXPECT_EQ(text.rfind("nwsim: error: ", 0), 0u) << text;
        EXPECT_EQ(lib.NWSimAdvanceScenario(1), 0) << "nothing plays";
        // Many of these files open with a valid device line, yet no device may appear: a file
        // takes effect as a whole or not at all.
        EXPECT_EQ(lib.GetConnectedDeviceCount(), 0u);
    }
    // A file of comments and blank lines counts as empty too. No single line is at fault, so the
    // message names just the path.
    for (const char* empty : {"", "# nothing but a comment\n\n"}) {
        std::string path = file(empty);
        StderrCapture capture;
        EXPECT_EQ(lib.NWSimPlayScenarioFile(path.c_str(), 1), 0);
        EXPECT_NE(capture.text().find(path + ": the scenario is empty"), std::string::npos) << capture.text();
    }
    StderrCapture capture;
    EXPECT_EQ(lib.NWSimPlayScenarioFile("/nonexistent/x.nwsim", 0), 0);
    EXPECT_NE(capture.text().find("/nonexistent/x.nwsim"), std::string::npos);
}

// Under a task limit the library's thread may be refused: nothing is thrown
// (an exception out of the load-time constructor aborts the program), the
// refusal is said once, and what was queued is delivered as soon as a
// thread can be had.
TEST_F(NWSimScenarioTest, ARefusedThreadIsSaidOnceAndTheQueuedEventsWait) {
    lib.NWSimShutdown();   // no thread now: the next event must start one
    NWDeviceInfo info{};
    StderrCapture capture;
    // The next two attempts to start a thread fail. Devices 4 and 5 use them up, yet adding them
    // still answers 1, because the events are queued.
    lib.NWSimRefuseThreads(2);
    ASSERT_EQ(lib.NWSimAddDevice(4, &info, 1), 1);
    ASSERT_EQ(lib.NWSimAddDevice(5, &info, 1), 1);
    EXPECT_EQ(lib.NWSimWaitUntilIdle(0.2), 0) << "delivered without a thread";
    // An announced device counts as connected only once the library's thread has handled its
    // event.
    EXPECT_EQ(lib.GetConnectedDeviceCount(), 0u);
    ASSERT_EQ(lib.NWSimAddDevice(6, &info, 1), 1);   // a thread can be had again
    ASSERT_EQ(lib.NWSimWaitUntilIdle(20), 1);
    // The thread started for device 6 also works off the two events that were waiting, so all
    // three devices are connected.
    EXPECT_EQ(lib.GetConnectedDeviceCount(), 3u);
    const std::string text = capture.text();
    // The first refusal message and the last error line start at the same place only if there is a
    // single error. The two would also be equal if neither was found, so the next check makes sure
    // that the message is there.
    EXPECT_EQ(text.find("nwsim: error: the library's thread could not be started"), text.rfind("nwsim: error:"))
        << "said more than once: " << text;
    EXPECT_NE(text.find("could not be started"), std::string::npos) << text;
    EXPECT_NE(text.find("runs again"), std::string::npos) << text;
}

// Sets an environment variable for one scope. The destructor removes it and does not bring back an
// earlier value. The name is kept as a pointer and must outlive the object, as a string literal
// does.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : _name(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { unsetenv(_name); }

private:
    const char* _name;
};

TEST_F(NWSimScenarioTest, TheScenarioOfTheEnvironmentPlaysFromLoadInRealTime) {
    // The variable is read while the library loads, so the copy loaded by the fixture has to go
    // first.
    lib.close();
    std::string path = file("device 3 rate=200\nat 0 down 3 1 640 360\n");
    {
        // The inner scope ends right after the load, so the variable is gone before any later test
        // loads the library.
        ScopedEnvironment environment("NWSIM_SCENARIO", path);
        std::string error;
        ASSERT_TRUE(lib.open(&error)) << error;
    }
    ASSERT_EQ(lib.GetConnectedDeviceCount(), 1u);
    ASSERT_EQ(lib.OpenDevice(3, &EventRecorder::onReport), SUCCESS);
    ASSERT_TRUE(EventRecorder::shared().waitForReports(3));
    auto reports = EventRecorder::shared().reports();
    // The scenario has been running since the load, so the finger may have gone down before the
    // device was opened. The first recorded report can therefore be a down or a touching, but by
    // the second it must be touching.
    EXPECT_EQ(reports[1].touches, 0b10u);
    EXPECT_EQ(reports[1].points.at(0).touchEventType, uint32_t(TE_TOUCHING));
    EXPECT_FLOAT_EQ(reports[1].points.at(0).touchPos.x, 640);
}

TEST_F(NWSimScenarioTest, AMalformedScenarioOfTheEnvironmentIsReportedOnLoad) {
    lib.close();
    std::string path = file("device 3\n\nat 0 down 3 1 640\n");
    // The message is written during the load, so the capture has to start before open.
    StderrCapture capture;
    {
        ScopedEnvironment environment("NWSIM_SCENARIO", path);
        std::string error;
        // A faulty scenario does not make the load fail: the library opens normally, with no
        // devices.
        ASSERT_TRUE(lib.open(&error)) << error;
    }
    std::string text = capture.text();
    EXPECT_NE(text.find(path + ", line 3:"), std::string::npos) << text;
    EXPECT_EQ(lib.GetConnectedDeviceCount(), 0u);
}

TEST_F(NWSimScenarioTest, TheShippedDemoIsWellFormedAndTouchesTwoFingers) {
    std::string demo = std::string(BRENVO_SOURCE_DIR) + "/resources/demo.nwsim";
    // Stepped time lets the test pass two seconds of the demo without waiting for them.
    ASSERT_EQ(lib.NWSimPlayScenarioFile(demo.c_str(), 1), 1);
    ASSERT_EQ(lib.GetConnectedDeviceCount(), 1u);
    uint32_t id = lib.GetConnectedDeviceID(0);
    ASSERT_EQ(lib.OpenDevice(id, &EventRecorder::onReport), SUCCESS);
    advance(2.0);
    auto reports = EventRecorder::shared().reports();
    ASSERT_FALSE(reports.empty());
    // Each set bit is one touch, so the last report sent within the first two seconds must hold
    // two fingers.
    EXPECT_EQ(__builtin_popcount(reports.back().touches), 2);
    // The positions in that last report have to lie on the 1920x1080 screen that the library
    // offers by default.
    for (const auto& point : reports.back().points) {
        EXPECT_GE(point.touchPos.x, 0);
        EXPECT_LE(point.touchPos.x, 1920);
        EXPECT_GE(point.touchPos.y, 0);
        EXPECT_LE(point.touchPos.y, 1080);
    }
}

} // namespace
