// The stand-in library as a touch driver: devices, report modes, reports and
// GetTouch, failures on request, displays, recorded calls, reset, unloading.

#include "tests/nwsim/NWSimTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>

namespace {

// The two identities differ in every field but the last. The difference matters in the report mode
// test, where a device with kFirmware1 refuses slopes mode and one with kFirmware2 accepts it.
constexpr NWDeviceInfo kFirmware1{11, 3, 1, 4, 7, 0x1926};
constexpr NWDeviceInfo kFirmware2{22, 5, 2, 1, 9, 0x1926};

class NWSimDriverTest : public NWSimLibraryTest {
protected:
    void openWithRecorder(uint32_t id) {
        ASSERT_EQ(lib.OpenDevice(id, &EventRecorder::onReport), SUCCESS);
    }
    // The first call only queues the report, because the callback runs on the library's thread.
    // Waiting until that thread is idle lets a test read the recorder straight afterwards. A
    // closed device also takes a report and answers 1, so this helper serves the tests that expect
    // silence.
    void deliver(uint32_t id, const NWSimReport& report) {
        ASSERT_EQ(lib.NWSimDeliverReport(id, &report), 1);
        ASSERT_EQ(lib.NWSimWaitUntilIdle(20), 1);
    }
};

// Linux keeps one directory under /proc/self/task for each thread of the process, so counting the
// entries other than "." and ".." counts the threads. The answer is 0 if the directory can't be
// opened.
size_t threadCount() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(NWSimDriverTest, DevicesArePresentPluggedAndUnpluggedOnTheLibrarysThread) {
    lib.SetConnectEventHandler(&EventRecorder::onConnect);
    lib.SetDisconnectEventHandler(&EventRecorder::onDisconnect);
    // A last argument of 0 makes the device present without calling the connect handler; the 1
    // given for device 9 further down has it announced.
    ASSERT_EQ(lib.NWSimAddDevice(7, &kFirmware1, 0), 1);
    ASSERT_EQ(lib.NWSimAddDevice(3, &kFirmware2, 0), 1);
    EXPECT_EQ(lib.NWSimAddDevice(3, &kFirmware2, 0), 0) << "ids are unique";
    ASSERT_EQ(lib.GetConnectedDeviceCount(), 2u);
    EXPECT_EQ(lib.GetConnectedDeviceID(0), 7u) << "connection order";
    EXPECT_EQ(lib.GetConnectedDeviceID(1), 3u);
    // An index past the end answers all ones instead of an id, so 2 is out of range while two
    // devices are connected.
    EXPECT_EQ(lib.GetConnectedDeviceID(2), 0xFFFFFFFFu);
    NWDeviceInfo info{};
    ASSERT_EQ(lib.GetTouchDeviceInfo(3, &info), SUCCESS);
    EXPECT_EQ(std::memcmp(&info, &kFirmware2, sizeof info), 0);
    EXPECT_LT(lib.GetTouchDeviceInfo(99, &info), 0);
    EXPECT_TRUE(EventRecorder::shared().connects().empty()) << "present devices are not announced";

    ASSERT_EQ(lib.NWSimAddDevice(9, &kFirmware1, 1), 1);
    ASSERT_EQ(lib.NWSimRemoveDevice(7), 1);
    // Both handlers run on the library's thread, so their records are complete only once it is
    // idle.
    ASSERT_EQ(lib.NWSimWaitUntilIdle(20), 1);
    EXPECT_EQ(EventRecorder::shared().connects(), std::vector<uint32_t>{9});
    EXPECT_EQ(EventRecorder::shared().disconnects(), std::vector<uint32_t>{7});
    EXPECT_FALSE(EventRecorder::shared().anyOnMainThread());
    ASSERT_EQ(lib.GetConnectedDeviceCount(), 2u);
    // Removing 7 closes the gap in the list: 3 moves from index 1 to 0, and 9, plugged last,
    // follows it.
    EXPECT_EQ(lib.GetConnectedDeviceID(0), 3u);
    EXPECT_EQ(lib.GetConnectedDeviceID(1), 9u);
    EXPECT_EQ(lib.OpenDevice(7, &EventRecorder::onReport), ERR_DEVICE_NOT_CONNECTED);
}

TEST_F(NWSimDriverTest, ReportModesFollowFirmwareAndInjectedFailures) {
    ASSERT_EQ(lib.NWSimAddDevice(1, &kFirmware1, 0), 1);
    ASSERT_EQ(lib.NWSimAddDevice(2, &kFirmware2, 0), 1);
    EXPECT_EQ(lib.SetReportMode(1, RM_MULTITOUCH), ERR_DEVICE_NOT_OPEN) << "only open devices take a mode";
    openWithRecorder(1);
    openWithRecorder(2);
    EXPECT_EQ(lib.SetReportMode(1, RM_SLOPESMODE), ERR_NOT_SUPPORTED);
    EXPECT_EQ(lib.SetReportMode(1, RM_MULTITOUCH), SUCCESS);
    EXPECT_EQ(lib.SetReportMode(2, RM_SLOPESMODE), SUCCESS);
    EXPECT_EQ(lib.SetReportMode(2, 5), ERR_INVALID_PARAMETER);
    // The failure is tied to a device and an argument, and its code is handed back unchanged.
    // Device 2 accepted the same mode two calls earlier, so -42 can only come from the injection.
    ASSERT_EQ(lib.NWSimSetFailure(NWSIM_SET_REPORT_MODE, 2, RM_SLOPESMODE, -42), 1);
    EXPECT_EQ(lib.SetReportMode(2, RM_SLOPESMODE), -42);
    EXPECT_EQ(lib.SetReportMode(2, RM_MULTITOUCH), SUCCESS) << "the failure is for slopes mode only";

    uint32_t modes[8] = {};
    // Refused calls are recorded too: device 2 was asked for slopes, 5, slopes again and
    // multitouch, which makes four although two of them failed.
    ASSERT_EQ(lib.NWSimReportModes(2, modes, 8), 4u);
    EXPECT_EQ(std::vector<uint32_t>(modes, modes + 4), (std::vector<uint32_t>{RM_SLOPESMODE, 5, RM_SLOPESMODE, RM_MULTITOUCH}));
    // With no array and a capacity of 0 the call just answers the count. Device 1 has three,
    // including the one made before it was opened.
    EXPECT_EQ(lib.NWSimReportModes(1, nullptr, 0), 3u);
    // Three calls for device 1 and four for device 2 give 7.
    EXPECT_EQ(lib.NWSimCallCount(NWSIM_SET_REPORT_MODE, NWSIM_ANY_DEVICE), 7u);
    EXPECT_EQ(lib.NWSimCallCount(NWSIM_OPEN_DEVICE, 1), 1u);

    ASSERT_EQ(lib.NWSimSetFailure(NWSIM_OPEN_DEVICE, NWSIM_ANY_DEVICE, NWSIM_ANY_ARGUMENT, -7), 1);
    EXPECT_EQ(lib.OpenDevice(1, &EventRecorder::onReport), -7);
    EXPECT_EQ(lib.NWSimSetFailure(NWSIM_CLOSE_DEVICE, 1, 0, -1), 0) << "only three functions can be made to fail";
    lib.NWSimClearFailures();
    // Device 1 was opened at the start and is not closed in this test, so this also shows that
    // opening it again succeeds.
    EXPECT_EQ(lib.OpenDevice(1, &EventRecorder::onReport), SUCCESS);
}

TEST_F(NWSimDriverTest, ReportsReachTheCallbackAndGetTouchReadsTheirSlots) {
    ASSERT_EQ(lib.NWSimAddDevice(4, &kFirmware2, 0), 1);
    // Packet 1 goes to a device that is not open yet. It is dropped rather than kept for later, so
    // the two reports expected below are packets 10 and 11.
    deliver(4, makeReport(DS_TOUCH_INFO, 1, {{0, 1, 2, TE_TOUCH_DOWN}}));
    EXPECT_TRUE(EventRecorder::shared().reports().empty()) << "a closed device reports nothing";
    openWithRecorder(4);
    // Each touch is given as slot, x, y and event type. Slots 1 and 3 set bits 1 and 3 of the
    // mask, which is the 0b1010 checked below.
    NWSimReport report = makeReport(DS_TOUCH_INFO, 10, {{1, 100, 80, TE_TOUCH_DOWN}, {3, 300.5f, 40, TE_TOUCHING}});
    // Bit 8 belongs to neither touch, so the ghost mask can be told apart from the touch mask.
    report.ghostTouches = 0x100;
    deliver(4, report);
    deliver(4, makeReport(DS_CONNECTED, 11, {}));

    auto reports = EventRecorder::shared().reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].device, 4u);
    EXPECT_EQ(reports[0].status, uint32_t(DS_TOUCH_INFO));
    EXPECT_EQ(reports[0].packet, 10u);
    EXPECT_EQ(reports[0].touches, 0b1010u);
    EXPECT_EQ(reports[0].ghosts, 0x100u);
    EXPECT_FALSE(reports[0].onCallerThread);
    // The points stand in rising slot order: index 0 is slot 1 and index 1 is slot 3.
    ASSERT_EQ(reports[0].points.size(), 2u);
    EXPECT_EQ(reports[0].results, (std::vector<int>{SUCCESS, SUCCESS}));
    EXPECT_EQ(reports[0].points[0].touchEventType, uint32_t(TE_TOUCH_DOWN));
    EXPECT_FLOAT_EQ(reports[0].points[0].touchPos.x, 100);
    EXPECT_FLOAT_EQ(reports[0].points[0].touchPos.y, 80);
    EXPECT_EQ(reports[0].points[1].touchEventType, uint32_t(TE_TOUCHING));
    EXPECT_FLOAT_EQ(reports[0].points[1].touchPos.x, 300.5f);
    EXPECT_EQ(reports[1].status, uint32_t(DS_CONNECTED));
    EXPECT_EQ(reports[1].touches, 0u);
    // Only reports that reached an open device count, so packet 1 is left out.
    EXPECT_EQ(lib.NWSimDeliveredReportCount(4), 2u);

    NWTouchPoint point{};
    EXPECT_EQ(lib.GetTouch(4, 10, &point, 0b1010, 0), ERR_INVALID_TOUCH) << "one touch per call";
    EXPECT_EQ(lib.GetTouch(4, 10, &point, 0b0100, 0), ERR_INVALID_TOUCH) << "slot not in the packet";
    EXPECT_EQ(lib.GetTouch(4, 10, &point, 0, 0x100), ERR_INVALID_TOUCH) << "ghosts have no position";
    // Packet 12 has not been delivered, and the packet id is refused although slot 1 is valid in
    // packet 10.
    EXPECT_EQ(lib.GetTouch(4, 12, &point, 0b0010, 0), ERR_INVALID_PACKET_ID);
    // Device 5 was never added, and GetTouch gives the same answer for it as for a closed device.
    EXPECT_EQ(lib.GetTouch(5, 10, &point, 0b0010, 0), ERR_DEVICE_NOT_OPEN);
    // For GetTouch the failure's argument is the touch mask, not the slot number: 0b1000 selects
    // slot 3 and leaves slot 1 working.
    ASSERT_EQ(lib.NWSimSetFailure(NWSIM_GET_TOUCH, 4, 0b1000, -9), 1);
    EXPECT_EQ(lib.GetTouch(4, 10, &point, 0b1000, 0), -9);
    EXPECT_EQ(lib.GetTouch(4, 10, &point, 0b0010, 0), SUCCESS) << "the failure is for slot 3 only";

    ASSERT_EQ(lib.CloseDevice(4), SUCCESS);
    // Closing makes the stored packets unreadable, even packet 10, which answered a moment ago.
    EXPECT_EQ(lib.GetTouch(4, 10, &point, 0b0010, 0), ERR_DEVICE_NOT_OPEN);
    deliver(4, makeReport(DS_TOUCH_INFO, 12, {}));
    EXPECT_EQ(EventRecorder::shared().reports().size(), 2u) << "no reports after closing";
    EXPECT_EQ(lib.CloseDevice(4), ERR_DEVICE_NOT_OPEN);
}

