// The NextWindow touch source against the stand-in touch library, driven
// through the library's control API (the test binary links the same copy of
// the library that the source loads).

#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVTouchScreenCommandLine.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/chain/BVTouchRecorder.h"
#include "src/chain/BVTouchScreenSettings.h"

#include "nwsim/NWSimControl.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <fstream>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

constexpr uint32_t kAny = NWSIM_ANY_DEVICE;

NWDeviceInfo deviceInfo(uint32_t serial, uint32_t firmwareMajor, uint32_t firmwareMinor = 0) {
    return NWDeviceInfo{serial, 40 + serial, firmwareMajor, firmwareMinor, 7, 0x1926};
}

NWSimReport report(uint32_t status, uint32_t packet, std::initializer_list<NWSimTouch> touches) {
    NWSimReport r{};
    r.status = status;
    r.packetID = packet;
    for (const auto& touch : touches) r.touches[r.touchCount++] = touch;
    return r;
}

struct Seen {
    int label;
    float x, y;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) { return out << "{" << s.label << ", " << s.x << ", " << s.y << "}"; }

std::vector<Seen> seen(const OVBlobArray& blobs) {
    std::vector<Seen> result;
    for (const auto& blob : blobs) {
        EXPECT_FALSE(blob->label()->isNew());
        result.push_back({blob->label()->intLabel(), blob->center()->x(), blob->center()->y()});
    }
    return result;
}

// Polls `condition` until it holds or a generous deadline passes.
template <typename Condition>
bool testing_support_wait(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class RecordingDelegate : public BVTouchInputSourceSenderInfoDidChangeDelegate {
public:
    void touchInputSourceSenderInfoDidChange(BVTouchInputSource*, const BVSenderInfoRef& info) override {
        std::scoped_lock guard(mutex);
        infos.push_back(info);
        touchReadsBefore.push_back(NWSimCallCount(NWSIM_GET_TOUCH, kAny));
    }
    std::mutex mutex;
    std::vector<BVSenderInfoRef> infos;
    std::vector<uint32_t> touchReadsBefore;
};

class BVNextwindowTouchInputSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();  // whatever an earlier test left
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
    }
    void TearDown() override {
        source.reset();
        BVNextwindowTouchInputSource::cleanUp();
        BVNextwindowTouchInputSource::setLibraryFileName({});
        NWSimReset();
        platform::clearMainScreenFrameOverride();
        for (const auto& path : files) std::remove(path.c_str());
    }
    void start() {
        source = BVNextwindowTouchInputSource::create();
        source->setDelegate(&delegate);
    }
    void addDevice(uint32_t id, const NWDeviceInfo& info) { ASSERT_EQ(NWSimAddDevice(id, &info, 0), 1); }
    void plugDevice(uint32_t id, const NWDeviceInfo& info) {
        ASSERT_EQ(NWSimAddDevice(id, &info, 1), 1);
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    }
    void deliver(uint32_t id, const NWSimReport& r) {
        ASSERT_EQ(NWSimDeliverReport(id, &r), 1);
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    }
    // As a polling cycle reads the source: its blobs placed by the mapping stage.
    std::vector<Seen> poll() {
        OVBlobArray blobs = source->currentLabelizedTouches();
        BVTouchSurfaceRef surface = source->touchSurface();
        EXPECT_NE(surface, nullptr);
        BVTouchMappingStage().mapTouches(blobs, surface);
        return seen(blobs);
    }
    std::vector<uint32_t> modes(uint32_t id) {
        uint32_t buffer[8] = {};
        uint32_t count = NWSimReportModes(id, buffer, 8);
        return std::vector<uint32_t>(buffer, buffer + std::min<uint32_t>(count, 8));
    }
    std::string serialOfAnnounced(size_t index) {
        std::scoped_lock guard(delegate.mutex);
        if (index >= delegate.infos.size() || !delegate.infos[index]) return "none";
        return delegate.infos[index]->at(kTISSenderSerialNumber);
    }
    size_t announcements() {
        std::scoped_lock guard(delegate.mutex);
        return delegate.infos.size();
    }

    BVNextwindowTouchInputSourceRef source;
    RecordingDelegate delegate;
    std::vector<std::string> files;
};

TEST_F(BVNextwindowTouchInputSourceTest, WithoutTheLibraryItWarnsOnceAndNeverReceives) {
    BVNextwindowTouchInputSource::setLibraryFileName("libNWMultiTouch-absent.so");
    addDevice(1, deviceInfo(1, 2));
    platform::ScopedLogCapture log;
    start();
    EXPECT_EQ(BVNextwindowTouchInputSource::create(), source) << "one shared source";
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(source->isReceivingTouchData());
        EXPECT_TRUE(source->currentLabelizedTouches().empty());
    }
    EXPECT_FALSE(BVNextwindowTouchInputSource::isLibraryLoaded());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"DLL WARNING!: libNWMultiTouch-absent.so could not be loaded!\n"});
    EXPECT_EQ(NWSimCallCount(NWSIM_SET_CONNECT_EVENT_HANDLER, kAny) + NWSimCallCount(NWSIM_OPEN_DEVICE, kAny) +
                  NWSimCallCount(NWSIM_GET_CONNECTED_DEVICE_COUNT, kAny),
              0u)
        << "no library call at all";
    source.reset();
    BVNextwindowTouchInputSource::cleanUp();
    EXPECT_EQ(announcements(), 0u);
}

struct StartCase {
    bool firstOpenFails;
    const char* currentSerial;
};

