// The Preferences window against the real outputs: a TUIO/OSC distributor
// sending to UDP receivers on loopback and a Flash XML server on a port picked
// at run time, both fed through a distribution center.

#include "BridgeTestSupport.h"
#include "PreferencesRig.h"

#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVPreferencesController.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TcpClient.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Clock.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// Tells whether a datagram starts as an OSC bundle and carries the cursor profile somewhere in it.
// It does not parse the messages, so it proves that a frame arrived and not that its contents are
// right.
bool isTUIOBundle(const std::vector<std::uint8_t>& datagram) {
    static const char kBundle[] = "#bundle";
    static const char kProfile[] = "/tuio/2Dcur";
    // The size test comes first so that memcmp never reads past a short datagram. sizeof counts
    // the terminating NUL, so eight bytes are compared, as OSC pads "#bundle" to eight; the time
    // tag brings the bundle header to 16.
    if (datagram.size() < 16 || std::memcmp(datagram.data(), kBundle, sizeof kBundle) != 0) return false;
    // Built from the iterator range, the string keeps the NUL bytes that OSC padding puts in the
    // datagram, so the search does not end at the first of them.
    std::string bytes(datagram.begin(), datagram.end());
    return bytes.find(kProfile) != std::string::npos;
}

} // namespace

class BVPreferencesControllerTest : public ::testing::Test {
protected:
    // The store must hold the target and the port before the rig starts with it, because tests
    // compare the window's fields with these values without setting them again. If the start
    // fails, the fatal assertion keeps the test body from running, though TearDown still does.
    void SetUp() override {
        auto& store = _defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, _first.port());
        _flashPort = freeTcpPort();
        store.setInteger(PrefKeyFlashXMLServerPort, _flashPort);

        ASSERT_TRUE(_rig.start(store, _presenter, _first.port(), _flashPort));
    }

    void TearDown() override { _rig.stop(); }

    void pumpFrame() { _rig.pumpFrame(); }

    // Pumps frames until `receiver` has received `count` TUIO bundles.
    bool receivesFrames(UdpReceiver& receiver, int count = 1) {
        // The count lives outside the lambda so that it survives from one poll to the next. A poll
        // sends a new frame and adds at most one, so a count of 3 takes at least three polls;
        // other datagrams are read and ignored.
        int received = 0;
        return spinUntil([&] {
            pumpFrame();
            std::vector<std::uint8_t> datagram;
            if (receiver.receive(&datagram, 0.02) && isTUIOBundle(datagram)) ++received;
            return received >= count;
        });
    }

    // Spins until the change is over and the button is usable again. It says nothing about
    // success: a refused target ends the same way, so callers check the sheets, the label and the
    // store afterwards.
    bool waitForTargetChange() {
        return spinUntil([&] { return !_rig.controller->isChangingOSCTarget() && _rig.controller->oscCommitButton()->isEnabled(); });
    }

    // Goes through the text fields as a user would. The port is a string so that values such as
    // "-5" or "70000" reach the controller unchanged. The change may still be running on return,
    // so follow with waitForTargetChange() before checking its result.
    void commitTarget(const std::string& host, const std::string& port) {
        _rig.controller->oscHostField()->setText(QString::fromStdString(host));
        _rig.controller->oscPortField()->setText(QString::fromStdString(port));
        _rig.controller->commitOSCTargetChange();
    }

    std::string text(QLabel* label) { return label->text().toStdString(); }
    std::string text(QLineEdit* field) { return field->text().toStdString(); }

    TempDefaults _defaults;
    std::shared_ptr<RecordingPresenter> _presenter = std::make_shared<RecordingPresenter>();
    UdpReceiver _first;
    std::uint16_t _flashPort = 0;
    // Declared last and therefore destroyed first, while the store, the presenter and the receiver
    // it was started with still exist.
    PreferencesRig _rig;
};

