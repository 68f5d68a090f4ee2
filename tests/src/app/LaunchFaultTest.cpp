// Faults met by the whole application, launched as the program launches it
// with the stand-in touch library: the library missing, and the device
// unplugged with two fingers down, then another plugged in. What the user
// sees is checked in the main window's device table and on the wire (a UDP
// target on loopback).

#include "tests/src/BridgeTestSupport.h"

#include "nwsim/NWSimControl.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "src/app/BVLocalized.h"
#include "src/ui/BVMainWindow.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/ui/BVPreferencesController.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "tests/support/MainLoopSpin.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <optional>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// The session ids of the "alive" message of a TUIO bundle, or nothing when
// the datagram is not such a bundle.
std::optional<std::vector<std::int32_t>> aliveIds(const std::vector<std::uint8_t>& d) {
    auto paddedString = [&](std::size_t& at, std::size_t end) -> std::optional<std::string> {
        const auto* start = reinterpret_cast<const char*>(d.data() + at);
        const std::size_t length = strnlen(start, end - at);
        if (at + length >= end) return std::nullopt;
        std::string text(start, length);
        at += (length + 4) & ~std::size_t(3);
        return text;
    };
    auto int32At = [&](std::size_t at) {
        std::uint32_t raw;
        std::memcpy(&raw, d.data() + at, 4);
        return static_cast<std::int32_t>(ntohl(raw));
    };
    if (d.size() < 16 || std::memcmp(d.data(), "#bundle", 8) != 0) return std::nullopt;
    for (std::size_t at = 16; at + 4 <= d.size();) {
        const auto size = static_cast<std::size_t>(int32At(at));
        std::size_t p = at + 4, end = std::min(d.size(), p + size);
        at = end;
        auto address = paddedString(p, end);
        auto types = paddedString(p, end);
        if (!address || !types || *address != "/tuio/2Dcur" || types->rfind(",s", 0) != 0) continue;
        auto command = paddedString(p, end);
        if (!command || *command != "alive") continue;
        std::vector<std::int32_t> ids;
        for (std::size_t i = 2; i < types->size() && p + 4 <= end; ++i, p += 4) ids.push_back(int32At(p));
        return ids;
    }
    return std::nullopt;
}

NWSimReport fingers(std::initializer_list<std::uint32_t> touchSlots, float x) {
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    for (std::uint32_t slot : touchSlots)
        report.touches[report.touchCount++] = NWSimTouch{slot, x + 100.0f * static_cast<float>(slot), 300.0f, TE_TOUCHING};
    return report;
}

class LaunchFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, target.port());
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
        store.setInteger(PrefKeyFPS, 200);
    }
    void TearDown() override {
        if (app) app->applicationShouldTerminate();
        app.reset();
        window.reset();
        BVNextwindowTouchInputSource::cleanUp();
        BVNextwindowTouchInputSource::setLibraryFileName({});
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
    void launch() {
        window = std::make_unique<BVMainWindow>(defaults.store());
        app = std::make_unique<AppDelegate>(defaults.store(), presenter);
        app->setDeviceInfoTableView(window->deviceInfoTableView());
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
        // The OSC target joins once its lookup has answered; touches before
        // that would reach nobody.
        if (auto* osc = app->chain().output<BVOSCOutput>()) spinUntil([&] { return !osc->isLookingUp(); });
    }
    std::string cell(int row) const {
        return window->deviceInfoTableView()->model()->index(row, 1).data().toString().toStdString();
    }
    void deliver(std::uint32_t device, const NWSimReport& report) {
        ASSERT_EQ(NWSimDeliverReport(device, &report), 1);
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    }
    // Reads datagrams until one has the alive ids `wanted`; the alive lists of
    // all datagrams read on the way are appended to `seen`.
    bool receiveAlive(const std::vector<std::int32_t>& wanted, std::vector<std::vector<std::int32_t>>& seen) {
        return spinUntil([&] {
            std::vector<std::uint8_t> datagram;
            while (target.receive(&datagram, 0.0)) {
                auto ids = aliveIds(datagram);
                if (!ids) continue;
                seen.push_back(*ids);
                if (*ids == wanted) return true;
            }
            return false;
        });
    }

    TempDefaults defaults;
    UdpReceiver target;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::unique_ptr<BVMainWindow> window;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(LaunchFaultTest, WithoutTheVendorLibraryTheProgramRunsWithNoDeviceAndBothOutputsUp) {
    BVNextwindowTouchInputSource::setLibraryFileName("libNWMultiTouch-absent.so");
    const NWDeviceInfo info{1001, 3, 2, 1, 1, 0x1926};
    ASSERT_EQ(NWSimAddDevice(1, &info, 0), 1);
    platform::ScopedLogCapture log;
    launch();
    EXPECT_TRUE(presenter->alerts().empty());
    // Beside the shell's state lines (each output started, the source in use), the one warning.
    std::vector<std::string> others;
    for (const std::string& message : log.messages()) {
        if (message.rfind("output ", 0) != 0 && message.rfind("touch source: ", 0) != 0) others.push_back(message);
    }
    EXPECT_EQ(others, std::vector<std::string>{"DLL WARNING!: libNWMultiTouch-absent.so could not be loaded!\n"});
    EXPECT_TRUE(log.contains("output osc started"));
    EXPECT_TRUE(log.contains("output flashxml started"));
    EXPECT_FALSE(BVNextwindowTouchInputSource::isLibraryLoaded());
    EXPECT_TRUE(app->isPollingLoopRunning());
    EXPECT_EQ(cell(0), BVLocalized("NoDevice"));
    auto flash = app->preferencesController()->group<BVFlashXMLPreferencesGroup>()->flashXMLDistributor();
    EXPECT_TRUE(canConnectTcp(flash->port()));
    EXPECT_EQ(NWSimCallCount(NWSIM_OPEN_DEVICE, NWSIM_ANY_DEVICE), 0u);
    EXPECT_TRUE(app->applicationShouldTerminate());
    app.reset();
}

TEST_F(LaunchFaultTest, UnpluggedWithTwoFingersDownThenAnotherDevicePluggedIn) {
    const NWDeviceInfo first{1001, 3, 2, 1, 1, 0x1926};
    ASSERT_EQ(NWSimAddDevice(1, &first, 0), 1);
    launch();
    ASSERT_TRUE(presenter->alerts().empty());
    deliver(1, fingers({0, 1}, 100.0f));
    std::vector<std::vector<std::int32_t>> seen;
    ASSERT_TRUE(receiveAlive({1, 2}, seen));
    ASSERT_TRUE(spinUntil([&] { return cell(1) == "1001"; }));

    // Unplugged: one frame ends both touches, then nothing is sent.
    ASSERT_EQ(NWSimRemoveDevice(1), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    seen.clear();
    ASSERT_TRUE(receiveAlive({}, seen)) << "the touches of the unplugged device stayed alive";
    const NWDeviceInfo second{2002, 4, 3, 0, 1, 0x1926};
    ASSERT_EQ(NWSimAddDevice(2, &second, 1), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);

    // The new device: its touch goes out as a new touch (the run's next
    // session id), and the table shows it. Nothing was sent in between: the
    // first frame after the end is the new touch's.
    deliver(2, fingers({0}, 700.0f));
    seen.clear();
    ASSERT_TRUE(receiveAlive({3}, seen));
    EXPECT_EQ(seen.size(), 1u) << "frames were sent while no touch was down";
    EXPECT_TRUE(spinUntil([&] { return cell(1) == "2002"; })) << "the device table still shows " << cell(1);
    EXPECT_EQ(cell(2), "3.0");
}

} // namespace
