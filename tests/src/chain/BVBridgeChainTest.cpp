// The shell iterates its outputs and touch sources: a further output given
// only as a registration is launched into the center, sends frames to its own
// receiver, shows its state in the main window and adds its group to the
// Preferences window; touch sources are tried in registration order.

#include "tests/src/BridgeTestSupport.h"
#include "src/app/AppDelegate.h"
#include "src/ui/BVMainWindow.h"
#include "src/ui/BVOutputStatePanel.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/ui/BVPreferencesController.h"
#include "src/app/BVSettings.h"
#include "tests/support/MainLoopSpin.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace bridge_test;
using testing_support::spinUntil;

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
        _x = _x > 1800 ? 100 : _x + 10;
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(_x, 400));
        blob->setLabel(OVBlobLabel::labelWithInteger(1));
        return {blob};
    }

private:
    std::mutex _mutex;
    float _x = 100;
};

// A third output: TUIO over OSC to its own receiver, with a group of its own.
class ProbeOutput : public BVOutput {
public:
    explicit ProbeOutput(std::uint16_t port) : _distributor(OVTUIOOSCTrackingDataDistributor::create()) {
        std::scoped_lock guard(_distributor->lock());
        _distributor->startDistributorWithObject(std::any{}, nullptr);
        _distributor->addTUIOClientAtHost(std::string("127.0.0.1"), port, nullptr);
    }
    BVOutputDistributorRef distributor() const override { return _distributor; }

private:
    OVTUIOOSCTrackingDataDistributorRef _distributor;
};

class ProbeGroup : public BVPreferencesGroup {
public:
    ProbeGroup(BVOutput* output, int* shown) : _output(output), _shown(shown) {
        _box->setObjectName(QStringLiteral("probeGroup"));
        auto* layout = new QVBoxLayout(_box);
        layout->addWidget(_label);
    }
    QWidget* widget() override { return _box; }
    void windowWillShow() override { ++*_shown; }
    std::vector<QLabel*> columnLabels() override { return {_label}; }
    BVOutput* output() const { return _output; }
    QLabel* label() const { return _label; }

private:
    BVOutput* _output;
    int* _shown;
    QGroupBox* _box = new QGroupBox;  // owned by the Preferences window once placed
    QLabel* _label = new QLabel(QStringLiteral("Probe"));
};

class BVBridgeChainTest : public ::testing::Test {
protected:
    BVBridgeChainTest() {
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, oscTarget.port());
        store.setInteger(PrefKeyFlashXMLServerPort, flashPort);
        store.setInteger(PrefKeyWebSocketServerPort, wsPort);
    }
    BVOutputRegistration probeRegistration() {
        return BVOutputRegistration{
            "probe",
            [this](const BVOutputLaunchContext&) { return std::make_unique<ProbeOutput>(probeTarget.port()); },
            [this](const BVPreferencesGroupContext& context) {
                auto group = std::make_unique<ProbeGroup>(context.output, &groupShown);
                probeGroup = group.get();
                return group;
            },
        };
    }
    static bool receivesTUIO(UdpReceiver& receiver) {
        std::vector<std::uint8_t> datagram;
        return spinUntil([&] { return receiver.receive(&datagram, 0.02) && !datagram.empty(); });
    }

    TempDefaults defaults;
    UdpReceiver oscTarget;
    UdpReceiver probeTarget;
    std::uint16_t flashPort = freeTcpPort();
    std::uint16_t wsPort = freeTcpPort();
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    ProbeGroup* probeGroup = nullptr;
    int groupShown = 0;
};