TEST_F(BVPreferencesControllerTest, ShowingTheWindowFillsTheFieldsFromTheStore) {
    EXPECT_EQ(text(_rig.controller->oscHostField()), "127.0.0.1");
    EXPECT_EQ(text(_rig.controller->oscPortField()), std::to_string(_first.port()));
    EXPECT_EQ(text(_rig.controller->flashXMLServerPortField()), std::to_string(_flashPort));
    EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), "");
    EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), "");
    EXPECT_TRUE(receivesFrames(_first));
}

// The fields still hold what was loaded from the store, so the commit has nothing to change and
// the button stays enabled.
TEST_F(BVPreferencesControllerTest, CommittingTheStoredTargetDoesNothing) {
    _rig.controller->commitOSCTargetChange();
    EXPECT_FALSE(_rig.controller->isChangingOSCTarget());
    EXPECT_TRUE(_rig.controller->oscCommitButton()->isEnabled());
    // Runs whatever the commit may have queued, so that a late sheet or "OK" would show up in the
    // checks below.
    testing_support::drainMainLoop();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), "");
    EXPECT_TRUE(receivesFrames(_first));
}

TEST_F(BVPreferencesControllerTest, AResolvableHostMovesTheTargetAndSaysOKForASecond) {
    UdpReceiver second;
    commitTarget("localhost", std::to_string(second.port()));
    // Checked before the main loop spins again, so a queued completion has had no chance to enable
    // the button.
    EXPECT_FALSE(_rig.controller->oscCommitButton()->isEnabled());
    ASSERT_TRUE(waitForTargetChange());
    // Read after the wait, so slightly later than the moment the label was set. The second
    // measured from here can come out a little short, which is why the check below asks for 0.9
    // and not 1.0.
    double completed = platform::monotonicSeconds();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "localhost");
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), second.port());

    // Loopback delivers within sendto(): once the new target has three frames,
    // the old one would have had them too.
    _first.drain();
    EXPECT_TRUE(receivesFrames(second, 3));
    // A zero timeout only asks whether a datagram is already there. The drain above removed the
    // frames sent before the move, so one found here would mean that the old target is still being
    // served.
    EXPECT_FALSE(_first.receive(nullptr, 0.0));

    ASSERT_TRUE(spinUntil([&] { return text(_rig.controller->oscChangeCompleteLabel()).empty(); }));
    EXPECT_GE(platform::monotonicSeconds() - completed, 0.9);
    EXPECT_TRUE(_rig.controller->oscCommitButton()->isEnabled());
}

// Every refusal must leave the fields, the store and the running output as they were, and add
// exactly one sheet. The cases share one window, so each also shows that the refusal before it
// left the controller usable.
TEST_F(BVPreferencesControllerTest, ARefusedTargetShowsItsSheetAndThePreviousTargetGetsFramesAgain) {
    struct Case {
        std::string host;
        std::string port;
        const char* messageKey;
    };
    // A port within the valid range, so that in the host cases only the host can be the reason for
    // the refusal.
    const std::string secondPort = "40404";
    // The hosts are a name under the reserved .invalid domain, one with a space, one of 300
    // letters (longer than DNS allows), one with a non-ASCII letter and an empty one. The ports
    // lie just below, above and below zero of the range 1-65535, with hosts that are fine.
    const Case cases[] = {
        {"no-such-host.invalid", secondPort, "OVTUIOAddClientInvalidHost"},
        {"two words", secondPort, "OVTUIOAddClientInvalidHost"},
        {std::string(300, 'a'), secondPort, "OVTUIOAddClientInvalidHost"},
        {"b\xC3\xBChne.local", secondPort, "OVTUIOAddClientInvalidHost"},
        {"", secondPort, "OVTUIOAddClientInvalidHost"},
        {"127.0.0.1", "0", "OVTUIOAddClientInvalidPort"},
        {"127.0.0.1", "70000", "OVTUIOAddClientInvalidPort"},
        {"localhost", "-5", "OVTUIOAddClientInvalidPort"},
    };
    std::size_t sheets = 0;
    for (const Case& c : cases) {
        // Cuts the 300-letter host to 40 characters to keep a failure message readable.
        SCOPED_TRACE(c.host.substr(0, 40) + " port " + c.port);
        commitTarget(c.host, c.port);
        ASSERT_TRUE(waitForTargetChange());
        auto shown = _presenter->sheets();
        // The presenter keeps its sheets across cases, so the expected total grows by one each
        // time: 1 after the first case, 8 after the last.
        ASSERT_EQ(shown.size(), ++sheets);
        EXPECT_EQ(shown.back().window, _rig.controller->window());
        EXPECT_EQ(shown.back().error.domain, "BrenvoTUIO");
        EXPECT_EQ(shown.back().error.code, -1);
        EXPECT_EQ(shown.back().error.localizedDescription(), BVLocalized(c.messageKey));
        EXPECT_EQ(text(_rig.controller->oscHostField()), "127.0.0.1");
        EXPECT_EQ(text(_rig.controller->oscPortField()), std::to_string(_first.port()));
        EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), "");
        EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "127.0.0.1");
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), _first.port());
        // Throws away frames from before the refusal, so that the one awaited next was read after
        // the old target was restored.
        _first.drain();
        EXPECT_TRUE(receivesFrames(_first));
    }
    // Opening the window again shows the stored values and empty labels.
    _rig.controller->showWindow();
    EXPECT_EQ(text(_rig.controller->oscHostField()), "127.0.0.1");
    EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), "");
}

