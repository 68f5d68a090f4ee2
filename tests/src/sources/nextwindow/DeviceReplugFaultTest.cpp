// The touch device unplugged with two fingers down and then plugged in again,
// through the real chain up to the distribution center: stand-in library ->
// NextWindow source -> the controller's polling loop -> touch-label labelizer
// -> center -> a distributor that records every frame.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/chain/BVBlobLabelizer.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "tests/src/BridgeTestSupport.h"
#include "tests/src/sources/nextwindow/LabelFrameRecorder.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <vector>

using testing_support::spinUntil;

namespace {

using Frame = bridge_test::LabelFrame;
using RecordingDistributor = bridge_test::LabelFrameRecorder;

class RecordingSenderDelegate : public BVTouchInputSourceSenderInfoDidChangeDelegate {
public:
    void touchInputSourceSenderInfoDidChange(BVTouchInputSource*, const BVSenderInfoRef& info) override {
        std::scoped_lock guard(mutex);
        serials.push_back(info ? info->at(kTISSenderSerialNumber) : "none");
    }
    std::vector<std::string> announced() const {
        std::scoped_lock guard(mutex);
        return serials;
    }
    mutable std::mutex mutex;
    std::vector<std::string> serials;
};

NWSimReport fingers(std::initializer_list<uint32_t> touchSlots, float x) {
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    for (uint32_t slot : touchSlots)
        report.touches[report.touchCount++] = NWSimTouch{slot, x + 100.0f * static_cast<float>(slot), 300.0f, TE_TOUCHING};
    return report;
}

class DeviceReplugFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        const NWDeviceInfo first{1001, 3, 2, 1, 1, 0x1926};
        ASSERT_EQ(NWSimAddDevice(1, &first, 0), 1);
        source = BVNextwindowTouchInputSource::create();
        source->setDelegate(&senders);
        center->addDistributor(recorder);
        defaults.store().setDouble("FramesPerSecond", 200.0);
        app = std::make_unique<AppDelegate>(defaults.store());
        app->setInputSource(source);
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
    // Waits until a frame satisfying `match` has been recorded; answers its index.
    template <class Match>
    size_t waitForFrame(Match match, size_t from = 0) {
        size_t found = SIZE_MAX;
        spinUntil([&] {
            auto frames = recorder->frames();
            for (size_t i = from; i < frames.size(); ++i)
                if (match(frames[i])) return found = i, true;
            return false;
        });
        return found;
    }
    size_t countEnding(int label) const {
        size_t count = 0;
        for (const auto& frame : recorder->frames()) count += frame.ended.count(label);
        return count;
    }

    bridge_test::TempDefaults defaults;
    RecordingSenderDelegate senders;
    OVTrackingDataDistributionCenterRef center = std::make_shared<OVTrackingDataDistributionCenter>();
    std::shared_ptr<RecordingDistributor> recorder = std::make_shared<RecordingDistributor>();
    BVNextwindowTouchInputSourceRef source;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(DeviceReplugFaultTest, UnplugEndsTheTouchesOnceAndTheNewDeviceStartsAfresh) {
    deliver(1, fingers({0, 1}, 100.0f));
    ASSERT_NE(waitForFrame([](const Frame& f) { return f.started == std::set<int>{1, 2}; }), SIZE_MAX);

    ASSERT_EQ(NWSimRemoveDevice(1), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    // Both fingers end in one frame: the receivers must not keep them alive.
    const size_t endFrame = waitForFrame([](const Frame& f) { return f.ended == std::set<int>{1, 2}; });
    ASSERT_NE(endFrame, SIZE_MAX) << "the touches of the unplugged device never ended";
    const size_t framesAtEnd = recorder->frames().size();

    // Another device is plugged in and touched: it is announced, and its
    // touches are new touches, not continuations of the ended ones: the
    // run's next label.
    const NWDeviceInfo second{2002, 3, 2, 1, 1, 0x1926};
    ASSERT_EQ(NWSimAddDevice(2, &second, 1), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    deliver(2, fingers({0}, 700.0f));
    const size_t resumed = waitForFrame([](const Frame& f) { return f.started == std::set<int>{3}; }, framesAtEnd);
    ASSERT_NE(resumed, SIZE_MAX) << "touches did not resume with the new device";
    EXPECT_TRUE(spinUntil([&] {
        auto serials = senders.announced();
        return !serials.empty() && serials.back() == "2002";
    }));
    deliver(2, fingers({0}, 720.0f));
    EXPECT_NE(waitForFrame([](const Frame& f) { return f.updated == std::set<int>{3}; }, resumed + 1), SIZE_MAX);

    // Nothing between the end and the resumption, and each touch ended once.
    auto frames = recorder->frames();
    EXPECT_EQ(resumed, framesAtEnd) << "frames were sent while no device was connected";
    EXPECT_EQ(countEnding(1), 1u);
    EXPECT_EQ(countEnding(2), 1u);
}

} // namespace
