// The evdev source against input devices mocked by umockdev: discovery through
// libudev, opening through libevdev, delivery through poll() on the reader
// thread, and hot-plug through the udev monitor on the main loop. Run through
// umockdev-wrapper (the CTest entry "test_evdev_umockdev" does).

#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "tests/src/sources/evdev/EvemuRecording.h"
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"
#include "platform/Screen.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using testing_support::spinUntil;

namespace {

class EvdevUmockdev : public testing::Test {
protected:
    void SetUp() override {
        if (!MockInputBed::available()) GTEST_SKIP() << "needs the umockdev preload (umockdev-wrapper)";
        bed = std::make_unique<MockInputBed>();
    }
    void TearDown() override {
        if (source) source->invalidate();
        source.reset();
        bed.reset();
    }
    void start(const BVEvdevOptions& options = {}) {
        source = BVEvdevTouchInputSource::create(options, &error);
        ASSERT_NE(source, nullptr);
        source->setReportObserver([this] { ++reports; });
    }
    std::set<int32_t> labelsOf(const OVBlobArray& blobs) {
        std::set<int32_t> labels;
        for (const auto& blob : blobs) labels.insert(blob->label()->intLabel());
        return labels;
    }

    std::unique_ptr<MockInputBed> bed;
    BVEvdevTouchInputSourceRef source;
    OVError error;
    std::atomic<int> reports{0};
};

input_event ev(unsigned type, unsigned code, int value) { return input_event{{}, static_cast<__u16>(type), static_cast<__u16>(code), value}; }

// A touch screen found at start, its sender information, a touch already down
// when it was opened, then a recording read through the reader thread: each
// SYN_REPORT tells the observer, and a poll after the whole recording still
// sees both fingers once before they end.
TEST_F(EvdevUmockdev, TouchScreenIsFoundAndReadEndToEnd) {
    MockInputDevice screen = mockTouchScreen(4);
    screen.uniq = "SN-0042";
    screen.slotValues[ABS_MT_TRACKING_ID] = {-1, -1, -1, 77};
    screen.slotValues[ABS_MT_POSITION_X] = {0, 0, 0, 4095};
    bed->add(screen, false);
    start();
    ASSERT_EQ(source->deviceNode(), screen.node());
    auto info = source->currentSenderInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->at(kTISSenderName), "Mock Touch Screen");
    EXPECT_EQ(info->at(kTISSenderProductID), std::to_string(0x7224));
    EXPECT_EQ(info->at(kBVSenderVendorID), std::to_string(0x0eef));
    EXPECT_EQ(info->at(kTISSenderSerialNumber), "SN-0042");
    EXPECT_EQ(info->at(kBVSenderDeviceNode), screen.node());
    EXPECT_EQ(info->at(kBVSenderSlots), "10");
    EXPECT_NE(info->at(kBVSenderAxisRanges).find("4095"), std::string::npos);

    ASSERT_TRUE(source->isReceivingTouchData());
    OVBlobArray first = source->currentLabelizedTouches();
    ASSERT_EQ(first.size(), 1u) << "the touch already down in slot 3";
    EXPECT_FLOAT_EQ(first[0]->center()->x(), 1.0f) << "fractions of the device's area";
    ASSERT_NE(source->touchSurface(), nullptr);
    EXPECT_FALSE(source->touchSurface()->isPixelSpace);
    EXPECT_EQ(source->touchSurface()->identity, "0eef:7224:SN-0042");
    const int32_t downLabel = first[0]->label()->intLabel();

    std::vector<input_event> lift = {ev(EV_ABS, ABS_MT_SLOT, 3), ev(EV_ABS, ABS_MT_TRACKING_ID, -1), ev(EV_SYN, SYN_REPORT, 0)};
    auto recording = evemu::load("two-fingers.evemu");
    lift.insert(lift.end(), recording.begin(), recording.end());
    bed->write(screen, lift);
    ASSERT_TRUE(spinUntil([&] { return reports.load() >= 1 + 6; })) << reports.load();
    const int reportsBeforeTake = reports.load();
    const std::set<int32_t> seen = labelsOf(source->currentLabelizedTouches());
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen.count(downLabel)) << "labels are never reused";
    // Both had ended already: the source asks for the cycle that ends them.
    EXPECT_EQ(reports.load(), reportsBeforeTake + 1);
    EXPECT_TRUE(source->currentLabelizedTouches().empty());
    EXPECT_EQ(reports.load(), reportsBeforeTake + 1);
}