TEST_F(BVPreferencesControllerTest, TheStoredFlashPortChangesNothing) {
    for (int port : {int(_flashPort)}) {
        _rig.controller->flashXMLServerPortField()->setText(QString::number(port));
        _rig.controller->changeFlashXMLServerPort();
        // There is no wait here: the tests expect a Flash port change to have finished when the
        // call returns, unlike a change of the OSC target.
        EXPECT_TRUE(_presenter->sheets().empty());
        EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), "");
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
    }
    EXPECT_TRUE(canConnectTcp(_flashPort));
}

TEST_F(BVPreferencesControllerTest, ATakenFlashPortShowsTheServersSheetAndKeepsTheStoredPort) {
    // Holds its port until the test ends, so the server cannot listen there when the change is
    // tried.
    TcpListener taken(true);
    _rig.controller->flashXMLServerPortField()->setText(QString::number(taken.port()));
    _rig.controller->changeFlashXMLServerPort();
    auto shown = _presenter->sheets();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, _rig.controller->window());
    EXPECT_EQ(shown[0].error.domain, kOVErrorDomain);
    EXPECT_EQ(shown[0].error.code, 1053);
    EXPECT_NE(shown[0].error.localizedDescription().find(std::to_string(taken.port())), std::string::npos);
    EXPECT_EQ(text(_rig.controller->flashXMLServerPortField()), std::to_string(_flashPort));
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
    EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), "");
    // The failed move must not cost the working server: the old port still accepts connections.
    EXPECT_TRUE(canConnectTcp(_flashPort));
}

// Nothing outside 1-65535 is truncated into some other port (70000 once
// moved the server to 4464, the stored port + 65536 to the stored port).
TEST_F(BVPreferencesControllerTest, AFlashPortOutside1To65535IsRefusedWithTheInvalidPortText) {
    // The sum is computed as int, so it really exceeds 65535. Cut to 16 bits it would equal the
    // stored port and look like no change, just as 70000 - 65536 gives 4464.
    const std::string cases[] = {"0", "65536", std::to_string(_flashPort + 65536), "70000", "-99999"};
    std::size_t sheets = 0;
    for (const std::string& port : cases) {
        SCOPED_TRACE(port);
        _rig.controller->flashXMLServerPortField()->setText(QString::fromStdString(port));
        _rig.controller->changeFlashXMLServerPort();
        auto shown = _presenter->sheets();
        ASSERT_EQ(shown.size(), ++sheets);
        EXPECT_EQ(shown.back().error.localizedDescription(), BVLocalized("OVTUIOAddClientInvalidPort"));
        EXPECT_EQ(text(_rig.controller->flashXMLServerPortField()), std::to_string(_flashPort));
        EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), "");
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
    }
    EXPECT_FALSE(canConnectTcp(4464));
    EXPECT_TRUE(canConnectTcp(_flashPort));
}

