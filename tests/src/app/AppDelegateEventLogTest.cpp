// The shell's log of output and client events: with --verbose each OSC target
// added or removed and each Flash XML client coming and going is one line;
// without it, none. Real outputs on loopback, no touch source.

#include "tests/src/BridgeTestSupport.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Log.h"
#include "src/app/AppDelegate.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TcpClient.h"

#include <gtest/gtest.h>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// Launches a real AppDelegate against loopback ports and counts the log lines that its receivers
// cause, once with verbose logging and once without. SetUp writes the ports to a temporary store,
// sets the logging flag and runs the launch steps; the test body then adds and removes an OSC
// target and lets a TCP client come and go. The capture is a fixture member, so it exists before
// SetUp runs and also holds the lines of the launch. Expected counts are therefore taken either
// against a baseline or by a port number found in the line.
class ShellEventLog : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, target.port());
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        // Port 0 turns the WebSocket output off, so it takes no port here.
        store.setInteger(PrefKeyWebSocketServerPort, 0);
        // Set before the AppDelegate is built, so that lines from its construction and launch
        // already follow the flag.
        platform::setVerboseLogging(GetParam());
        app = std::make_unique<AppDelegate>(store, presenter);
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
    }
    // The flag outlives the fixture, so it is put back to false for the tests that run after this
    // one.
    void TearDown() override {
        app->applicationShouldTerminate();
        app.reset();
        platform::setVerboseLogging(false);
    }
    // Counts messages, not occurrences: a line that holds the text twice still counts once.
    std::size_t linesWith(const std::string& text) const {
        std::size_t count = 0;
        for (const std::string& message : log.messages()) count += message.find(text) != std::string::npos;
        return count;
    }

    TempDefaults defaults;
    UdpReceiver target;
    UdpReceiver other;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::unique_ptr<AppDelegate> app;
    platform::ScopedLogCapture log;
};

} // namespace

TEST_P(ShellEventLog, TargetsAndClientsAreLoggedOnlyWhenVerbose) {
    const bool verbose = GetParam();
    auto osc = app->chain().output<BVOSCOutput>()->oscDistributor();
    auto flash = app->chain().output<BVFlashXMLOutput>()->flashXMLDistributor();
    const std::string port = std::to_string(other.port());
    // The launch's own target arrives once its lookup has answered (and is
    // logged like any other when verbose).
    ASSERT_TRUE(spinUntil([&] { return !app->chain().output<BVOSCOutput>()->isLookingUp(); }));
    // Taken after the lookup has ended; a launch target arriving later would be counted among the
    // additions made below.
    const std::size_t addedAtLaunch = linesWith("receiver added: ");
    EXPECT_EQ(addedAtLaunch, verbose ? osc->receiverCount() : 0u);

    ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("127.0.0.1"), other.port()));
    std::shared_ptr<OVTUIOOSCTrackingDataReceiver> added;
    // The receiver is picked out by its port because the launch target is in the same list and
    // shares its host, 127.0.0.1.
    for (const auto& receiver : osc->receivers()) {
        if (receiver->receiverID().find(port) != std::string::npos) added = std::dynamic_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver);
    }
    ASSERT_NE(added, nullptr);
    osc->removeTUIOClient(added);

    {
        testing_support::TcpClient client;
        ASSERT_TRUE(client.connectTo(flash->port()));
        const std::string clientPort = std::to_string(client.localPort());
        // Connecting and being accepted are separate events, so the test waits for the
        // distributor's own list to change before it goes on.
        ASSERT_TRUE(spinUntil([&] { return flash->receivers().size() == 1; }));
        client.close();
        ASSERT_TRUE(spinUntil([&] { return flash->receivers().empty(); }));
        EXPECT_EQ(linesWith(clientPort), verbose ? 2u : 0u) << "a Flash client's arrival and leaving";
    }
    EXPECT_EQ(linesWith("receiver added: ") - addedAtLaunch, verbose ? 2u : 0u);  // the target, the client
    EXPECT_EQ(linesWith(port), verbose ? 2u : 0u) << "a target's adding and removal";
}

INSTANTIATE_TEST_SUITE_P(Verbose, ShellEventLog, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "verbose" : "quiet"; });
