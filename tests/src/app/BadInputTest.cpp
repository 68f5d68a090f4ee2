// Bad input through the real code paths: stored settings of every kind of
// wrongness read at launch, a settings file that holds garbage or cannot be
// read at all, and entries typed into the Preferences window. Whatever the
// input, the answer is a clear message or the fallback: never a crash, a hang
// or a store that reads back differently from what was stored.

#include "tests/src/BridgeTestSupport.h"
#include "tests/src/PreferencesRig.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "src/app/AppDelegate.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/ui/BVPreferencesController.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"
#include "tests/support/MainLoopSpin.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <variant>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// One finger moving 10 pixels per poll.
class MovingFinger : public BVTouchInputSource {
public:
    bool isReceivingTouchData() override { return true; }
    OVBlobArray currentLabelizedTouches() override {
        OVBlobArray touches = moved();
        reportArrived();  // it keeps moving: a device with a report after every poll
        return touches;
    }
    OVBlobArray moved() {
        std::scoped_lock lock(_mutex);
        ++_polls;
        _x = _x > 1800 ? 100 : _x + 10;
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(_x, 400));
        blob->setLabel(OVBlobLabel::labelWithInteger(1));
        return {blob};
    }
    int polls() const {
        std::scoped_lock lock(_mutex);
        return _polls;
    }

private:
    mutable std::mutex _mutex;
    float _x = 100;
    int _polls = 0;
};

bool sameValue(const std::optional<platform::DefaultsValue>& a, const platform::DefaultsValue& b) {
    if (!a) return false;
    auto number = [](const platform::DefaultsValue& v) { return platform::UserDefaults::numberFromValue(v); };
    if (std::holds_alternative<double>(b) && std::isnan(std::get<double>(b))) {
        // The file keeps a NaN as the text "nan", which reads back as text
        // that spells no number: unusable either way, so the same to readers.
        auto n = number(*a);
        return !n || std::isnan(*n);
    }
    return platform::UserDefaults::stringFromValue(*a) == platform::UserDefaults::stringFromValue(b);
}

std::string describe(const platform::DefaultsValue& v) {
    std::string text = platform::UserDefaults::stringFromValue(v);
    return text.size() > 40 ? text.substr(0, 40) + "... (" + std::to_string(text.size()) + " characters)" : text;
}

// Launches a controller on `store` with a moving finger and checks what must
// hold for any stored settings; terminates it again.
void launchAndCheck(platform::UserDefaults& store) {
    auto presenter = std::make_shared<RecordingPresenter>();
    auto finger = std::make_shared<MovingFinger>();
    AppDelegate app(store, presenter);
    app.prepareAfterLayoutLoaded();
    app.addTouchSource({"scripted", [finger](platform::UserDefaults&) { return finger; }, [] {}});
    app.applicationDidFinishLaunching();

    for (const auto& alert : presenter->alerts()) {
        EXPECT_FALSE(alert.messageText.empty());
        EXPECT_FALSE(alert.informativeText.empty());
        EXPECT_EQ(alert.buttonTitles.size(), 1u);
    }
    EXPECT_LE(presenter->alerts().size(), 2u);
    // The loop runs at a usable rate and both outputs have a usable threshold.
    EXPECT_TRUE(spinUntil([&] { return finger->polls() >= 3; }));
    const double interval = app.updateInterval();
    EXPECT_TRUE(std::isfinite(interval) && interval > 0 && interval <= 10.0) << interval;
    BVPreferencesController* preferences = app.preferencesController();
    ASSERT_NE(preferences, nullptr);
    auto* oscGroup = preferences->group<BVOSCPreferencesGroup>();
    auto* flashGroup = preferences->group<BVFlashXMLPreferencesGroup>();
    ASSERT_TRUE(oscGroup && flashGroup);
    for (float threshold : {oscGroup->oscDistributor()->motionThreshold(), flashGroup->flashXMLDistributor()->motionThreshold()})
        EXPECT_TRUE(std::isfinite(threshold) && threshold >= 0) << threshold;
    // The Flash server either failed with its alert or listens on a real port.
    const auto flash = flashGroup->flashXMLDistributor();
    // (or, at port 0, is off without an alert).
    if (flash->server()) EXPECT_TRUE(flash->port() != 0 && canConnectTcp(flash->port())) << flash->port();
    else EXPECT_TRUE(!presenter->alerts().empty() || BVSettings::flashXMLServerPort(store) == 0);
    app.applicationShouldTerminate();
}

