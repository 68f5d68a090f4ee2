// Two bridges feeding one TUIO client: with different "TUIOSourceName"s the
// client keeps two sources, each with its own touch; with the same name (the
// default) it merges them into one source, whose alive lists then fight over
// one cursor. Real chains (AppDelegate), real UDP on 127.0.0.1, the bytes read
// by oscpack through a model of the reference client's per-source rules.

#include "tests/src/BridgeTestSupport.h"
#include "src/app/AppDelegate.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TcpClient.h"
#include "tests/support/TuioSourceClientModel.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/tuio/OVTUIOConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

namespace {

using namespace bridge_test;
using testing_support::spinUntil;
using testing_support::TuioSourceClientModel;

// One finger, label 1, wiggling around its own x so that every poll has news.
class Finger : public BVTouchInputSource {
public:
    explicit Finger(float x) : _x(x) {}
    bool isReceivingTouchData() override { return true; }
    OVBlobArray currentLabelizedTouches() override {
        std::scoped_lock lock(_mutex);
        _step = (_step + 1) % 20;
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(_x + static_cast<float>(_step) * 5, 400));
        blob->setLabel(OVBlobLabel::labelWithInteger(1));
        reportArrived();
        return {blob};
    }

private:
    std::mutex _mutex;
    float _x;
    int _step = 0;
};

struct Bridge {
    Bridge(const std::string& sourceName, std::uint16_t target, float fingerX) : app(defaults.store(), presenter) {
        // Members above `app` are made first: the store and the port are ready here.
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, target);
        store.setInteger(PrefKeyFlashXMLServerPort, flashPort);
        store.setInteger(PrefKeyWebSocketServerPort, 0);
        store.setString(PrefKeyTUIOSourceName, sourceName);
        app.addTouchSource({"finger", [fingerX](platform::UserDefaults&) { return std::make_shared<Finger>(fingerX); }, [] {}});
        app.prepareAfterLayoutLoaded();
        app.applicationDidFinishLaunching();
    }
    ~Bridge() { app.applicationShouldTerminate(); }
    TempDefaults defaults;
    std::uint16_t flashPort = freeTcpPort();
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    AppDelegate app;
};

// Feeds the model until both bridges have been heard `frames` times each (or
// the deadline passed).
void listen(UdpReceiver& receiver, TuioSourceClientModel& model, const std::function<bool()>& enough) {
    spinUntil([&] {
        std::vector<std::uint8_t> datagram;
        while (receiver.receive(&datagram, 0.01)) model.receive(datagram);
        return enough();
    });
}

TEST(TUIOSourceName, TwoBridgesWithDifferentNamesAreTwoSourcesAndNoTouchIsMerged) {
    UdpReceiver receiver;
    Bridge left("wall-left@127.0.0.1", receiver.port(), 100);
    Bridge right("wall-right@127.0.0.1", receiver.port(), 1000);
    TuioSourceClientModel model;
    listen(receiver, model, [&] {
        return model.sources["wall-left@127.0.0.1"].frames > 20 && model.sources["wall-right@127.0.0.1"].frames > 20;
    });
    ASSERT_EQ(model.sources.size(), 2u);
    for (const auto& [name, source] : model.sources) {
        SCOPED_TRACE(name);
        // One touch each, alive from its first frame on, never taken away by
        // the other bridge's alive list.
        EXPECT_EQ(source.cursors.size(), 1u);
        EXPECT_EQ(source.added, 1);
        EXPECT_EQ(source.removed, 0);
    }
    EXPECT_LT(model.sources["wall-left@127.0.0.1"].cursors.at(1).first, 0.2f);
    EXPECT_GT(model.sources["wall-right@127.0.0.1"].cursors.at(1).first, 0.5f);

    // The Flash XML text names the same source.
    testing_support::TcpClient flash;
    ASSERT_TRUE(flash.connectTo(left.flashPort));
    ASSERT_TRUE(spinUntil([&] {
        flash.poll();
        return !flash.texts().empty();
    }));
    EXPECT_NE(flash.texts().back().find("wall-left@127.0.0.1"), std::string::npos) << flash.texts().back();
}

// The fault the setting cures: both bridges under the application's own name
// are one source, so one cursor stands for both fingers (and the frames of one
// bridge are dropped as late whenever the other's numbers run ahead).
TEST(TUIOSourceName, TwoBridgesWithTheDefaultNameAreMergedIntoOneSource) {
    UdpReceiver receiver;
    Bridge left("", receiver.port(), 100);
    Bridge right("", receiver.port(), 1000);
    TuioSourceClientModel model;
    listen(receiver, model, [&] { return model.sources[OVTUIOConstantsSourceName()].frames > 40; });
    ASSERT_EQ(model.sources.size(), 1u);
    EXPECT_EQ(model.sources.begin()->first, OVTUIOConstantsSourceName());
    EXPECT_EQ(model.cursorCount(), 1u);
}

TEST(TUIOSourceName, OnlyTextEveryOutputCanCarryIsUsed) {
    struct Case {
        std::string stored;
        std::string used;
    };
    const Case cases[] = {
        {"wall-left@10.0.0.5", "wall-left@10.0.0.5"},
        {"Table 2", "Table 2"},
        {"", ""},
        {"a<b", ""},
        {"quote\"d", ""},
        {"tab\there", ""},
        {"caf\xc3\xa9", ""},
        {std::string(101, 'x'), ""},
        {std::string(100, 'x'), std::string(100, 'x')},
    };
    for (const Case& c : cases) {
        TempDefaults defaults;
        defaults.store().setString(PrefKeyTUIOSourceName, c.stored);
        EXPECT_EQ(BVSettings::tuioSourceName(defaults.store()), c.used) << c.stored;
    }
    TempDefaults defaults;
    defaults.store().setInteger(PrefKeyTUIOSourceName, 7);
    EXPECT_EQ(BVSettings::tuioSourceName(defaults.store()), "");
}

} // namespace