// A reader that is still fetching packet n while packet n+1 (or a few more)
// arrives still gets its own touches.
TEST_F(NWSimDriverTest, GetTouchAnswersForTheLatestEightPackets) {
    ASSERT_EQ(lib.NWSimAddDevice(4, &kFirmware2, 0), 1);
    // The callback reads nothing, so the GetTouch calls below depend entirely on what the library
    // has kept. A lambda without captures converts to the plain function pointer that OpenDevice
    // takes.
    ASSERT_EQ(lib.OpenDevice(4, [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}), SUCCESS);
    for (uint32_t packet = 1; packet <= 9; ++packet) {
        // The x position equals the packet number, so each answer shows which packet it was read
        // from.
        NWSimReport report = makeReport(DS_TOUCH_INFO, packet, {{0, float(packet), 0, TE_TOUCHING}});
        ASSERT_EQ(lib.NWSimDeliverReport(4, &report), 1);
    }
    ASSERT_EQ(lib.NWSimWaitUntilIdle(20), 1);
    NWTouchPoint point{};
    // Nine packets went into a history of eight, so packet 1 has been pushed out and 2 to 9
    // remain.
    EXPECT_EQ(lib.GetTouch(4, 1, &point, 1, 0), ERR_INVALID_PACKET_ID);
    for (uint32_t packet = 2; packet <= 9; ++packet) {
        ASSERT_EQ(lib.GetTouch(4, packet, &point, 1, 0), SUCCESS) << packet;
        EXPECT_FLOAT_EQ(point.touchPos.x, float(packet));
    }
}