// A Flash output that is not running (its server could not listen at
// launch) serves once a port change succeeds: a client gets frames.
TEST_F(BVPreferencesControllerTest, ASuccessfulPortChangeStartsAStoppedFlashOutput) {
    {
        // The block releases the distributor's lock before the port change and the frames that
        // follow.
        std::scoped_lock lock(_rig.flash->lock());
        _rig.flash->stopDistributor();
    }
    ASSERT_FALSE(_rig.flash->isRunning());
    const std::uint16_t next = freeTcpPort();
    _rig.controller->flashXMLServerPortField()->setText(QString::number(next));
    _rig.controller->changeFlashXMLServerPort();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_TRUE(_rig.flash->isRunning());

    testing_support::TcpClient client;
    ASSERT_TRUE(client.connectTo(next));
    // Sends a new frame on each pass, so it does not matter if the first ones go out before the
    // server has taken in the client.
    EXPECT_TRUE(spinUntil([&] {
        pumpFrame();
        client.poll();
        return !client.texts().empty() && client.texts().back().find("/tuio/2Dcur") != std::string::npos;
    }));
}

// A refused change within the second of "OK" takes the "OK" away with it.
TEST_F(BVPreferencesControllerTest, ARefusedChangeRightAfterASuccessClearsTheOK) {
    UdpReceiver second;
    commitTarget("127.0.0.1", std::to_string(second.port()));
    ASSERT_TRUE(waitForTargetChange());
    ASSERT_EQ(text(_rig.controller->oscChangeCompleteLabel()), BVLocalized("OK"));
    commitTarget("127.0.0.1", "0");
    // Checked without spinning: the commit itself must clear the label, not its later completion
    // or the timer of the earlier "OK".
    EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), "");
    ASSERT_TRUE(waitForTargetChange());
    EXPECT_EQ(_presenter->sheets().size(), 1u);
    EXPECT_EQ(text(_rig.controller->oscChangeCompleteLabel()), "");

    _rig.controller->flashXMLServerPortField()->setText(QString::number(freeTcpPort()));
    _rig.controller->changeFlashXMLServerPort();
    ASSERT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    _rig.controller->flashXMLServerPortField()->setText("0");
    _rig.controller->changeFlashXMLServerPort();
    // The total counts both refusals, one for the OSC port and one for the Flash port.
    EXPECT_EQ(_presenter->sheets().size(), 2u);
    EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), "");
}

// The second change comes at about 0.5 s. If the first change's timer were still live, it would
// clear the label at about 1.0 s, only half a second after the second change, and the 0.9 check at
// the end would fail.
TEST_F(BVPreferencesControllerTest, TwoFlashChangesWithinASecondKeepOKUntilASecondAfterTheSecond) {
    std::uint16_t second = freeTcpPort();
    _rig.controller->flashXMLServerPortField()->setText(QString::number(second));
    _rig.controller->changeFlashXMLServerPort();
    double firstChange = platform::monotonicSeconds();
    ASSERT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), second);
    EXPECT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_TRUE(canConnectTcp(second));

    // Half-way through the first second, move again.
    spinUntil([&] { return platform::monotonicSeconds() - firstChange >= 0.5; });
    ASSERT_EQ(text(_rig.controller->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    std::uint16_t third = freeTcpPort();
    _rig.controller->flashXMLServerPortField()->setText(QString::number(third));
    _rig.controller->changeFlashXMLServerPort();
    double secondChange = platform::monotonicSeconds();
    ASSERT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), third);
    EXPECT_TRUE(canConnectTcp(third));

    ASSERT_TRUE(spinUntil([&] { return text(_rig.controller->flashXMLChangeCompleteLabel()).empty(); }));
    EXPECT_GE(platform::monotonicSeconds() - secondChange, 0.9);
}