class TwoDevicesAtStart : public BVNextwindowTouchInputSourceTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(TwoDevicesAtStart, BothAreOpenedWithAModeAndTheFirstOpenedIsCurrent) {
    addDevice(10, deviceInfo(100, 2));
    addDevice(20, deviceInfo(200, 1));
    if (GetParam().firstOpenFails) {
        ASSERT_EQ(NWSimSetFailure(NWSIM_OPEN_DEVICE, 10, 0, -7), 1);
    }
    testing_support::StderrCapture errors;
    start();
    std::string text = errors.text();
    EXPECT_EQ(NWSimIsDeviceOpen(10), GetParam().firstOpenFails ? 0 : 1);
    EXPECT_EQ(NWSimIsDeviceOpen(20), 1);
    EXPECT_EQ(modes(10), GetParam().firstOpenFails ? std::vector<uint32_t>{} : std::vector<uint32_t>{RM_SLOPESMODE});
    EXPECT_EQ(modes(20), std::vector<uint32_t>{RM_MULTITOUCH});
    EXPECT_EQ(text.find("connecting to Nextwindow device with ID 10 failed with code: -7\n") != std::string::npos,
              GetParam().firstOpenFails)
        << text;

    deliver(10, report(DS_TOUCH_INFO, 1, {{0, 10, 80, TE_TOUCH_DOWN}}));
    deliver(20, report(DS_TOUCH_INFO, 1, {{0, 20, 80, TE_TOUCH_DOWN}}));
    ASSERT_TRUE(source->isReceivingTouchData());
    auto touches = poll();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].x, GetParam().firstOpenFails ? 20 : 10);
    EXPECT_EQ(serialOfAnnounced(0), GetParam().currentSerial);
}

INSTANTIATE_TEST_SUITE_P(Opening, TwoDevicesAtStart,
                         ::testing::Values(StartCase{false, "100"}, StartCase{true, "200"}));

struct ModeCase {
    uint32_t firmwareMajor;
    bool slopesRefused;
    std::vector<uint32_t> modes;
};

TEST_F(BVNextwindowTouchInputSourceTest, ReportModeFollowsTheFirmwareWithMultitouchAsFallback) {
    const ModeCase cases[] = {
        {1, false, {RM_MULTITOUCH}},
        {2, false, {RM_SLOPESMODE}},
        {3, true, {RM_SLOPESMODE, RM_MULTITOUCH}},
        {0, false, {RM_MULTITOUCH}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmwareMajor);
        NWSimReset();
        addDevice(5, deviceInfo(5, c.firmwareMajor));
        if (c.slopesRefused) {
            ASSERT_EQ(NWSimSetFailure(NWSIM_SET_REPORT_MODE, 5, RM_SLOPESMODE, -6), 1);
        }
        start();
        EXPECT_EQ(modes(5), c.modes);
        EXPECT_TRUE(source->isReceivingTouchData()) << "the device is used whatever its mode";
        source.reset();
        BVNextwindowTouchInputSource::cleanUp();
    }
}

TEST_F(BVNextwindowTouchInputSourceTest, OnlyTouchInfoReportsWithTouchesYieldTouches) {
    addDevice(1, deviceInfo(1, 2));
    start();
    EXPECT_TRUE(source->isReceivingTouchData()) << "a device that has not reported yet counts as receiving";
    EXPECT_TRUE(poll().empty());
    struct Case {
        uint32_t status;
        bool withTouch;
        bool receiving;
        size_t blobs;
    };
    const Case cases[] = {
        {DS_CONNECTED, true, true, 0},
        {DS_TOUCH_INFO, false, true, 0},
        {DS_TOUCH_INFO, true, true, 1},
        {DS_DISCONNECTED, true, false, 0},
        {DS_TOUCH_INFO, true, true, 1},
    };
    uint32_t packet = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(packet);
        NWSimReport r = c.withTouch ? report(c.status, packet, {{4, 1, 2, TE_TOUCHING}}) : report(c.status, packet, {});
        deliver(1, r);
        EXPECT_EQ(source->isReceivingTouchData(), c.receiving);
        EXPECT_EQ(poll().size(), c.blobs);
        ++packet;
    }
}