TEST(BadStoredSettingsTest, EveryKindOfBadValueAtLaunchGivesAMessageOrTheFallbackAndStaysStored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<platform::DefaultsValue> numbers = {std::string(""), std::int64_t{-5}, std::int64_t{0}, 1e300, nan,
                                                          std::string("abc"), std::int64_t{99999999999}};
    struct Case {
        std::string key;
        platform::DefaultsValue value;
    };
    std::vector<Case> cases;
    for (const std::string& key : {PrefKeyPixelsForMotion, PrefKeyFPS, PrefKeyFlashXMLServerPort, PrefKeyOSCTargetPort})
        for (const auto& value : numbers) cases.push_back({key, value});
    for (const std::string& host : {std::string(""), std::string(10000, 'a'), std::string("b\xC3\xBChne.local"),
                                   std::string("127.0.0.1:3333"), std::string("localhost:3333")})
        cases.push_back({PrefKeyOSCTargetHost, host});

    UdpReceiver target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + describe(c.value));
        TempDefaults defaults;
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, target.port());
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
        store.setInteger(PrefKeyFPS, 100);
        store.setObject(c.key, c.value);
        launchAndCheck(store);
        // Nothing rewrote the value, and the file reads back the same.
        EXPECT_TRUE(sameValue(store.objectForKey(c.key), c.value));
        platform::UserDefaults reread(defaults.path());
        EXPECT_TRUE(sameValue(reread.objectForKey(c.key), c.value));
        target.drain();
    }
}

TEST(BadStoredSettingsTest, AGarbageOrUnreadableSettingsFileRunsOnTheFallbacks) {
    QTemporaryDir dir;
    const std::string garbage = dir.filePath("garbage.conf").toStdString();
    {
        std::ofstream file(garbage, std::ios::binary);
        file << "\x00\xff[General\n=\n\x01\x02OSCTargetPort=@Variant(\\0\\0\\0\\x7f\n[[[\nFramesPerSecond\xff=" << std::string(5000, '\x7f');
    }
    // A directory where the file should be: nothing can be read or written.
    const std::string unreadable = dir.filePath("directory.conf").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(unreadable)));

    for (const std::string& path : {garbage, unreadable}) {
        SCOPED_TRACE(path);
        platform::UserDefaults store(path);
        BVPreferencesController::registerDefaults(store);
        launchAndCheck(store);
        // The store still works in the run; where the file can be written, a
        // value set now is read back from it.
        store.setInteger(PrefKeyOSCTargetPort, 4444);
        EXPECT_EQ(store.integerForKey(PrefKeyOSCTargetPort), 4444);
        if (path == garbage) {
            EXPECT_TRUE(store.synchronize());
            platform::UserDefaults reread(path);
            EXPECT_EQ(reread.integerForKey(PrefKeyOSCTargetPort), 4444);
        }
    }
}

// Entries typed into the Preferences window, beside the ones its own tests
// cover: absurdly long hosts, hosts with a port appended, and numbers that
// are not numbers.
class BadPreferencesEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& store = _defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, _target.port());
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
        ASSERT_TRUE(_rig.start(store, _presenter));
    }
    void TearDown() override { _rig.stop(); }
    bool frameReaches(UdpReceiver& receiver) {
        return spinUntil([&] {
            _rig.pumpFrame();
            return receiver.receive(nullptr, 0.02);
        });
    }

    TempDefaults _defaults;
    std::shared_ptr<RecordingPresenter> _presenter = std::make_shared<RecordingPresenter>();
    UdpReceiver _target;
    PreferencesRig _rig;
};