TEST_F(BVPreferencesControllerTest, TearingDownDuringATargetChangeFinishesTheChangeAndDropsItsCompletion) {
    UdpReceiver second;
    commitTarget("127.0.0.1", std::to_string(second.port()));
    _rig.controller.reset();  // joins the worker; its queued completion must not run on a dead controller
    testing_support::drainMainLoop();
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), second.port());
    EXPECT_TRUE(_presenter->sheets().empty());
    // The frames come from the rig's outputs, which outlive the controller, so the new target is
    // in force although nobody was told of it.
    EXPECT_TRUE(receivesFrames(second));
}

// A settings file that cannot be written (here a path below a regular file,
// which no user, not even root, can create): the change takes effect for this
// run, shows "OK", and a sheet says it was not saved and that it lasts only
// until the bridge quits.
TEST(BVPreferencesUnsavedChangeTest, AChangeThatCannotBeStoredGetsItsOwnSheetAndStaysForTheRun) {
    QTemporaryDir dir;
    // The file has to exist before the store is created: it stands where the settings path needs a
    // folder, which makes every write fail.
    QFile blocker(dir.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::UserDefaults store((dir.path() + "/not-a-folder/BrenvoTUIO.conf").toStdString());
    store.registerDefaultsFromResource("UserDefaults", "plist");
    UdpReceiver first, second;
    const std::uint16_t flashPort = freeTcpPort();
    // The write reports failure, yet the value must still be readable for this run; the window and
    // the outputs work from it.
    EXPECT_FALSE(store.setString(PrefKeyOSCTargetHost, "127.0.0.1"));
    store.setInteger(PrefKeyOSCTargetPort, first.port());
    store.setInteger(PrefKeyFlashXMLServerPort, flashPort);
    auto presenter = std::make_shared<RecordingPresenter>();
    PreferencesRig rig;
    ASSERT_TRUE(rig.start(store, presenter, first.port(), flashPort));

    rig.controller->oscPortField()->setText(QString::number(second.port()));
    rig.controller->commitOSCTargetChange();
    ASSERT_TRUE(spinUntil([&] { return !rig.controller->isChangingOSCTarget() && rig.controller->oscCommitButton()->isEnabled(); }));
    auto shown = presenter->sheets();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].error.localizedDescription(), BVLocalizedFormat("PrefChangeNotSaved", {store.path()}));
    // Unlike after a refusal, the field keeps the new port, because the change did take effect.
    EXPECT_EQ(rig.controller->oscPortField()->text().toStdString(), std::to_string(second.port()));
    EXPECT_EQ(rig.controller->oscChangeCompleteLabel()->text().toStdString(), BVLocalized("OK"));
    EXPECT_EQ(store.integerForKey(PrefKeyOSCTargetPort), second.port());
    EXPECT_TRUE(spinUntil([&] {
        rig.pumpFrame();
        std::vector<std::uint8_t> datagram;
        return second.receive(&datagram, 0.02) && isTUIOBundle(datagram);
    }));

    const std::uint16_t nextFlash = freeTcpPort();
    rig.controller->flashXMLServerPortField()->setText(QString::number(nextFlash));
    rig.controller->changeFlashXMLServerPort();
    shown = presenter->sheets();
    ASSERT_EQ(shown.size(), 2u);
    // Both outputs report the unsaved change with the same error code.
    EXPECT_EQ(shown[1].error.code, shown[0].error.code);
    EXPECT_EQ(rig.controller->flashXMLChangeCompleteLabel()->text().toStdString(), BVLocalized("OK"));
    EXPECT_TRUE(canConnectTcp(nextFlash));
    // There is no fixture to do this; the rig is stopped while the store, the presenter and the
    // receivers are still alive.
    rig.stop();
}