// Every new contact takes the next label of the run, and a touch that stays
// keeps its label while touches in other slots lift and come. A new touch in
// a slot whose last touch was in the last snapshot still gets a new label when
// the lift between them was lost (the next report says "down"), or when the
// lift and the new touch both came between two snapshots; a snapshot that
// reads the same packet again changes nothing. A new touch that also lifted
// before the next snapshot is handed out once.
TEST_F(BVNextwindowTouchInputSourceTest, EveryNewContactTakesTheNextLabelAndTheSlotLinksItsReports) {
    addDevice(1, deviceInfo(1, 2));
    start();
    deliver(1, report(DS_TOUCH_INFO, 1, {{1, 10, 80, TE_TOUCH_DOWN}, {3, 30, 80, TE_TOUCH_DOWN}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 10, 1000}, {2, 30, 1000}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 10, 1000}, {2, 30, 1000}})) << "the latest report, again";
    deliver(1, report(DS_TOUCH_INFO, 2, {{1, 10, 80, TE_TOUCH_UP}, {3, 31, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{2, 31, 1000}}));
    deliver(1, report(DS_TOUCH_INFO, 3, {{0, 5, 80, TE_TOUCH_DOWN}, {3, 32, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{3, 5, 1000}, {2, 32, 1000}})) << "slot order, new label";
    deliver(1, report(DS_TOUCH_INFO, 4, {{31, 7, 80, TE_TOUCH_DOWN}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{4, 7, 1000}})) << "the highest slot";
    // The lift of slot 31 is lost: the next touch there says "down".
    deliver(1, report(DS_TOUCH_INFO, 5, {{31, 900, 80, TE_TOUCH_DOWN}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{5, 900, 1000}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{5, 900, 1000}})) << "the same down again is the same touch";
    deliver(1, report(DS_TOUCH_INFO, 6, {{31, 901, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{5, 901, 1000}}));
    // A lift and a new touch in slot 31 between two snapshots.
    deliver(1, report(DS_TOUCH_INFO, 7, {{31, 901, 80, TE_TOUCH_UP}}));
    deliver(1, report(DS_TOUCH_INFO, 8, {{31, 20, 80, TE_TOUCH_DOWN}}));
    deliver(1, report(DS_TOUCH_INFO, 9, {{31, 21, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{6, 21, 1000}}));
    // The lift is lost, and the next touch goes down and up between two
    // snapshots: it is handed out once, as a tap of its own.
    deliver(1, report(DS_TOUCH_INFO, 10, {{31, 500, 80, TE_TOUCH_DOWN}}));
    deliver(1, report(DS_TOUCH_INFO, 11, {{31, 500, 80, TE_TOUCH_UP}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{7, 500, 1000}}));
    EXPECT_EQ(poll(), std::vector<Seen>{});
    deliver(1, report(DS_TOUCH_INFO, 12, {{31, 600, 80, TE_TOUCH_DOWN}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{8, 600, 1000}}));
    deliver(1, report(DS_TOUCH_INFO, 13, {{31, 700, 80, TE_TOUCH_DOWN}}));
    deliver(1, report(DS_TOUCH_INFO, 14, {{31, 700, 80, TE_TOUCHING}}));
    deliver(1, report(DS_TOUCH_INFO, 15, {{31, 700, 80, TE_TOUCH_UP}}));
    deliver(1, report(DS_TOUCH_INFO, 16, {}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{9, 700, 1000}})) << "down, touching, up and an empty report in between";
    EXPECT_EQ(poll(), std::vector<Seen>{});
    // The old touch reports once more before the new one goes down, all
    // between two snapshots: the new touch still counts.
    deliver(1, report(DS_TOUCH_INFO, 17, {{31, 800, 80, TE_TOUCH_DOWN}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{10, 800, 1000}}));
    deliver(1, report(DS_TOUCH_INFO, 18, {{31, 800, 80, TE_TOUCHING}}));
    deliver(1, report(DS_TOUCH_INFO, 19, {{31, 900, 80, TE_TOUCH_DOWN}}));
    deliver(1, report(DS_TOUCH_INFO, 20, {{31, 901, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{11, 901, 1000}}));
    deliver(1, report(DS_TOUCH_INFO, 21, {{31, 901, 80, TE_TOUCHING}}));
    deliver(1, report(DS_TOUCH_INFO, 22, {{31, 950, 80, TE_TOUCH_DOWN}}));
    deliver(1, report(DS_TOUCH_INFO, 23, {{31, 950, 80, TE_TOUCH_UP}}));
    deliver(1, report(DS_TOUCH_INFO, 24, {}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{12, 950, 1000}})) << "a tap after the old touch's last report";
    EXPECT_EQ(poll(), std::vector<Seen>{});
}

// The report observer hears every report of an opened device (on the
// library's thread); once cleared it hears nothing more.
TEST_F(BVNextwindowTouchInputSourceTest, TheReportObserverHearsEachReportUntilCleared) {
    addDevice(1, deviceInfo(1, 2));
    start();
    std::atomic<int> reports{0};
    source->setReportObserver([&] { ++reports; });
    deliver(1, report(DS_TOUCH_INFO, 1, {{1, 10, 80, TE_TOUCH_DOWN}}));
    deliver(1, report(DS_TOUCH_INFO, 2, {{1, 11, 80, TE_TOUCHING}}));
    EXPECT_EQ(reports.load(), 2);
    source->setReportObserver(nullptr);
    deliver(1, report(DS_TOUCH_INFO, 3, {{1, 12, 80, TE_TOUCH_UP}}));
    EXPECT_EQ(reports.load(), 2);
}

// A touch that went down and up between two snapshots is read once from the
// packet that first named it, then is gone; the observer is told once more so
// that a loop paced by reports runs the cycle that ends it. A touch that was
// in the last snapshot and lifted is not handed out again.
TEST_F(BVNextwindowTouchInputSourceTest, ATapBetweenTwoSnapshotsIsHandedOutOnceThenEnds) {
    addDevice(1, deviceInfo(1, 2));
    start();
    std::atomic<int> reports{0};
    source->setReportObserver([&] { ++reports; });
    deliver(1, report(DS_TOUCH_INFO, 1, {{2, 40, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 40, 1000}}));
    // Between two snapshots: slot 0 taps (down, up, gone), slot 2 stays.
    deliver(1, report(DS_TOUCH_INFO, 2, {{0, 10, 80, TE_TOUCH_DOWN}, {2, 41, 80, TE_TOUCHING}}));
    deliver(1, report(DS_TOUCH_INFO, 3, {{0, 11, 80, TE_TOUCH_UP}, {2, 42, 80, TE_TOUCHING}}));
    deliver(1, report(DS_TOUCH_INFO, 4, {{2, 43, 80, TE_TOUCHING}}));
    ASSERT_EQ(reports.load(), 4);
    EXPECT_EQ(poll(), (std::vector<Seen>{{2, 10, 1000}, {1, 43, 1000}})) << "the tap where it went down";
    EXPECT_EQ(reports.load(), 5) << "asked for the cycle that ends the tap";
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 43, 1000}}));
    EXPECT_EQ(reports.load(), 5);
    // The lift of a touch that the last snapshot had is an ordinary end.
    deliver(1, report(DS_TOUCH_INFO, 5, {{2, 43, 80, TE_TOUCH_UP}}));
    deliver(1, report(DS_TOUCH_INFO, 6, {}));
    EXPECT_EQ(poll(), std::vector<Seen>{});
    EXPECT_EQ(reports.load(), 7);
}

