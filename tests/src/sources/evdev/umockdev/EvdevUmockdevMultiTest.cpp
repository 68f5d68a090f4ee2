// The evdev source reading every touch screen at once ("MultipleTouchScreens"
// desktop or sources) against devices mocked by umockdev: one entry per device
// with its own number, surface and identity, labels unique across devices, a
// device unplugged while touched ending only its own touches, a device plugged
// in taking the free number, exclusive use per device, the recorder hearing of
// every device, and --list-devices naming the monitor of each. Run through
// umockdev-wrapper (the CTest entry "test_evdev_umockdev").

#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchRecorder.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "tests/src/sources/evdev/umockdev/MockInputBed.h"
#include "tests/support/MainLoopSpin.h"

#include "platform/Log.h"
#include "platform/Screen.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

using testing_support::spinUntil;

namespace {

input_event ev(unsigned type, unsigned code, int value) { return input_event{{}, static_cast<__u16>(type), static_cast<__u16>(code), value}; }

// Fingers down in slots 0.. at the x values given (y mid-axis), one report.
std::vector<input_event> fingersAt(std::initializer_list<int> xs, int firstTrackingID) {
    std::vector<input_event> events;
    int slot = 0;
    for (int x : xs) {
        events.push_back(ev(EV_ABS, ABS_MT_SLOT, slot++));
        events.push_back(ev(EV_ABS, ABS_MT_TRACKING_ID, firstTrackingID++));
        events.push_back(ev(EV_ABS, ABS_MT_POSITION_X, x));
        events.push_back(ev(EV_ABS, ABS_MT_POSITION_Y, 2048));
    }
    events.push_back(ev(EV_SYN, SYN_REPORT, 0));
    return events;
}

// Hears every change of the sender information (reader or main thread).
struct InfoDelegate : BVTouchInputSourceSenderInfoDidChangeDelegate {
    void touchInputSourceSenderInfoDidChange(BVTouchInputSource*, const BVSenderInfoRef& info) override {
        std::scoped_lock guard(mutex);
        ++calls;
        last = info;
    }
    int callCount() {
        std::scoped_lock guard(mutex);
        return calls;
    }
    BVSenderInfoRef lastInfo() {
        std::scoped_lock guard(mutex);
        return last;
    }
    std::mutex mutex;
    int calls = 0;
    BVSenderInfoRef last;
};

class EvdevUmockdevMulti : public testing::Test {
protected:
    void SetUp() override {
        if (!MockInputBed::available()) GTEST_SKIP() << "needs the umockdev preload (umockdev-wrapper)";
        bed = std::make_unique<MockInputBed>();
        left.uniq = "LEFT";
        right.uniq = "RIGHT";
        right.name = "Right Screen";
        right.id.product = 0x0002;
        right.udevProperties["WL_OUTPUT"] = "HDMI-1";
    }
    void TearDown() override {
        if (source) {
            source->setDelegate<InfoDelegate>(nullptr);
            source->invalidate();
        }
        source.reset();
        bed.reset();
        platform::clearScreensOverride();
    }
    void start(BVEvdevOptions options) {
        source = BVEvdevTouchInputSource::create(options);
        ASSERT_NE(source, nullptr);
        source->setDelegate(&delegate);
        source->setReportObserver([this] { ++reports; });
    }
    // Writes `events` to `device` and waits for the source to report them.
    void touch(const MockInputDevice& device, const std::vector<input_event>& events) {
        const int before = reports.load();
        bed->write(device, events);
        ASSERT_TRUE(spinUntil([&] { return reports.load() > before; }));
    }
    BVDeviceTouchesList read() {
        EXPECT_TRUE(source->isReceivingTouchData());
        source->readDeviceTouches(list);
        return list;
    }
    static std::vector<unsigned> numbersOf(const BVDeviceTouchesList& devices) {
        std::vector<unsigned> numbers;
        for (const auto& entry : devices) numbers.push_back(entry.device);
        return numbers;
    }
    static std::set<int32_t> labelsOf(const OVBlobArray& blobs) {
        std::set<int32_t> labels;
        for (const auto& blob : blobs) labels.insert(blob->label()->intLabel());
        return labels;
    }

