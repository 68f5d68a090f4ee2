// Two devices of the stand-in library at once through the real chain up to
// the distribution center: stand-in library -> NextWindow source (every
// device) -> the controller's polling loop -> labelizer(s) -> center -> a
// distributor that records every frame with its TUIO source number.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVBlobLabelizer.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "tests/src/BridgeTestSupport.h"
#include "tests/src/sources/nextwindow/LabelFrameRecorder.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

using testing_support::spinUntil;

namespace {

using Frame = bridge_test::LabelFrame;
using RecordingDistributor = bridge_test::LabelFrameRecorder;

NWSimReport fingers(std::initializer_list<uint32_t> touchSlots, float x) {
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    for (uint32_t slot : touchSlots)
        report.touches[report.touchCount++] = NWSimTouch{slot, x + 100.0f * static_cast<float>(slot), 300.0f, TE_TOUCHING};
    return report;
}

struct ModeCase {
    const char* word;
    BVSettings::TouchScreens mode;
    std::uint32_t sourceOfDevice1, sourceOfDevice2;  // the frames' TUIO source numbers
};

class SeveralDevicesChainTest : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        const NWDeviceInfo first{1001, 3, 2, 1, 1, 0x1926}, second{2002, 3, 2, 1, 1, 0x1926};
        ASSERT_EQ(NWSimAddDevice(1, &first, 0), 1);
        ASSERT_EQ(NWSimAddDevice(2, &second, 0), 1);
        defaults.store().setString(PrefKeyMultipleTouchScreens, GetParam().word);
        defaults.store().setDouble("FramesPerSecond", 200.0);
        source = BVNextwindowTouchInputSource::create();
        source->setTouchScreens(GetParam().mode);
        center->addDistributor(recorder);
        app = std::make_unique<AppDelegate>(defaults.store());
        app->setInputSource(source);
        source->setDelegate(app.get());   // as the launch does: the device table hears of joins and leaves
        app->setLabelizer(std::make_shared<BVBlobLabelizer>());
        app->setDistributionCenter(center);
        app->startPollingLoop();
    }
    void TearDown() override {
        app.reset();
        source.reset();
        BVNextwindowTouchInputSource::cleanUp();
        center->invalidate();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
    void deliver(uint32_t device, const NWSimReport& report) {
        ASSERT_EQ(NWSimDeliverReport(device, &report), 1);
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    }
    // The identities of the devices the device table shows, in its order.
    std::vector<std::string> tableDevices() const {
        std::vector<std::string> identities;
        for (const auto& info : app->devicesInUse())
            if (info && info->count(kBVSenderIdentity)) identities.push_back(info->at(kBVSenderIdentity));
        return identities;
    }
    // Every label that has started so far, and in which source.
    std::map<int, std::uint32_t> startedIn() const {
        std::map<int, std::uint32_t> sources;
        for (const Frame& frame : recorder->frames())
            for (int label : frame.started) sources[label] = frame.source;
        return sources;
    }

    bridge_test::TempDefaults defaults;
    OVTrackingDataDistributionCenterRef center = std::make_shared<OVTrackingDataDistributionCenter>();
    std::shared_ptr<RecordingDistributor> recorder = std::make_shared<RecordingDistributor>();
    BVNextwindowTouchInputSourceRef source;
    std::unique_ptr<AppDelegate> app;
};

// Device 1's two fingers and device 2's one each start once under their own
// labels (in the device's own source under "sources"); device 2 unplugged
// while all three are down ends its finger alone, in one frame of its
// source, and device 1's fingers go on.
TEST_P(SeveralDevicesChainTest, BothDevicesAreReadAndAnUnplugEndsOnlyItsTouches) {
    const ModeCase& mode = GetParam();
    deliver(1, fingers({0, 1}, 100.0f));
    deliver(2, fingers({0}, 900.0f));
    const std::map<int, std::uint32_t> expected = {{1, mode.sourceOfDevice1}, {2, mode.sourceOfDevice1},
                                                   {3, mode.sourceOfDevice2}};
    ASSERT_TRUE(spinUntil([&] { return startedIn() == expected; })) << startedIn().size();
    const std::vector<std::string> both = {"nextwindow:1001", "nextwindow:2002"};
    EXPECT_TRUE(spinUntil([&] { return tableDevices() == both; })) << tableDevices().size();

    ASSERT_EQ(NWSimRemoveDevice(2), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    auto endedOnce = [&] {
        size_t ends = 0;
        for (const Frame& frame : recorder->frames()) ends += frame.ended.count(3);
        return ends == 1;
    };
    ASSERT_TRUE(spinUntil(endedOnce)) << "device 2's finger never ended";
    const size_t framesAtEnd = recorder->frames().size();
    deliver(1, fingers({0, 1}, 150.0f));
    ASSERT_TRUE(spinUntil([&] {
        const auto frames = recorder->frames();
        for (size_t i = framesAtEnd; i < frames.size(); ++i)
            if (frames[i].updated == std::set<int>{1, 2}) return true;
        return false;
    })) << "device 1's fingers stopped with device 2";

    for (const Frame& frame : recorder->frames()) {
        EXPECT_FALSE(frame.ended.count(1) || frame.ended.count(2)) << "device 1's fingers never end";
        if (frame.ended.count(3)) {
            EXPECT_EQ(frame.source, mode.sourceOfDevice2);
        }
    }
    EXPECT_TRUE(endedOnce());
    EXPECT_EQ(startedIn(), expected) << "no touch started again";
    EXPECT_TRUE(spinUntil([&] { return tableDevices() == std::vector<std::string>{"nextwindow:1001"}; }))
        << tableDevices().size();
}

INSTANTIATE_TEST_SUITE_P(Modes, SeveralDevicesChainTest,
                         ::testing::Values(ModeCase{"desktop", BVSettings::TouchScreens::desktop, 0, 0},
                                           ModeCase{"sources", BVSettings::TouchScreens::sources, 1, 2}),
                         [](const auto& info) { return std::string(info.param.word); });

} // namespace