TEST_F(BVBridgeChainTest, AThirdOutputGivenOnlyAsARegistrationJoinsLaunchStatesAndPreferences) {
    std::vector<BVOutputRegistration> outputs = BVBuiltInOutputs();
    outputs.push_back(probeRegistration());
    BVMainWindow window(defaults.store(), nullptr, outputs);
    AppDelegate app(defaults.store(), presenter);
    app.setOutputs(outputs);
    app.addTouchSource({"finger", [](platform::UserDefaults&) { return std::make_shared<MovingFinger>(); }, [] {}});
    app.prepareAfterLayoutLoaded();
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(presenter->alerts().empty());

    // Every output, the probe included, gets the frames.
    EXPECT_TRUE(receivesTUIO(oscTarget));
    EXPECT_TRUE(receivesTUIO(probeTarget));
    EXPECT_TRUE(canConnectTcp(flashPort));
    ASSERT_NE(app.chain().output("probe"), nullptr);
    EXPECT_EQ(app.chain().outputs().size(), BVBuiltInOutputs().size() + 1);

    // The window shows every output's state, the probe's under its name.
    window.attachChain(app.chain());
    const std::vector<std::string> lines = window.outputStatePanel()->lines();
    ASSERT_EQ(lines.size(), BVBuiltInOutputs().size() + 1);
    EXPECT_EQ(lines[0].rfind("TUIO over OSC (UDP): 127.0.0.1 port " + std::to_string(oscTarget.port()), 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("Flash XML (TCP): port " + std::to_string(flashPort), 0), 0u) << lines[1];
    EXPECT_EQ(lines.back().rfind("probe: ", 0), 0u) << lines.back();
    EXPECT_EQ(lines.back().find("not running"), std::string::npos) << lines.back();
    window.detachChain();

    // The group sits after the output groups, above the tracking settings, is
    // handed its output, shares the label column and is told of every showing.
    BVPreferencesController* preferences = app.preferencesController();
    preferences->showWindow();
    ASSERT_NE(probeGroup, nullptr);
    EXPECT_EQ(probeGroup->output(), app.chain().output("probe"));
    auto* layout = qobject_cast<QVBoxLayout*>(preferences->window()->layout());
    ASSERT_NE(layout, nullptr);
    const int probeIndex = layout->indexOf(probeGroup->widget());
    // After the built-in groups: the Flash XML group and the WebSocket output's.
    EXPECT_EQ(probeIndex, layout->indexOf(preferences->window()->findChild<QWidget*>(QStringLiteral("webSocketGroup"))) + 1);
    EXPECT_EQ(probeIndex, layout->indexOf(preferences->window()->findChild<QWidget*>(QStringLiteral("flashGroup"))) + 2);
    // Then the touch screen's group, then "Tracking".
    EXPECT_EQ(probeIndex + 1, layout->indexOf(preferences->window()->findChild<QWidget*>(QStringLiteral("touchScreenGroup"))));
    EXPECT_EQ(probeIndex + 2, layout->indexOf(preferences->window()->findChild<QWidget*>(QStringLiteral("trackingGroup"))));
    EXPECT_EQ(probeGroup->label()->minimumWidth(),
              preferences->window()->findChild<QLabel*>(QStringLiteral("oscHostLabel"))->minimumWidth());
    preferences->showWindow();
    EXPECT_EQ(groupShown, 2);
    app.applicationShouldTerminate();
}

TEST_F(BVBridgeChainTest, TheFirstSourceThatCanBeMadeIsUsedAndEverySourceIsCleanedUp) {
    std::vector<std::string> events;
    auto finger = std::make_shared<MovingFinger>();
    AppDelegate app(defaults.store(), presenter);
    app.addTouchSource({"absent", [&](platform::UserDefaults&) { events.push_back("make absent"); return BVTouchInputSourceRef(); },
                        [&] { events.push_back("clean absent"); }});
    app.addTouchSource({"finger", [&](platform::UserDefaults&) { events.push_back("make finger"); return finger; },
                        [&] { events.push_back("clean finger"); }});
    app.addTouchSource({"unused", [&](platform::UserDefaults&) { events.push_back("make unused"); return finger; }, nullptr});
    app.prepareAfterLayoutLoaded();
    app.applicationDidFinishLaunching();
    EXPECT_EQ(app.inputSource(), finger);
    EXPECT_TRUE(receivesTUIO(oscTarget));
    app.applicationShouldTerminate();
    EXPECT_EQ(app.inputSource(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"make absent", "make finger", "clean absent", "clean finger"}));
}

// A store with nothing registered (a test's or a bench's): every output still
// filters motion at the bridge's fallback, not at the framework's own default.
TEST(BVBridgeChainOutputs, EveryOutputStartsOnTheFallbackThresholdWithNothingStored) {
    TempDefaults bare(false);
    bare.store().setInteger(PrefKeyWebSocketServerPort, 0);
    BVBridgeChain chain(bare.store());
    chain.buildCenter();
    chain.launchOutputs(BVOutputLaunchContext{bare.store(), nullptr, std::string("127.0.0.1")});
    ASSERT_EQ(chain.outputs().size(), BVBuiltInOutputs().size());
    for (const auto& output : chain.outputs())
        EXPECT_FLOAT_EQ(output->distributor()->motionThreshold(), BVSettings::kBuiltInPixelsForMotion);
}

} // namespace