TEST_F(BadPreferencesEntryTest, OSCTargetEntriesAreRefusedWithASheetOrApplied) {
    const std::string port = std::to_string(_target.port());
    const std::pair<std::string, std::string> entries[] = {
        {std::string(10000, 'a'), port},  {"127.0.0.1:" + port, port}, {"localhost:" + port, port},
        {"127.0.0.1", "abc"},             {"127.0.0.1", "NaN"},         {"127.0.0.1", "99999999999999999999"},
        {"127.0.0.1", ""},                {"127.0.0.1", "-1"},          {"127.0.0.1", "1e3"},
    };
    auto& store = _defaults.store();
    for (const auto& [host, portText] : entries) {
        SCOPED_TRACE(host.substr(0, 30) + " / " + portText);
        const size_t sheetsBefore = _presenter->sheets().size();
        const std::string hostBefore = store.stringForKey(PrefKeyOSCTargetHost);
        const std::int64_t portBefore = store.integerForKey(PrefKeyOSCTargetPort);
        _rig.oscGroup()->oscHostField()->setText(QString::fromStdString(host));
        _rig.oscGroup()->oscPortField()->setText(QString::fromStdString(portText));
        _rig.oscGroup()->commitOSCTargetChange();
        ASSERT_TRUE(spinUntil([&] { return !_rig.oscGroup()->isChangingOSCTarget() && _rig.oscGroup()->oscCommitButton()->isEnabled(); }))
            << "the change never finished";
        const auto sheets = _presenter->sheets();
        if (sheets.size() > sheetsBefore) {
            EXPECT_FALSE(sheets.back().error.localizedDescription().empty());
            EXPECT_EQ(store.stringForKey(PrefKeyOSCTargetHost), hostBefore);
            EXPECT_EQ(store.integerForKey(PrefKeyOSCTargetPort), portBefore);
        } else {
            // Applied: what is stored is a usable target.
            EXPECT_EQ(store.stringForKey(PrefKeyOSCTargetHost), host);
            const std::int64_t stored = store.integerForKey(PrefKeyOSCTargetPort);
            EXPECT_TRUE(stored >= 1 && stored <= 65535) << stored;
        }
        // Put the good target back if an entry moved it; it gets frames again.
        if (store.integerForKey(PrefKeyOSCTargetPort) != _target.port()) {
            _rig.oscGroup()->oscHostField()->setText("127.0.0.1");
            _rig.oscGroup()->oscPortField()->setText(QString::fromStdString(port));
            _rig.oscGroup()->commitOSCTargetChange();
            ASSERT_TRUE(spinUntil([&] { return !_rig.oscGroup()->isChangingOSCTarget() && _rig.oscGroup()->oscCommitButton()->isEnabled(); }));
        }
        _target.drain();
        EXPECT_TRUE(frameReaches(_target));
    }
    platform::UserDefaults reread(_defaults.path());
    EXPECT_EQ(reread.integerForKey(PrefKeyOSCTargetPort), _target.port());
}

TEST_F(BadPreferencesEntryTest, FlashPortEntriesAreRefusedWithASheetOrApplied) {
    auto& store = _defaults.store();
    for (const char* entry : {"abc", "NaN", "", "99999999999999999999", "-99999", " 12abc", "1e3"}) {
        SCOPED_TRACE(entry);
        const size_t sheetsBefore = _presenter->sheets().size();
        const std::int64_t before = store.integerForKey(PrefKeyFlashXMLServerPort);
        _rig.flashGroup()->flashXMLServerPortField()->setText(entry);
        _rig.flashGroup()->changeFlashXMLServerPort();
        const std::int64_t after = store.integerForKey(PrefKeyFlashXMLServerPort);
        if (_presenter->sheets().size() > sheetsBefore) {
            EXPECT_FALSE(_presenter->sheets().back().error.localizedDescription().empty());
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(after >= 1 && after <= 65535) << after;
        }
        // Whatever happened, the stored port is the one being served.
        EXPECT_EQ(_rig.flash->port(), static_cast<std::uint16_t>(after));
        EXPECT_TRUE(canConnectTcp(static_cast<std::uint16_t>(after)));
    }
}

} // namespace
