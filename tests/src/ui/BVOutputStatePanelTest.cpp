// The main window's output states from real outputs on loopback: running
// ones say where they send or listen and how many frames go out a second, a
// Flash server that could not listen says so in the words of its alert, and
// the client count follows clients that come and go.

#include "src/chain/BVBridgeChain.h"
#include "src/app/BVLocalized.h"
#include "src/ui/BVOutputStatePanel.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"

#include "tests/src/BridgeTestSupport.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TcpClient.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/distribution/OVTrackingData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace bridge_test;
using testing_support::spinUntil;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class OutputStatePanelTest : public testing::Test {
protected:
    OutputStatePanelTest() {
        defaults.store().setString(PrefKeyOSCTargetHost, "127.0.0.1");
        defaults.store().setInteger(PrefKeyOSCTargetPort, oscTarget.port());
        // Never the default port, which another test's program may hold.
        defaults.store().setInteger(PrefKeyWebSocketServerPort, testing_support::freeTcpPort());
    }
    ~OutputStatePanelTest() override {
        panel.setOutputs({});
        chain.stop();
    }
    // Every built-in output; Flash on the stored port unless `loopbackServer`.
    void launch(bool loopbackServer) {
        chain.buildCenter();
        BVOutputLaunchContext context{defaults.store(),
                                      [this](const std::string& key, const std::string&) { alerts.push_back(key); },
                                      loopbackServer ? std::optional<std::string>("127.0.0.1") : std::nullopt};
        chain.launchOutputs(context);
        panel.setOutputs({{"osc", chain.output("osc")}, {"flashxml", chain.output("flashxml")}});
    }
    // Frames into every output, as the center hands them on.
    void sendFrames(int count) {
        for (int i = 0; i < count; ++i) {
            auto data = std::make_shared<OVTrackingData>();
            auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(100.0f + 10 * (i % 50), 300));
            blob->setLabel(OVBlobLabel::labelWithInteger(1));
            (i == 0 ? data->newTouches : data->updatedTouches).push_back(blob);
            for (const auto& output : chain.outputs()) {
                std::scoped_lock guard(output->distributor()->lock());
                output->distributor()->distributeTrackingDataDictionary(data);
            }
        }
    }
    std::string line(std::size_t index) {
        panel.refresh();
        const auto lines = panel.lines();
        return index < lines.size() ? lines[index] : std::string();
    }

    TempDefaults defaults;
    UdpReceiver oscTarget;
    BVBridgeChain chain{defaults.store()};
    std::vector<std::string> alerts;
    BVOutputStatePanel panel;
};

TEST_F(OutputStatePanelTest, RunningOutputsShowTheirTargetPortClientsAndRate) {
    launch(true);
    ASSERT_TRUE(alerts.empty());
    const auto* flash = chain.output<BVFlashXMLOutput>();
    const std::uint16_t port = flash->flashXMLDistributor()->port();
    ASSERT_NE(port, 0);
    // The target is added once its lookup has answered.
    const std::string oscLine = "TUIO over OSC (UDP): 127.0.0.1 port " + std::to_string(oscTarget.port()) + " · 0 frames/s";
    EXPECT_TRUE(spinUntil([&] { return line(0) == oscLine; })) << line(0);
    EXPECT_EQ(line(1), "Flash XML (TCP): port " + std::to_string(port) + " · clients: 0 · 0 frames/s");

    // Frames keep going out while the panel refreshes: the rate follows.
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        while (!stop) {
            sendFrames(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool rising = spinUntil([&] { return !contains(line(0), " 0 frames/s"); });
    stop = true;
    feeder.join();
    EXPECT_TRUE(rising) << line(0);
}

TEST_F(OutputStatePanelTest, ClientsComingAndGoingAreCounted) {
    launch(true);
    const std::uint16_t port = chain.output<BVFlashXMLOutput>()->flashXMLDistributor()->port();
    testing_support::TcpClient first, second;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(second.connectTo(port));
    EXPECT_TRUE(spinUntil([&] { return contains(line(1), "clients: 2"); })) << line(1);
    first.close();
    // A closed client is noticed when a frame to it fails or its end is read.
    EXPECT_TRUE(spinUntil([&] {
        sendFrames(1);
        return contains(line(1), "clients: 1");
    })) << line(1);
    second.close();
    EXPECT_TRUE(spinUntil([&] {
        sendFrames(1);
        return contains(line(1), "clients: 0");
    })) << line(1);
}

TEST_F(OutputStatePanelTest, AnOutputThatFailedToStartSaysWhyInTheWordsOfItsAlert) {
    TcpListener taken(true);
    defaults.store().setInteger(PrefKeyFlashXMLServerPort, taken.port());
    defaults.store().setString(PrefKeyOSCTargetHost, "no such host.invalid");
    launch(false);
    EXPECT_EQ(alerts, (std::vector<std::string>{"SetupFlashXMLSocketError", "SetupTUIOTargetError"}));
    // Started, but sending nowhere: said as what it is.
    EXPECT_EQ(line(0), "TUIO over OSC (UDP): not sending: \"no such host.invalid\" cannot name a host.");
    EXPECT_EQ(line(1), "Flash XML (TCP): not running. " + BVLocalized("SetupFlashXMLSocketError"));
    EXPECT_FALSE(contains(line(1), std::to_string(taken.port()))) << "no port is claimed that is not served";
}

} // namespace