TEST_F(BVNextwindowTouchInputSourceTest, LiftingAndUnreadableTouchesAreLeftOut) {
    addDevice(1, deviceInfo(1, 2));
    start();
    ASSERT_EQ(NWSimSetFailure(NWSIM_GET_TOUCH, 1, 1u << 5, -4), 1);
    deliver(1, report(DS_TOUCH_INFO, 9, {{0, 1, 80, TE_TOUCH_DOWN}, {1, 2, 80, TE_TOUCH_UP},
                                         {2, 3, 80, TE_TOUCHING}, {5, 6, 80, TE_TOUCHING}, {6, 7, 80, 0}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 1, 1000}, {2, 3, 1000}}));
    EXPECT_EQ(NWSimCallCount(NWSIM_GET_TOUCH, 1), 5u) << "one read per touch of the report";
}

// The library reports pixels of its display (1920 x 1080 here), y down; the
// bridge places them on the screen of the moment, y up.
TEST_F(BVNextwindowTouchInputSourceTest, TheLibrarysDisplayIsMappedOntoTheScreenWithYTurnedUpward) {
    addDevice(1, deviceInfo(1, 2));
    start();
    deliver(1, report(DS_TOUCH_INFO, 1, {{0, 100, 80, TE_TOUCHING}}));
    const struct { double width, height; float x, y; } screens[] = {
        {1920, 1080, 100, 1000}, {960, 540, 50, 500}, {3840, 2160, 200, 2000}};
    for (const auto& screen : screens) {
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, screen.width, screen.height});
        EXPECT_EQ(poll(), (std::vector<Seen>{{1, screen.x, screen.y}})) << screen.width;
    }
}