TEST_F(NWSimDriverTest, DisplaysDefaultToOnePrimaryFullHDScreenAndCanBeSet) {
    ASSERT_EQ(lib.GetConnectedDisplayCount(), 1);
    NWDisplayInfo display{};
    ASSERT_EQ(lib.GetConnectedDisplayInfo(0, &display), SUCCESS);
    EXPECT_EQ(display.isPrimary, 1);
    EXPECT_FLOAT_EQ(display.displayRect.right, 1920);
    EXPECT_FLOAT_EQ(display.displayRect.bottom, 1080);
    EXPECT_LT(lib.GetConnectedDisplayInfo(1, &display), 0);

    NWDisplayInfo two[2] = {};
    two[0].deviceNo = 1;
    two[1].deviceNo = 2;
    two[1].isPrimary = 1;
    std::memset(two[1].deviceName, 'x', sizeof two[1].deviceName);  // not terminated
    // The corners are left, top, right and bottom: a screen 1280 wide that starts where a 1920
    // wide one would end.
    two[1].displayRect = rect_t{1920, 0, 3200, 1024};
    lib.NWSimSetDisplays(two, 2);
    ASSERT_EQ(lib.GetConnectedDisplayCount(), 2);
    ASSERT_EQ(lib.GetConnectedDisplayInfo(1, &display), SUCCESS);
    EXPECT_EQ(display.deviceNo, 2u);
    EXPECT_FLOAT_EQ(display.displayRect.left, 1920);
    // The field was filled to its last byte, so the library has to give up one character for the
    // terminator; otherwise strlen would run past the field.
    EXPECT_EQ(std::strlen(display.deviceName), 31u) << "names are always terminated";
}