    std::unique_ptr<MockInputBed> bed;
    MockInputDevice left = mockTouchScreen(4);
    MockInputDevice right = mockTouchScreen(9);
    BVEvdevTouchInputSourceRef source;
    InfoDelegate delegate;
    std::atomic<int> reports{0};
    BVDeviceTouchesList list;  // kept from read to read, as the polling loop keeps it
};

// Two touch screens at once, both touched: two entries in number order, each
// with its own surface (identity, udev's WL_OUTPUT) and touches, labels unique
// across both. Unplugging one while both are touched ends its touches in one
// frame (an entry without them, then none); the other's go on with the same
// labels; the delegate hears of it. A third screen plugged in takes number 1,
// the free one, and its touches new labels.
TEST_F(EvdevUmockdevMulti, EveryTouchScreenHasItsOwnEntryAndLeavesAndJoinsAlone) {
    bed->add(left, false);
    bed->add(right, false);
    platform::ScopedLogCapture log;
    start({"0eef:7224", {}, true});
    EXPECT_TRUE(log.contains("TouchDevice \"0eef:7224\" is not asked")) << "the ignored choice is said once";
    ASSERT_EQ(source->deviceNodes(), (std::vector<std::string>{left.node(), right.node()}));

    const auto infos = source->currentDevicesInfo();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0]->at(kBVSenderDeviceNumber), "1");
    EXPECT_EQ(infos[0]->at(kBVSenderIdentity), "0eef:7224:LEFT");
    EXPECT_EQ(infos[0]->at(kBVSenderDeviceNode), left.node());
    EXPECT_EQ(infos[1]->at(kBVSenderDeviceNumber), "2");
    EXPECT_EQ(infos[1]->at(kBVSenderIdentity), "0eef:0002:RIGHT");
    EXPECT_EQ(infos[1]->at(kTISSenderName), "Right Screen");

    touch(left, fingersAt({0}, 10));
    touch(right, fingersAt({4095, 2048}, 10));  // the same tracking ids: the labels still differ
    BVDeviceTouchesList both = read();
    ASSERT_EQ(numbersOf(both), (std::vector<unsigned>{1, 2}));
    ASSERT_NE(both[0].surface, nullptr);
    ASSERT_NE(both[1].surface, nullptr);
    EXPECT_EQ(both[0].surface->identity, "0eef:7224:LEFT");
    EXPECT_EQ(both[0].surface->systemOutputName, "");
    EXPECT_EQ(both[1].surface->identity, "0eef:0002:RIGHT");
    EXPECT_EQ(both[1].surface->systemOutputName, "HDMI-1");
    ASSERT_EQ(both[0].touches.size(), 1u);
    ASSERT_EQ(both[1].touches.size(), 2u);
    EXPECT_FLOAT_EQ(both[0].touches[0]->center()->x(), 0.0f) << "fractions of its own device";
    EXPECT_FLOAT_EQ(both[1].touches[0]->center()->x(), 1.0f);
    const std::set<int32_t> leftLabels = labelsOf(both[0].touches);
    const std::set<int32_t> rightLabels = labelsOf(both[1].touches);
    std::set<int32_t> all = leftLabels;
    all.insert(rightLabels.begin(), rightLabels.end());
    EXPECT_EQ(all.size(), 3u) << "labels are unique across devices";

    const int callsBefore = delegate.callCount();
    bed->remove(left);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNodes() == std::vector<std::string>{right.node()}; }));
    ASSERT_TRUE(spinUntil([&] { return delegate.callCount() > callsBefore; })) << "the delegate hears of the leave";
    ASSERT_NE(delegate.lastInfo(), nullptr);
    EXPECT_EQ(delegate.lastInfo()->at(kBVSenderDeviceNode), right.node()) << "the device left in use";
    ASSERT_EQ(source->currentDevicesInfo().size(), 1u);
    EXPECT_EQ(source->currentDevicesInfo()[0]->at(kBVSenderDeviceNumber), "2") << "a device keeps its number";

    BVDeviceTouchesList leaving = read();
    ASSERT_EQ(numbersOf(leaving), (std::vector<unsigned>{1, 2}));
    EXPECT_TRUE(leaving[0].touches.empty()) << "the unplugged device's touches end in one frame";
    EXPECT_EQ(labelsOf(leaving[1].touches), rightLabels) << "the other device's touches go on";
    BVDeviceTouchesList after = read();
    ASSERT_EQ(numbersOf(after), (std::vector<unsigned>{2})) << "then the entry is gone";
    EXPECT_EQ(labelsOf(after[0].touches), rightLabels);

    MockInputDevice third = mockTouchScreen(12);
    third.uniq = "THIRD";
    bed->add(third, true);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNodes().size() == 2; }));
    EXPECT_EQ(source->deviceNodes(), (std::vector<std::string>{third.node(), right.node()})) << "number 1 was free";
    touch(third, fingersAt({1024}, 10));
    BVDeviceTouchesList joined = read();
    ASSERT_EQ(numbersOf(joined), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(joined[0].surface->identity, "0eef:7224:THIRD");
    ASSERT_EQ(joined[0].touches.size(), 1u);
    EXPECT_FALSE(all.count(joined[0].touches[0]->label()->intLabel())) << "labels are never reused";
    EXPECT_EQ(labelsOf(joined[1].touches), rightLabels);
}