TEST_F(BVNextwindowTouchInputSourceTest, WhenTheCurrentDeviceIsUnpluggedTheNextOnePluggedInIsCurrent) {
    addDevice(10, deviceInfo(100, 2));
    addDevice(20, deviceInfo(200, 2));
    start();
    ASSERT_EQ(poll().size(), 0u);
    ASSERT_EQ(serialOfAnnounced(0), "100");
    ASSERT_EQ(NWSimRemoveDevice(10), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    deliver(20, report(DS_TOUCH_INFO, 1, {{0, 20, 80, TE_TOUCHING}}));
    // One cycle more, which announces that there is no device; then none.
    ASSERT_TRUE(source->isReceivingTouchData());
    EXPECT_EQ(poll().size(), 0u);
    ASSERT_EQ(announcements(), 2u);
    EXPECT_EQ(serialOfAnnounced(1), "none") << "the device table must not keep showing the device that went";
    EXPECT_FALSE(source->isReceivingTouchData()) << "the other open device is not promoted";
    EXPECT_EQ(NWSimIsDeviceOpen(20), 1);
    EXPECT_EQ(NWSimCallCount(NWSIM_CLOSE_DEVICE, 10), 0u) << "a device that went away is not closed";

    plugDevice(30, deviceInfo(300, 1, 2));
    EXPECT_EQ(modes(30), std::vector<uint32_t>{RM_MULTITOUCH});
    ASSERT_TRUE(source->isReceivingTouchData());
    deliver(30, report(DS_TOUCH_INFO, 1, {{2, 30, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 30, 1000}})) << "the first contact of this source";
    ASSERT_EQ(announcements(), 3u);
    EXPECT_EQ(serialOfAnnounced(2), "300");
    std::scoped_lock guard(delegate.mutex);
    EXPECT_EQ(delegate.infos[2]->at(kTISSenderFirmwareVersion), "1.2");
}

TEST_F(BVNextwindowTouchInputSourceTest, TheDeviceIsAnnouncedOnceBeforeItsFirstTouches) {
    addDevice(1, NWDeviceInfo{0xFFFFFFFFu, 17, 2, 11, 4242, 0x1926});
    start();
    EXPECT_EQ(announcements(), 0u) << "announced by the polling thread, not at set-up";
    deliver(1, report(DS_TOUCH_INFO, 1, {{0, 1, 1, TE_TOUCH_DOWN}}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(poll().size(), 1u);
    std::scoped_lock guard(delegate.mutex);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.touchReadsBefore[0], 0u) << "before the touches are read";
    const BVSenderInfo expected = {
        {kTISSenderName, platform::localizedString("NextwindowCompatibleDevice", "NextWindow compatible device")},
        {kTISSenderProductID, "4242"},
        {kTISSenderFirmwareVersion, "2.11"},
        {kTISSenderModel, "17"},
        {kTISSenderSerialNumber, "-1"},
        {kBVSenderSurfaceSize, "1920x1080"},   // the library's primary display
    };
    ASSERT_TRUE(delegate.infos[0]);
    EXPECT_EQ(*delegate.infos[0], expected);
}

// The report arrives while the teardown holds the device list's lock: it must
// return at once, not wait for that lock (the library waits for it up to 5 s).
TEST_F(BVNextwindowTouchInputSourceTest, AReportArrivingDuringTeardownIsDroppedAtOnce) {
    addDevice(1, deviceInfo(1, 2));
    addDevice(2, deviceInfo(2, 2));
    start();
    NWSimReport late = report(DS_TOUCH_INFO, 77, {{0, 1, 1, TE_TOUCH_DOWN}});
    ASSERT_EQ(NWSimDeliverReportOnClose(1, &late), 1);
    ASSERT_EQ(NWSimDeliverReportOnClose(2, &late), 1);
    source.reset();
    BVNextwindowTouchInputSource::cleanUp();
    EXPECT_EQ(NWSimCloseReportResult(1), 1);
    EXPECT_EQ(NWSimCloseReportResult(2), 1);
    EXPECT_EQ(NWSimIsDeviceOpen(1), 0);
    EXPECT_EQ(NWSimIsDeviceOpen(2), 0);
    EXPECT_FALSE(NWSimConnectHandlerIsSet());
    EXPECT_FALSE(NWSimDisconnectHandlerIsSet());
    EXPECT_FALSE(BVNextwindowTouchInputSource::isLibraryLoaded());

    start();  // a later use starts afresh, with the devices still connected
    EXPECT_TRUE(BVNextwindowTouchInputSource::isLibraryLoaded());
    EXPECT_EQ(NWSimIsDeviceOpen(1), 1);
    deliver(1, report(DS_TOUCH_INFO, 78, {{3, 4, 80, TE_TOUCHING}}));
    EXPECT_EQ(poll(), (std::vector<Seen>{{1, 4, 1000}})) << "labels count from 1 again";
}

// Reports and plug events keep coming from the library's thread while the
// polling thread reads; run under ThreadSanitizer this checks the locking.
TEST_F(BVNextwindowTouchInputSourceTest, ReportsAndUnplugsRaceThePollingThread) {
    addDevice(1, deviceInfo(1, 2));
    start();
    std::atomic<bool> stop{false};
    std::atomic<size_t> polls{0};
    std::thread poller([&] {
        std::int32_t last = 1;   // a re-plugged device's touch is a new contact: labels only count up
        while (!stop) {
            if (source->isReceivingTouchData()) {
                for (const auto& blob : source->currentLabelizedTouches()) {
                    EXPECT_GE(blob->label()->intLabel(), last);
                    last = blob->label()->intLabel();
                }
            }
            ++polls;
        }
    });
    bool delivered = true;
    for (uint32_t round = 0; round < 20 && delivered; ++round) {
        for (uint32_t packet = 1; packet <= 20; ++packet) {
            NWSimReport r = report(DS_TOUCH_INFO, round * 100 + packet, {{0, float(packet), 80, TE_TOUCHING}});
            delivered &= NWSimDeliverReport(1, &r) == 1;
        }
        NWDeviceInfo info = deviceInfo(1, 2);
        delivered &= NWSimRemoveDevice(1) == 1;
        delivered &= NWSimWaitUntilIdle(20) == 1;
        delivered &= NWSimAddDevice(1, &info, 1) == 1;
        delivered &= NWSimWaitUntilIdle(20) == 1;
    }
    size_t pollsBefore = polls;
    delivered &= testing_support_wait([&] { return polls > pollsBefore + 10; });
    stop = true;
    poller.join();
    EXPECT_TRUE(delivered);
    EXPECT_GT(NWSimDeliveredReportCount(1), 0u);
    EXPECT_TRUE(source->isReceivingTouchData());
}

TEST_F(BVNextwindowTouchInputSourceTest, AScenarioPlayedThroughTheSourceGivesTheBlobsOfEachPoll) {
    std::string path = "/tmp/nwsim-source-XXXXXX";
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    files.push_back(path);
    std::ofstream(path) << "device 1 rate=10 firmware=2.0\n"
                           "at 0    down 1 1 100 80\n"
                           "at 0.1  down 1 3 200 180\n"
                           "at 0.1  move 1 1 300 80 over 0.2\n"
                           "at 0.25 up 1 1\n"
                           "at 0.35 up 1 3\n";
    ASSERT_EQ(NWSimPlayScenarioFile(path.c_str(), 1), 1);
    start();
    ASSERT_EQ(modes(1), std::vector<uint32_t>{RM_SLOPESMODE});
    const std::vector<std::vector<Seen>> perPoll = {
        {{1, 100, 1000}},                  // report of 0.0
        {{1, 100, 1000}, {2, 200, 900}},   // 0.1
        {{1, 200, 1000}, {2, 200, 900}},   // 0.2: halfway along the glide
        {{2, 200, 900}},                   // 0.3: slot 1 lifting
        {},                                // 0.4: slot 3 lifting
        {},                                // 0.5: the empty report
    };
    for (size_t i = 0; i < perPoll.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(NWSimAdvanceScenario(i == 0 ? 0.05 : 0.1), 1);  // polls halfway between reports
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
        ASSERT_TRUE(source->isReceivingTouchData());
        EXPECT_EQ(poll(), perPoll[i]);
    }
}

TEST_F(BVNextwindowTouchInputSourceTest, DumpsDisplaysAndDevicesOnStandardOutput) {
    NWDisplayInfo displays[2] = {};
    displays[0] = NWDisplayInfo{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, "Main"};
    displays[1] = NWDisplayInfo{2, {1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, 0, "Side"};
    NWSimSetDisplays(displays, 2);
    addDevice(10, NWDeviceInfo{100, 3, 2, 1, 9, 6438});
    addDevice(20, NWDeviceInfo{200, 4, 1, 0, 8, 6438});
    start();
    EXPECT_EQ(source->_numDisplays(), 2);
    ASSERT_TRUE(source->_infoForDisplayWithNumber(2).has_value());
    EXPECT_STREQ(source->_infoForDisplayWithNumber(2)->deviceName, "Side");
    EXPECT_FALSE(source->_infoForDisplayWithNumber(3).has_value());

    testing_support::StdoutCapture out;
    source->_logAllDisplays();
    BVNextwindowTouchInputSource::logAllDevices();
    EXPECT_EQ(out.text(),
              "DeviceNo: 1 [Primary]\nDeviceName: Main\nDisplayRect: (0.00, 0.00), (1920.00, 1080.00)\n"
              "DisplayWorkRect: (0.00, 0.00), (1920.00, 1040.00)\n----------------------\n"
              "DeviceNo: 2\nDeviceName: Side\nDisplayRect: (1920.00, 0.00), (3200.00, 1024.00)\n"
              "DisplayWorkRect: (1920.00, 0.00), (3200.00, 1024.00)\n----------------------\n"
              // newest first: device 20 was opened last
              "SerialNumber: 200\nModelNumber: 4\nProductID: 8\nVendorID: 6438\nFirmwareVersionMajor: 1\n"
              "FirmwareVersionMinor: 0\n----------------------\n"
              "SerialNumber: 100 [Currently used device]\nModelNumber: 3\nProductID: 9\nVendorID: 6438\n"
              "FirmwareVersionMajor: 2\nFirmwareVersionMinor: 1\n----------------------\n");
}

// ---- every device at once ("MultipleTouchScreens" desktop or sources) ----------

// One device's entry of a snapshot, in the device's own pixels (y down).
struct DeviceSeen {
    unsigned device;
    std::string identity;
    double width, height;
    std::vector<Seen> touches;
    bool operator==(const DeviceSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DeviceSeen& d) {
    out << "{" << d.device << " " << d.identity << " " << d.width << "x" << d.height << " [";
    for (const auto& touch : d.touches) out << touch;
    return out << "]}";
}

class EveryDeviceTest : public BVNextwindowTouchInputSourceTest {
protected:
    // Two displays of their own (deviceNo = the device's id) side by side.
    void twoDevicesOnTwoDisplays(BVSettings::TouchScreens mode) {
        NWDisplayInfo displays[2] = {};
        displays[0] = NWDisplayInfo{10, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, "Left"};
        displays[1] = NWDisplayInfo{20, {1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, 0, "Right"};
        NWSimSetDisplays(displays, 2);
        addDevice(10, deviceInfo(100, 2));
        addDevice(20, deviceInfo(200, 2));
        start();
        source->setTouchScreens(mode);
        source->setReportObserver([this] { ++observed; });
    }
    std::vector<DeviceSeen> read() {
        EXPECT_TRUE(source->isReceivingTouchData());
        source->readDeviceTouches(devices);
        std::vector<DeviceSeen> result;
        for (const auto& entry : devices) {
            EXPECT_NE(entry.surface, nullptr);
            if (!entry.surface) continue;
            EXPECT_TRUE(entry.surface->isPixelSpace);
            result.push_back({entry.device, entry.surface->identity, entry.surface->width, entry.surface->height,
                              seen(entry.touches)});
        }
        return result;
    }
    // "number identity surface" of each device the source says is in use.
    std::vector<std::string> devicesInfo() {
        std::vector<std::string> rows;
        for (const auto& info : source->currentDevicesInfo()) {
            EXPECT_TRUE(info);
            if (!info) continue;
            rows.push_back(info->at(kBVSenderDeviceNumber) + " " + info->at(kBVSenderIdentity) + " " +
                           info->at(kBVSenderSurfaceSize));
        }
        return rows;
    }

    BVDeviceTouchesList devices;   // kept from read to read, as the loop keeps it
    std::atomic<int> observed{0};
};

class EveryDeviceMode : public EveryDeviceTest, public ::testing::WithParamInterface<BVSettings::TouchScreens> {};

TEST_P(EveryDeviceMode, EachDeviceComesInItsOwnSurfaceWithItsIdentityAndLabelsUniqueAcrossDevices) {
    twoDevicesOnTwoDisplays(GetParam());
    deliver(20, report(DS_TOUCH_INFO, 1, {{0, 20, 80, TE_TOUCH_DOWN}}));
    deliver(10, report(DS_TOUCH_INFO, 1, {{0, 10, 80, TE_TOUCH_DOWN}, {4, 11, 81, TE_TOUCH_DOWN}}));
    const std::vector<DeviceSeen> expected = {
        {1, "nextwindow:100", 1920, 1080, {{1, 10, 80}, {2, 11, 81}}},
        {2, "nextwindow:200", 1280, 1024, {{3, 20, 80}}},
    };
    EXPECT_EQ(read(), expected);
    EXPECT_EQ(read(), expected) << "a touch keeps its label";
    EXPECT_EQ(devicesInfo(), (std::vector<std::string>{"1 nextwindow:100 1920x1080", "2 nextwindow:200 1280x1024"}));
    EXPECT_EQ(announcements(), 1u) << "announced once, before the first touches";
    EXPECT_EQ(serialOfAnnounced(0), "100") << "the first device's information";
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryDeviceMode,
                         ::testing::Values(BVSettings::TouchScreens::desktop, BVSettings::TouchScreens::sources));

// "first" reads the current device alone, in the library's display, as ever.
TEST_F(EveryDeviceTest, FirstReadsTheCurrentDeviceAloneAsDeviceOne) {
    twoDevicesOnTwoDisplays(BVSettings::TouchScreens::first);
    deliver(20, report(DS_TOUCH_INFO, 1, {{0, 20, 80, TE_TOUCH_DOWN}}));
    deliver(10, report(DS_TOUCH_INFO, 1, {{0, 10, 80, TE_TOUCH_DOWN}}));
    EXPECT_EQ(read(), (std::vector<DeviceSeen>{{1, "nextwindow:100", 1920, 1080, {{1, 10, 80}}}}));
    ASSERT_EQ(source->currentDevicesInfo().size(), 1u);
    EXPECT_EQ(source->currentDevicesInfo()[0]->count(kBVSenderDeviceNumber), 0u) << "today's information";
    EXPECT_EQ(serialOfAnnounced(0), "100");
}

// A device unplugged while both are touched: its touches end in one frame
// (it has no entry), the other's go on with their labels. A device plugged
// in later takes the lowest free number; a device keeps its number while it
// stays. Neither device 20 nor 30 is the one "first" would read, yet the
// loop hears of each.
TEST_F(EveryDeviceTest, AnUnpluggedDeviceLeavesAloneAndAPluggedOneJoins) {
    twoDevicesOnTwoDisplays(BVSettings::TouchScreens::desktop);
    deliver(10, report(DS_TOUCH_INFO, 1, {{0, 10, 80, TE_TOUCH_DOWN}}));
    deliver(20, report(DS_TOUCH_INFO, 1, {{0, 20, 80, TE_TOUCH_DOWN}}));
    ASSERT_EQ(read().size(), 2u);

    int before = observed;
    ASSERT_EQ(NWSimRemoveDevice(20), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    EXPECT_GT(observed, before) << "the loop is told of the leave";
    EXPECT_EQ(read(), (std::vector<DeviceSeen>{{1, "nextwindow:100", 1920, 1080, {{1, 10, 80}}}}));
    EXPECT_EQ(devicesInfo(), (std::vector<std::string>{"1 nextwindow:100 1920x1080"}));
    ASSERT_EQ(announcements(), 2u);

    before = observed;
    plugDevice(30, deviceInfo(300, 2));
    EXPECT_GT(observed, before) << "the loop is told of the join";
    deliver(30, report(DS_TOUCH_INFO, 1, {{1, 30, 90, TE_TOUCH_DOWN}}));
    EXPECT_EQ(read(), (std::vector<DeviceSeen>{{1, "nextwindow:100", 1920, 1080, {{1, 10, 80}}},
                                               {2, "nextwindow:300", 1920, 1080, {{3, 30, 90}}}}))
        << "no display of its own: the library's primary one";
    EXPECT_EQ(announcements(), 3u);

    ASSERT_EQ(NWSimRemoveDevice(10), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    EXPECT_EQ(read(), (std::vector<DeviceSeen>{{2, "nextwindow:300", 1920, 1080, {{3, 30, 90}}}}));
    EXPECT_EQ(devicesInfo(), (std::vector<std::string>{"2 nextwindow:300 1920x1080"}));
    ASSERT_EQ(announcements(), 4u);
    EXPECT_EQ(serialOfAnnounced(3), "300");

    // The last one goes: one more cycle says so, then nothing is received.
    ASSERT_EQ(NWSimRemoveDevice(30), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    EXPECT_EQ(read(), std::vector<DeviceSeen>{});
    EXPECT_TRUE(devicesInfo().empty());
    ASSERT_EQ(announcements(), 5u);
    EXPECT_EQ(serialOfAnnounced(4), "none");
    EXPECT_FALSE(source->isReceivingTouchData());
}

// The loop is woken for a leave while the leaving record is still listed
// (and locked); a snapshot it takes then must already leave the device out,
// or the device's touches would stay alive until some later report.
TEST_F(EveryDeviceTest, ASnapshotTakenAsTheLoopIsWokenForALeaveLeavesTheDeviceOut) {
    twoDevicesOnTwoDisplays(BVSettings::TouchScreens::desktop);
    deliver(20, report(DS_TOUCH_INFO, 1, {{0, 20, 80, TE_TOUCH_DOWN}}));
    ASSERT_EQ(read().size(), 2u);
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false, woken = false, snapshotTaken = false;
    std::vector<unsigned> numbers;
    std::thread poller([&] {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return woken; });
        }
        BVDeviceTouchesList list;
        source->readDeviceTouches(list);
        std::scoped_lock lock(mutex);
        for (const auto& entry : list) numbers.push_back(entry.device);
        snapshotTaken = true;
        changed.notify_all();
    });
    source->setReportObserver([&] {
        std::unique_lock lock(mutex);
        if (!armed) return;
        woken = true;
        changed.notify_all();
        // The poller's snapshot, taken while the library's thread is here.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return snapshotTaken; });
    });
    {
        std::scoped_lock lock(mutex);
        armed = true;
    }
    ASSERT_EQ(NWSimRemoveDevice(20), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    poller.join();
    source->setReportObserver(nullptr);
    EXPECT_EQ(numbers, std::vector<unsigned>{1});
}

// Reports on two devices and replugs of one keep coming from the library's
// thread while the polling thread reads every device; run under
// ThreadSanitizer this checks the locking. Every snapshot is in number order,
// with labels unique across its devices.
TEST_F(EveryDeviceTest, ReportsAndReplugsRaceThePollingThreadReadingEveryDevice) {
    twoDevicesOnTwoDisplays(BVSettings::TouchScreens::sources);
    std::atomic<bool> stop{false}, sound{true};
    std::atomic<size_t> polls{0};
    std::thread poller([&] {
        BVDeviceTouchesList list;
        while (!stop) {
            if (source->isReceivingTouchData()) {
                source->readDeviceTouches(list);
                std::set<int> labels;
                size_t touches = 0;
                unsigned last = 0;
                for (const auto& entry : list) {
                    sound = sound && entry.device > last && entry.surface != nullptr;
                    last = entry.device;
                    for (const auto& blob : entry.touches) labels.insert(blob->label()->intLabel());
                    touches += entry.touches.size();
                }
                sound = sound && labels.size() == touches;
                sound = sound && source->currentDevicesInfo().size() <= 2;
            }
            ++polls;
        }
    });
    bool delivered = true;
    for (uint32_t round = 0; round < 20 && delivered; ++round) {
        for (uint32_t packet = 1; packet <= 10; ++packet) {
            for (uint32_t id : {10u, 20u}) {
                NWSimReport r = report(DS_TOUCH_INFO, round * 100 + packet,
                                       {{0, float(packet), 80, TE_TOUCHING}, {1, float(id), 90, TE_TOUCHING}});
                delivered &= NWSimDeliverReport(id, &r) == 1;
            }
        }
        NWDeviceInfo info = deviceInfo(200, 2);
        delivered &= NWSimRemoveDevice(20) == 1;
        delivered &= NWSimWaitUntilIdle(20) == 1;
        delivered &= NWSimAddDevice(20, &info, 1) == 1;
        delivered &= NWSimWaitUntilIdle(20) == 1;
    }
    const size_t pollsBefore = polls;
    delivered &= testing_support_wait([&] { return polls > pollsBefore + 10; });
    stop = true;
    poller.join();
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(sound);
    EXPECT_GT(NWSimDeliveredReportCount(20), 0u);
    EXPECT_EQ(devicesInfo(), (std::vector<std::string>{"1 nextwindow:100 1920x1080", "2 nextwindow:200 1280x1024"}));
}

// A session of two devices recorded through the source replays as two
// devices, each with its own surface and identity.
TEST_F(EveryDeviceTest, ARecordingOfTwoDevicesReplaysAsTwoDevices) {
    char directory[] = "/tmp/nwsim-two-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string scenario = std::string(directory) + "/two.nwsim", recording = std::string(directory) + "/rec.nwsim";
    files.push_back(scenario);
    files.push_back(recording);
    std::ofstream(scenario) << "device 1 serial=100 rate=10 firmware=2.0 surface=1920x1080\n"
                               "device 2 serial=200 rate=10 firmware=2.0 surface=1280x1024\n"
                               "at 0   down 1 0 100 80\n"
                               "at 0   down 2 3 200 180\n"
                               "at 0.2 up 1 0\n"
                               "at 0.3 up 2 3\n";
    const std::vector<DeviceSeen> bothDown = {{1, "nextwindow:100", 1920, 1080, {{1, 100, 80}}},
                                              {2, "nextwindow:200", 1280, 1024, {{2, 200, 180}}}};
    ASSERT_EQ(NWSimPlayScenarioFile(scenario.c_str(), 1), 1);
    start();
    source->setTouchScreens(BVSettings::TouchScreens::desktop);
    std::string error;
    BVTouchRecorderRef recorder = BVTouchRecorder::create(recording, 1920, 1080, &error);
    ASSERT_NE(recorder, nullptr) << error;
    ASSERT_TRUE(source->setRecorder(recorder));
    ASSERT_EQ(NWSimAdvanceScenario(0.05), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    EXPECT_EQ(read(), bothDown);
    ASSERT_EQ(NWSimAdvanceScenario(0.5), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    source->setRecorder(nullptr);
    ASSERT_TRUE(recorder->stop(&error)) << error;
    source.reset();
    BVNextwindowTouchInputSource::cleanUp();
    NWSimReset();

    // The recording's times are the real ones: replayed to between its last
    // down and its first up.
    double lastDown = 0, firstUp = 1e9;
    std::ifstream lines(recording);
    for (std::string line; std::getline(lines, line);) {
        double at = 0;
        char kind[8] = {};
        if (std::sscanf(line.c_str(), "at %lf %7s", &at, kind) != 2) continue;
        if (std::string(kind) == "down") lastDown = std::max(lastDown, at);
        if (std::string(kind) == "up") firstUp = std::min(firstUp, at);
    }
    ASSERT_LT(lastDown, firstUp);
    ASSERT_EQ(NWSimPlayScenarioFile(recording.c_str(), 1), 1);
    start();
    source->setTouchScreens(BVSettings::TouchScreens::desktop);
    ASSERT_EQ(NWSimAdvanceScenario((lastDown + firstUp) / 2), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    EXPECT_EQ(read(), bothDown) << std::ifstream(recording).rdbuf();
    rmdir(directory);
}

TEST_F(EveryDeviceTest, TheDeviceListSaysWhichMonitorEachDeviceIsMappedTo) {
    platform::setScreensOverride({{"Left", {0, 0, 1920, 1080}, true}, {"Right", {1920, 0, 1280, 1024}, false}});
    char path[] = "/tmp/nw-list-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    files.push_back(path);
    const std::string used = "  " + BVLocalized("ListInUse"), first = "  " + BVLocalized("ListNextwindowFirst");
    auto on = [](const char* monitor) { return "  " + BVLocalizedFormat("ListDeviceScreen", {monitor}); };
    struct Case {
        const char* common;      // "OutputScreen", empty: unset
        const char* ownOf200;    // "TouchScreens/nextwindow:200/OutputScreen"
        const char* mode;        // "MultipleTouchScreens", empty: unset
        std::string of100, of200;  // after each device's name
    };
    const Case cases[] = {
        {"", "", "", on("Left") + used, on("Left")},
        {"", "Right", "", on("Left") + used, on("Right")},
        {"Right", "", "", on("Right") + used, on("Right")},
        {"Right", "Left", "first", on("Right") + used, on("Left")},
        {"Absent", "", "", on("Left") + " " + BVLocalizedFormat("ListDeviceScreenMissing", {"Absent"}) + used,
         on("Left") + " " + BVLocalizedFormat("ListDeviceScreenMissing", {"Absent"})},
        {"", "Right", "desktop", on("Left") + used + first, on("Right") + used},
        {"", "", "sources", on("Left") + used + first, on("Left") + used},
    };
    twoDevicesOnTwoDisplays(BVSettings::TouchScreens::first);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.common) + "/" + c.ownOf200 + "/" + c.mode);
        std::remove(path);
        platform::UserDefaults defaults(path);
        if (*c.common) defaults.setString(PrefKeyOutputScreen, c.common);
        if (*c.ownOf200) defaults.setString(BVTouchScreenSettings::keyFor("nextwindow:200", PrefKeyOutputScreen), c.ownOf200);
        if (*c.mode) defaults.setString(PrefKeyMultipleTouchScreens, c.mode);
        EXPECT_EQ(BVTouchScreenCommandLine::nextwindowScreenList(defaults),
                  BVLocalizedFormat("ListNextwindowDevice", {"nextwindow:100", "1"}) + c.of100 + "\n" +
                      BVLocalizedFormat("ListNextwindowDevice", {"nextwindow:200", "2"}) + c.of200 + "\n");
    }
    platform::clearScreensOverride();
}

} // namespace