TEST_F(NWSimDriverTest, ResetForgetsDevicesHandlersFailuresAndRecords) {
    lib.SetConnectEventHandler(&EventRecorder::onConnect);
    lib.SetDisconnectEventHandler(&EventRecorder::onDisconnect);
    ASSERT_EQ(lib.NWSimAddDevice(1, &kFirmware2, 0), 1);
    openWithRecorder(1);
    // The failure is set for device 2, which is added and opened after the reset. That open
    // succeeds only if the reset dropped the failure.
    ASSERT_EQ(lib.NWSimSetFailure(NWSIM_OPEN_DEVICE, 2, 0, -3), 1);
    NWDisplayInfo none{};
    // A count of 0 removes all displays, so the one display found after the reset is the default
    // coming back.
    lib.NWSimSetDisplays(&none, 0);
    lib.NWSimReset();
    EXPECT_EQ(lib.GetConnectedDeviceCount(), 0u);
    EXPECT_FALSE(lib.NWSimConnectHandlerIsSet());
    EXPECT_FALSE(lib.NWSimDisconnectHandlerIsSet());
    EXPECT_EQ(lib.NWSimCallCount(NWSIM_OPEN_DEVICE, NWSIM_ANY_DEVICE), 0u);
    EXPECT_EQ(lib.GetConnectedDisplayCount(), 1);
    ASSERT_EQ(lib.NWSimAddDevice(2, &kFirmware2, 0), 1);
    EXPECT_EQ(lib.OpenDevice(2, &EventRecorder::onReport), SUCCESS);
}