// A tap that began and ended on a device between two reads, and the device
// unplugged before the read: the tap is handed out once, in the device's
// entry, then the entry is given without it, then it is gone.
TEST_F(EvdevUmockdevMulti, ATapOnADeviceUnpluggedBeforeTheReadIsSeenOnce) {
    bed->add(left, false);
    bed->add(right, false);
    start({"", {}, true});
    ASSERT_EQ(source->deviceNodes().size(), 2u);
    touch(left, fingersAt({2048}, 5));
    touch(left, {ev(EV_ABS, ABS_MT_SLOT, 0), ev(EV_ABS, ABS_MT_TRACKING_ID, -1), ev(EV_SYN, SYN_REPORT, 0)});
    bed->remove(left);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNodes() == std::vector<std::string>{right.node()}; }));
    const std::vector<std::size_t> expected[] = {{1, 0}, {0, 0}, {0}};
    for (const auto& counts : expected) {
        BVDeviceTouchesList devices = read();
        ASSERT_EQ(devices.size(), counts.size());
        for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(devices[i].touches.size(), counts[i]) << i;
    }
}

// `first`: two touch screens there, one entry (device 1), the chosen one's; unplugged, the other is taken and is device 1 in turn.
TEST_F(EvdevUmockdevMulti, FirstReadsTheChosenDeviceAloneAsDeviceOne) {
    bed->add(left, false);
    bed->add(right, false);
    start({});
    ASSERT_EQ(source->deviceNodes(), std::vector<std::string>{left.node()});
    ASSERT_EQ(source->currentDevicesInfo().size(), 1u);
    touch(left, fingersAt({0}, 1));
    BVDeviceTouchesList one = read();
    ASSERT_EQ(numbersOf(one), std::vector<unsigned>{1});
    EXPECT_EQ(one[0].touches.size(), 1u);
    EXPECT_EQ(one[0].surface->identity, "0eef:7224:LEFT");

    bed->remove(left);
    ASSERT_TRUE(spinUntil([&] { return source->deviceNodes() == std::vector<std::string>{right.node()}; }));
    touch(right, fingersAt({4095}, 20));
    ASSERT_TRUE(spinUntil([&] {
        source->readDeviceTouches(list);
        return list.size() == 1 && list[0].surface && list[0].surface->identity == "0eef:0002:RIGHT";
    }));
    EXPECT_EQ(list[0].device, 1u);
    EXPECT_EQ(list[0].touches.size(), 1u);
    EXPECT_EQ(source->currentDevicesInfo()[0]->at(kBVSenderDeviceNumber), "1");
}

// "GrabTouchScreen" per device (by its identity): only the device asked for is
// the bridge's alone; when the wish moves to the other device, applyGrabSetting
// gives the first back and takes the second, and the table hears of it.
TEST_F(EvdevUmockdevMulti, ExclusiveUseIsPerDevice) {
    bed->add(left, false);
    bed->add(right, false);
    std::mutex wishLock;
    std::string grabbed = "0eef:7224:LEFT";
    start({"", [&](const std::string& identity) {
               std::scoped_lock guard(wishLock);
               return identity == grabbed;
           }, true});
    ASSERT_EQ(source->deviceNodes().size(), 2u);
    EXPECT_TRUE(bed->isGrabbed(left.node()));
    EXPECT_FALSE(bed->isGrabbed(right.node()));
    EXPECT_FALSE(source->isGrabbed()) << "not every device in use is grabbed";
    auto infos = source->currentDevicesInfo();
    EXPECT_EQ(infos[0]->count(kBVSenderExclusive), 1u);
    EXPECT_EQ(infos[1]->count(kBVSenderExclusive), 0u);

    {
        std::scoped_lock guard(wishLock);
        grabbed = "0eef:0002:RIGHT";
    }
    source->applyGrabSetting();
    EXPECT_FALSE(bed->isGrabbed(left.node()));
    EXPECT_TRUE(bed->isGrabbed(right.node()));
    infos = source->currentDevicesInfo();
    EXPECT_EQ(infos[0]->count(kBVSenderExclusive), 0u);
    EXPECT_EQ(infos[1]->count(kBVSenderExclusive), 1u);
}

