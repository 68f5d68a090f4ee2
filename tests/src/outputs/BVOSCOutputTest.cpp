// The OSC output at launch with several targets and a name server that takes
// its time: launch does not wait for it, each target is on its own, and
// quitting while a lookup runs neither waits nor alerts afterwards.

#include "tests/src/BridgeTestSupport.h"
#include "tests/src/ResolverGate.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

struct Launch {
    TempDefaults defaults;
    std::vector<std::pair<std::string, std::string>> alerts;
    std::unique_ptr<BVOSCOutput> output;

    void start(const std::string& targets) {
        defaults.store().setString(PrefKeyOSCTargets, targets);
        const BVOutputLaunchContext context{
            defaults.store(), [this](const std::string& key, const std::string& text) { alerts.emplace_back(key, text); },
            std::nullopt};
        output = std::make_unique<BVOSCOutput>(context);
        output->finishLaunch(context);
    }
    std::size_t targetCount() const { return output->oscDistributor()->receivers().size(); }
};

} // namespace

TEST(BVOSCOutputTest, LaunchDoesNotWaitForALookupAndEachTargetIsOnItsOwn) {
    ResolverGate gate({"gone.example"});
    UdpReceiver first, second;
    Launch launch;
    launch.start("127.0.0.1:" + std::to_string(first.port()) + ", slow.example:" + std::to_string(second.port()) +
                 ", gone.example:4000, 127.0.0.1:0");
    // Back from launch with both names still being looked up.
    EXPECT_TRUE(launch.output->isLookingUp());
    EXPECT_TRUE(spinUntil([&] { return gate.asked() == 2 && launch.targetCount() == 1; }));
    ASSERT_EQ(launch.alerts.size(), 1u);  // port 0, refused without a lookup
    EXPECT_EQ(launch.alerts[0].second.rfind(BVLocalizedFormat("SetupTUIOTargetErrorDesc",
                                                               {"127.0.0.1", "0", "0 is not a port from 1 to 65535."}),
                                            0),
              0u) << launch.alerts[0].second;

    gate.open();
    ASSERT_TRUE(spinUntil([&] { return !launch.output->isLookingUp(); }));
    EXPECT_EQ(launch.targetCount(), 2u);
    ASSERT_EQ(launch.alerts.size(), 2u);
    EXPECT_EQ(launch.alerts[1].first, "SetupTUIOTargetError");
    EXPECT_NE(launch.alerts[1].second.find("gone.example on port 4000"), std::string::npos) << launch.alerts[1].second;
}

TEST(BVOSCOutputTest, QuittingDuringALookupCancelsItWithoutWaitingOrAlerting) {
    ResolverGate gate({"slow.example"});
    Launch launch;
    launch.start("slow.example:4000");
    ASSERT_TRUE(spinUntil([&] { return gate.asked() == 1; }));
    launch.output.reset();  // the resolver is still blocked: this must not wait for it
    gate.open();
    testing_support::drainMainLoop();
    EXPECT_TRUE(spinUntil([] { return OVPendingLookupThreads() == 0; }));
    testing_support::drainMainLoop();
    EXPECT_TRUE(launch.alerts.empty());
}

// Targets in every form at launch: liblo's URL of UDP and 2Dcur is a target
// like HOST:PORT, and so is one in another profile; a second name for an
// address and port already a target, a transport this version cannot send
// by this output, and a URL of an unknown
// profile each get an alert that says which it is; the stored settings of
// bundle size and multicast TTL reach the distributor.
TEST(BVOSCOutputTest, TargetFormsDuplicatesAndProtocolsAtLaunch) {
    UdpReceiver first, second;
    Launch launch;
    launch.defaults.store().setInteger(PrefKeyOSCMaxBundleSize, 1472);
    launch.defaults.store().setInteger(PrefKeyOSCMulticastTTL, 3);
    const std::string one = std::to_string(first.port());
    launch.start("127.0.0.1:" + one + ", osc.udp://127.0.0.1:" + std::to_string(second.port()) + "/2Dcur, localhost:" +
                 one + ", osc.tcp://127.0.0.1:4000/2Dcur, osc.udp://127.0.0.1:4001/tuio2, osc.udp://h:1/2Dobj");
    ASSERT_TRUE(spinUntil([&] { return !launch.output->isLookingUp() && launch.alerts.size() == 3; }));
    EXPECT_EQ(launch.targetCount(), 3u) << "the tuio2 target is one";
    std::vector<std::string> texts;
    for (const auto& alert : launch.alerts) texts.push_back(alert.second);
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected{
        BVLocalizedFormat("PrefOSCTargetDuplicate", {"localhost", one}),
        BVLocalizedFormat("OSCTargetProtocolNotAvailable", {"osc.tcp://127.0.0.1:4000/2Dcur", "osc.tcp 2Dcur"}),
        BVLocalizedFormat("OSCTargetUnknownProtocol", {"osc.udp://h:1/2Dobj"}),
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(launch.output->oscDistributor()->maxBundleSize(), 1472u);
    EXPECT_EQ(launch.output->oscDistributor()->multicastTTL(), 3);
    launch.defaults.store().setInteger(PrefKeyOSCMaxBundleSize, 100);   // not a size the setting takes
    EXPECT_EQ(launch.output->oscDistributor()->maxBundleSize(), 0u) << "the fallback: by destination";
}