// The report arrives on the library's thread while CloseDevice is running;
// CloseDevice waits for the callback to return.
TEST_F(NWSimDriverTest, AReportCanBeMadeToArriveDuringCloseDevice) {
    ASSERT_EQ(lib.NWSimAddDevice(1, &kFirmware2, 0), 1);
    openWithRecorder(1);
    // -1 means that no report has been delivered during a close yet; it turns to 1 once the armed
    // report has gone out.
    EXPECT_EQ(lib.NWSimCloseReportResult(1), -1);
    NWSimReport report = makeReport(DS_TOUCH_INFO, 5, {{2, 10, 20, TE_TOUCHING}});
    // This arms the report without sending it. It waits for the CloseDevice call below.
    ASSERT_EQ(lib.NWSimDeliverReportOnClose(1, &report), 1);
    ASSERT_EQ(lib.CloseDevice(1), SUCCESS);
    auto reports = EventRecorder::shared().reports();
    ASSERT_EQ(reports.size(), 1u) << "delivered before CloseDevice returned";
    EXPECT_EQ(reports[0].packet, 5u);
    EXPECT_FALSE(reports[0].onCallerThread);
    // The recorder calls GetTouch from inside the callback, so the device may be marked closed
    // only after the callback has returned.
    EXPECT_EQ(reports[0].results, std::vector<int>{SUCCESS}) << "the device is still open for its callback";
    EXPECT_EQ(lib.NWSimCloseReportResult(1), 1);
    EXPECT_FALSE(lib.NWSimIsDeviceOpen(1));
}

// Unloading joins the library's thread even while a real-time scenario is
// delivering reports: no thread of the library is left behind.
TEST_F(NWSimDriverTest, UnloadingStopsTheLibrarysThread) {
    // Taken before anything plays, this is the count that the last unload has to come back to.
    size_t before = threadCount();
    lib.close();
    std::string error;
    ASSERT_TRUE(lib.open(&error)) << error;
    // At rate 200 a report is due every 5 ms, and the finger is never lifted, so reports are still
    // being sent when the library is unloaded.
    std::string path = writeTempFile("device 1 rate=200\nat 0 down 1 0 5 5\n");
    ASSERT_EQ(lib.NWSimPlayScenarioFile(path.c_str(), 0), 1);
    openWithRecorder(1);
    // Three reports prove that the library's thread is running, so the comparison after the unload
    // can't pass merely because no thread was started.
    ASSERT_TRUE(EventRecorder::shared().waitForReports(3));
    EXPECT_GT(threadCount(), before);
    lib.close();
    EXPECT_EQ(threadCount(), before);
    std::remove(path.c_str());
}

} // namespace