// The recorder hears of every device in use: one device line each, and the
// touches of each under its own device.
TEST_F(EvdevUmockdevMulti, TheRecorderRecordsEveryDevice) {
    bed->add(left, false);
    bed->add(right, false);
    start({"", {}, true});
    QTemporaryDir dir;
    std::string why;
    const std::string path = dir.path().toStdString() + "/session.nwsim";
    auto recorder = BVTouchRecorder::create(path, 1920, 1080, &why);
    ASSERT_NE(recorder, nullptr) << why;
    ASSERT_TRUE(source->setRecorder(recorder));
    touch(left, fingersAt({0}, 1));
    touch(right, fingersAt({4095}, 1));
    source->setRecorder(nullptr);
    ASSERT_TRUE(recorder->stop(&why)) << why;
    std::ifstream file(path);
    std::string line;
    std::vector<std::string> devices;
    std::set<std::string> downs;  // "device slot" of each down line
    while (std::getline(file, line)) {
        if (line.rfind("device ", 0) == 0) devices.push_back(line);
        std::istringstream words(line);
        std::string at, time, command, device, slot;
        if (words >> at >> time >> command >> device >> slot && command == "down") downs.insert(device + " " + slot);
    }
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_NE(devices[0].find("product=29220"), std::string::npos) << devices[0];
    EXPECT_NE(devices[1].find("product=2 "), std::string::npos) << devices[1];
    EXPECT_EQ(downs, (std::set<std::string>{"1 0", "2 0"})) << "each device's touch under its own device";
}

// --list-devices names the monitor each device's touches land on: its own
// "OutputScreen", else the common one, else udev's WL_OUTPUT, else the main
// screen (a monitor named that is not there is said); without a display there
// is no monitor. With every touch screen in use, every line is marked.
TEST_F(EvdevUmockdevMulti, TheDeviceListNamesEachDevicesMonitor) {
    MockInputDevice plain = mockTouchScreen(6);
    plain.uniq = "PLAIN";
    MockInputDevice lost = mockTouchScreen(7);
    lost.uniq = "LOST";
    for (const MockInputDevice* device : {&left, &plain, &lost, &right}) bed->add(*device, false);
    const platform::ScreenList monitors{{"DP-1", platform::Rect{0, 0, 1920, 1080}, true},
                                        {"HDMI-1", platform::Rect{1920, 0, 1280, 1024}, false},
                                        {"HDMI-2", platform::Rect{3200, 0, 1280, 1024}, false}};
    QTemporaryDir dir;
    platform::UserDefaults store((dir.path() + "/BrenvoTUIO.conf").toStdString());
    store.registerDefaultsFromResource("UserDefaults", "plist");
    store.setString(BVTouchScreenSettings::keyFor("0eef:7224:LEFT", PrefKeyOutputScreen), "HDMI-1");
    store.setString(BVTouchScreenSettings::keyFor("0eef:7224:LOST", PrefKeyOutputScreen), "VGA-9");

    struct Case {
        const char* name;
        bool display;
        const char* common;  // "OutputScreen"
        const char* mode;    // "MultipleTouchScreens"
        // What the lines of left, plain, lost and right say of the monitor.
        std::vector<std::string> monitors;
        std::size_t marked;  // lines marked as used
    };
    const Case cases[] = {
        {"own, udev, main", true, "", "first",
         {"on monitor HDMI-1", "on monitor DP-1", "on monitor DP-1 (VGA-9 is not there)", "on monitor HDMI-1"}, 1},
        {"common before udev", true, "HDMI-2", "desktop",
         {"on monitor HDMI-1", "on monitor HDMI-2", "on monitor DP-1 (VGA-9 is not there)", "on monitor HDMI-2"}, 4},
        {"no display", false, "HDMI-2", "sources",
         std::vector<std::string>(4, "on no monitor (no display"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setString(PrefKeyOutputScreen, c.common);
        store.setString(PrefKeyMultipleTouchScreens, c.mode);
        platform::setScreensOverride(c.display ? monitors : platform::ScreenList{});
        const std::string text = BVEvdevTouchInputSource::listDevices(store);
        std::istringstream lines(text);
        std::string line;
        std::size_t index = 0, marked = 0;
        const MockInputDevice* order[] = {&left, &plain, &lost, &right};
        while (std::getline(lines, line)) {
            ASSERT_LT(index, 4u) << text;
            EXPECT_EQ(line.rfind(order[index]->node() + " ", 0), 0u) << line;
            EXPECT_NE(line.find("  " + c.monitors[index]), std::string::npos) << line;
            marked += line.find("<- would be used") != std::string::npos;
            ++index;
        }
        EXPECT_EQ(index, 4u) << text;
        EXPECT_EQ(marked, c.marked) << text;
    }
}

} // namespace