// A touchpad (udev rule applied by the source: no classification from udev)
// and a touch screen speaking protocol A are refused, each with its reason.
TEST_F(EvdevUmockdev, TouchpadAndProtocolADeviceAreRefusedWithReasons) {
    MockInputDevice touchpad = mockTouchScreen(2);
    touchpad.name = "Mock Touchpad";
    touchpad.properties = {INPUT_PROP_POINTER};
    touchpad.keys = {BTN_TOUCH, BTN_TOOL_FINGER, BTN_LEFT};
    touchpad.udevProperties.clear();
    MockInputDevice protocolA = mockTouchScreen(3);
    protocolA.name = "Mock Protocol A";
    protocolA.axes.erase(ABS_MT_SLOT);
    bed->add(touchpad, false);
    bed->add(protocolA, false);
    start();
    EXPECT_TRUE(source->deviceNode().empty());
    EXPECT_FALSE(source->isReceivingTouchData());
    EXPECT_TRUE(error.domain.empty()) << "not being a touch screen is no failure: " << error.localizedDescription();
    const auto refused = source->refusedDevices();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].first, touchpad.node());
    EXPECT_NE(refused[0].second.find("touchpad"), std::string::npos) << refused[0].second;
    EXPECT_EQ(refused[1].first, protocolA.node());
    EXPECT_NE(refused[1].second.find("protocol A"), std::string::npos) << refused[1].second;
}

// Hot-plug: a touch screen plugged in is taken; unplugging it ends its touch
// and announces "no device"; the next one is taken and labels go on counting.
TEST_F(EvdevUmockdev, PlugUnplugAndPlugAgain) {
    start();
    ASSERT_TRUE(source->deviceNode().empty());
    MockInputDevice first = mockTouchScreen(6);
    bed->add(first, true);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNode() == first.node() && source->currentSenderInfo(); }));
    bed->write(first, {ev(EV_ABS, ABS_MT_TRACKING_ID, 1), ev(EV_ABS, ABS_MT_POSITION_X, 100), ev(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(spinUntil([&] { return reports.load() >= 2; }));
    EXPECT_EQ(labelsOf(source->currentLabelizedTouches()), std::set<int32_t>{1});

    bed->remove(first);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNode().empty() && !source->currentSenderInfo(); }));
    EXPECT_TRUE(source->currentLabelizedTouches().empty()) << "the unplugged device's touches end";
    EXPECT_FALSE(source->isReceivingTouchData());

    MockInputDevice second = mockTouchScreen(7);
    second.name = "Second Screen";
    bed->add(second, true);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNode() == second.node(); }));
    EXPECT_EQ(source->currentSenderInfo()->at(kTISSenderName), "Second Screen");
    const int before = reports.load();
    bed->write(second, {ev(EV_ABS, ABS_MT_TRACKING_ID, 1), ev(EV_SYN, SYN_REPORT, 0)});
    ASSERT_TRUE(spinUntil([&] { return reports.load() > before; }));
    EXPECT_EQ(labelsOf(source->currentLabelizedTouches()), std::set<int32_t>{2});
}

// A touch screen the user may not read gives the error the shell shows as an
// alert (the node and the remedy), not a silent empty source; a readable one
// plugged in later is still taken.
TEST_F(EvdevUmockdev, AnUnreadableTouchScreenGivesTheErrorForTheAlert) {
    MockInputDevice locked = mockTouchScreen(5);
    locked.failIoctlsWith = EACCES;
    bed->add(locked, false);
    start();
    EXPECT_TRUE(source->deviceNode().empty());
    EXPECT_EQ(error.domain, kBVEvdevErrorDomain);
    EXPECT_EQ(error.code, EACCES);
    const std::string text = error.localizedDescription();
    EXPECT_NE(text.find(locked.node()), std::string::npos) << text;
    EXPECT_NE(text.find("70-brenvo-tuio.rules"), std::string::npos) << text;
    EXPECT_NE(text.find("input"), std::string::npos) << text;
    ASSERT_TRUE(source->lastError().has_value());

    MockInputDevice open = mockTouchScreen(8);
    bed->add(open, true);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNode() == open.node(); }));
    EXPECT_FALSE(source->lastError().has_value());
}

// Several touch screens: the first by node order, unless one is asked for by
// vendor:product or name.
TEST_F(EvdevUmockdev, ChoosesByNodeOrderOrByTheDeviceAskedFor) {
    MockInputDevice ten = mockTouchScreen(10);
    MockInputDevice two = mockTouchScreen(2);
    two.name = "Other Screen";
    two.id.product = 0x0001;
    bed->add(ten, false);
    bed->add(two, false);
    for (auto [wanted, node] : {std::pair<std::string, std::string>{"", two.node()}, {"0eef:7224", ten.node()},
                                {"Other Screen", two.node()}, {ten.node(), ten.node()}}) {
        start({wanted, {}});
        EXPECT_EQ(source->deviceNode(), node) << "asked for '" << wanted << "'";
        source->invalidate();
    }
}

} // namespace
