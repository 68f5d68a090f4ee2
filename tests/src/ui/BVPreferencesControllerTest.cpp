// The Preferences window against the real outputs: a TUIO/OSC distributor
// sending to UDP receivers on loopback and a Flash XML server on a port picked
// at run time, both fed through a distribution center.

#include "tests/src/BridgeTestSupport.h"
#include "tests/src/PreferencesRig.h"
#include "tests/src/ResolverGate.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/ui/BVPreferencesController.h"
#include "src/app/BVSettings.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TcpClient.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Clock.h"

#include <QBoxLayout>
#include <QFile>
#include <QComboBox>
#include "platform/Log.h"

#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSpinBox>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

bool isTUIOBundle(const std::vector<std::uint8_t>& datagram) {
    static const char kBundle[] = "#bundle";
    static const char kProfile[] = "/tuio/2Dcur";
    if (datagram.size() < 16 || std::memcmp(datagram.data(), kBundle, sizeof kBundle) != 0) return false;
    std::string bytes(datagram.begin(), datagram.end());
    return bytes.find(kProfile) != std::string::npos;
}

} // namespace

class BVPreferencesControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& store = _defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, _first.port());
        _flashPort = freeTcpPort();
        store.setInteger(PrefKeyFlashXMLServerPort, _flashPort);

        ASSERT_TRUE(_rig.start(store, _presenter));
    }

    void TearDown() override { _rig.stop(); }

    void pumpFrame() { _rig.pumpFrame(); }

    // Pumps frames until `receiver` has received `count` TUIO bundles.
    bool receivesFrames(UdpReceiver& receiver, int count = 1) {
        int received = 0;
        return spinUntil([&] {
            pumpFrame();
            std::vector<std::uint8_t> datagram;
            if (receiver.receive(&datagram, 0.02) && isTUIOBundle(datagram)) ++received;
            return received >= count;
        });
    }

    bool waitForTargetChange() {
        return spinUntil([&] { return !_rig.oscGroup()->isChangingOSCTarget() && _rig.oscGroup()->oscCommitButton()->isEnabled(); });
    }

    void commitTarget(const std::string& host, const std::string& port) {
        _rig.oscGroup()->oscHostField()->setText(QString::fromStdString(host));
        _rig.oscGroup()->oscPortField()->setText(QString::fromStdString(port));
        _rig.oscGroup()->commitOSCTargetChange();
    }

    std::string text(QLabel* label) { return label->text().toStdString(); }
    std::string text(QLineEdit* field) { return field->text().toStdString(); }

    TempDefaults _defaults;
    std::shared_ptr<RecordingPresenter> _presenter = std::make_shared<RecordingPresenter>();
    UdpReceiver _first;
    std::uint16_t _flashPort = 0;
    PreferencesRig _rig;
};

TEST_F(BVPreferencesControllerTest, ShowingTheWindowFillsTheFieldsFromTheStore) {
    EXPECT_EQ(text(_rig.oscGroup()->oscHostField()), "127.0.0.1");
    EXPECT_EQ(text(_rig.oscGroup()->oscPortField()), std::to_string(_first.port()));
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLServerPortField()), std::to_string(_flashPort));
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), "");
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), "");
    EXPECT_TRUE(receivesFrames(_first));
}

TEST_F(BVPreferencesControllerTest, CommittingTheStoredTargetDoesNothing) {
    _rig.oscGroup()->commitOSCTargetChange();
    EXPECT_FALSE(_rig.oscGroup()->isChangingOSCTarget());
    EXPECT_TRUE(_rig.oscGroup()->oscCommitButton()->isEnabled());
    testing_support::drainMainLoop();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), "");
    EXPECT_TRUE(receivesFrames(_first));
}

TEST_F(BVPreferencesControllerTest, AResolvableHostMovesTheTargetAndSaysOKForASecond) {
    UdpReceiver second;
    commitTarget("localhost", std::to_string(second.port()));
    EXPECT_FALSE(_rig.oscGroup()->oscCommitButton()->isEnabled());
    ASSERT_TRUE(waitForTargetChange());
    double completed = platform::monotonicSeconds();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "localhost");
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), second.port());

    // Loopback delivers within sendto(): once the new target has three frames,
    // the old one would have had them too.
    _first.drain();
    EXPECT_TRUE(receivesFrames(second, 3));
    EXPECT_FALSE(_first.receive(nullptr, 0.0));

    ASSERT_TRUE(spinUntil([&] { return text(_rig.oscGroup()->oscChangeCompleteLabel()).empty(); }));
    EXPECT_GE(platform::monotonicSeconds() - completed, 0.9);
    EXPECT_TRUE(_rig.oscGroup()->oscCommitButton()->isEnabled());
}

TEST_F(BVPreferencesControllerTest, ARefusedTargetShowsItsSheetAndThePreviousTargetGetsFramesAgain) {
    struct Case {
        std::string host;
        std::string port;
        std::string message;   // names the host it refuses
    };
    const std::string secondPort = "40404";
    const Case cases[] = {
        {"no-such-host.invalid", secondPort, BVLocalizedFormat("PrefOSCHostNotFound", {"no-such-host.invalid"})},
        {"two words", secondPort, BVLocalizedFormat("PrefOSCHostInvalid", {"two words"})},
        {std::string(300, 'a'), secondPort, BVLocalizedFormat("PrefOSCHostInvalid", {std::string(300, 'a')})},
        {"b\xC3\xBChne.local", secondPort, BVLocalizedFormat("PrefOSCHostInvalid", {"b\xC3\xBChne.local"})},
        {"", secondPort, BVLocalized("PrefOSCHostMissing")},
        {"127.0.0.1", "0", BVLocalized("OVTUIOAddClientInvalidPort")},
        {"127.0.0.1", "70000", BVLocalized("OVTUIOAddClientInvalidPort")},
        {"localhost", "-5", BVLocalized("OVTUIOAddClientInvalidPort")},
    };
    std::size_t sheets = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.substr(0, 40) + " port " + c.port);
        commitTarget(c.host, c.port);
        ASSERT_TRUE(waitForTargetChange());
        auto shown = _presenter->sheets();
        ASSERT_EQ(shown.size(), ++sheets);
        EXPECT_EQ(shown.back().window, _rig.controller->window());
        EXPECT_EQ(shown.back().error.domain, "BrenvoTUIO");
        EXPECT_EQ(shown.back().error.code, -1);
        EXPECT_EQ(shown.back().error.localizedDescription(), c.message);
        // The typed text stays, to be corrected.
        EXPECT_EQ(text(_rig.oscGroup()->oscHostField()), c.host);
        EXPECT_EQ(text(_rig.oscGroup()->oscPortField()), c.port);
        EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), "");
        EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "127.0.0.1");
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), _first.port());
        _first.drain();
        EXPECT_TRUE(receivesFrames(_first));
    }
    // Opening the window again shows the stored values and empty labels.
    _rig.controller->showWindow();
    EXPECT_EQ(text(_rig.oscGroup()->oscHostField()), "127.0.0.1");
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), "");
}

TEST_F(BVPreferencesControllerTest, TheStoredFlashPortChangesNothing) {
    for (int port : {int(_flashPort)}) {
        _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(port));
        _rig.flashGroup()->changeFlashXMLServerPort();
        EXPECT_TRUE(_presenter->sheets().empty());
        EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), "");
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
    }
    EXPECT_TRUE(canConnectTcp(_flashPort));
}

TEST_F(BVPreferencesControllerTest, ATakenFlashPortShowsTheServersSheetAndKeepsTheStoredPort) {
    TcpListener taken(true);
    _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(taken.port()));
    _rig.flashGroup()->changeFlashXMLServerPort();
    auto shown = _presenter->sheets();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].window, _rig.controller->window());
    EXPECT_EQ(shown[0].error.domain, kOVErrorDomain);
    EXPECT_EQ(shown[0].error.code, 1053);
    EXPECT_NE(shown[0].error.localizedDescription().find(std::to_string(taken.port())), std::string::npos);
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLServerPortField()), std::to_string(_flashPort));
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), "");
    EXPECT_TRUE(canConnectTcp(_flashPort));
}

// Nothing outside 1-65535 is truncated into some other port (70000 once
// moved the server to 4464, the stored port + 65536 to the stored port), and
// only a typed 0 means off: text that reads as 0 is refused.
TEST_F(BVPreferencesControllerTest, AFlashPortOutside1To65535IsRefusedWithTheInvalidPortText) {
    const std::string cases[] = {"abc", "", "65536", std::to_string(_flashPort + 65536), "70000", "-99999"};
    std::size_t sheets = 0;
    for (const std::string& port : cases) {
        SCOPED_TRACE(port);
        _rig.flashGroup()->flashXMLServerPortField()->setText(QString::fromStdString(port));
        _rig.flashGroup()->changeFlashXMLServerPort();
        auto shown = _presenter->sheets();
        ASSERT_EQ(shown.size(), ++sheets);
        EXPECT_EQ(shown.back().error.localizedDescription(), BVLocalized("OVTUIOAddClientInvalidPort"));
        EXPECT_EQ(text(_rig.flashGroup()->flashXMLServerPortField()), std::to_string(_flashPort));
        EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), "");
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
    }
    EXPECT_FALSE(canConnectTcp(4464));
    EXPECT_TRUE(canConnectTcp(_flashPort));
}

// Port 0 turns the Flash output off, as it does the WebSocket output: the
// server closes, the store holds 0, the group says "off"; a port turns it on.
TEST_F(BVPreferencesControllerTest, FlashPortZeroTurnsTheOutputOffAndAPortOnAgain) {
    QWidget* offLabel = _rig.flashGroup()->widget()->findChild<QWidget*>("flashXMLOffLabel");
    ASSERT_NE(offLabel, nullptr);
    EXPECT_TRUE(offLabel->isHidden());
    _rig.flashGroup()->flashXMLServerPortField()->setText("0");
    _rig.flashGroup()->changeFlashXMLServerPort();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), 0);
    EXPECT_FALSE(_rig.flash->isRunning());
    EXPECT_EQ(_rig.flash->server(), nullptr);
    EXPECT_FALSE(canConnectTcp(_flashPort));
    EXPECT_FALSE(offLabel->isHidden());

    const std::uint16_t next = freeTcpPort();
    _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(next));
    _rig.flashGroup()->changeFlashXMLServerPort();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_TRUE(_rig.flash->isRunning());
    EXPECT_TRUE(canConnectTcp(next));
    EXPECT_TRUE(offLabel->isHidden());
}

// A Flash output that is not running (its server could not listen at
// launch) serves once a port change succeeds: a client gets frames.
TEST_F(BVPreferencesControllerTest, ASuccessfulPortChangeStartsAStoppedFlashOutput) {
    {
        std::scoped_lock lock(_rig.flash->lock());
        _rig.flash->stopDistributor();
    }
    ASSERT_FALSE(_rig.flash->isRunning());
    const std::uint16_t next = freeTcpPort();
    _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(next));
    _rig.flashGroup()->changeFlashXMLServerPort();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_TRUE(_rig.flash->isRunning());

    testing_support::TcpClient client;
    ASSERT_TRUE(client.connectTo(next));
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
    ASSERT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), BVLocalized("OK"));
    commitTarget("127.0.0.1", "0");
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), "");
    ASSERT_TRUE(waitForTargetChange());
    EXPECT_EQ(_presenter->sheets().size(), 1u);
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), "");

    _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(freeTcpPort()));
    _rig.flashGroup()->changeFlashXMLServerPort();
    ASSERT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    _rig.flashGroup()->flashXMLServerPortField()->setText("70000");
    _rig.flashGroup()->changeFlashXMLServerPort();
    EXPECT_EQ(_presenter->sheets().size(), 2u);
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), "");
}

TEST_F(BVPreferencesControllerTest, TwoFlashChangesWithinASecondKeepOKUntilASecondAfterTheSecond) {
    std::uint16_t second = freeTcpPort();
    _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(second));
    _rig.flashGroup()->changeFlashXMLServerPort();
    double firstChange = platform::monotonicSeconds();
    ASSERT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), second);
    EXPECT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_TRUE(canConnectTcp(second));

    // Half-way through the first second, move again.
    spinUntil([&] { return platform::monotonicSeconds() - firstChange >= 0.5; });
    ASSERT_EQ(text(_rig.flashGroup()->flashXMLChangeCompleteLabel()), BVLocalized("OK"));
    std::uint16_t third = freeTcpPort();
    _rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(third));
    _rig.flashGroup()->changeFlashXMLServerPort();
    double secondChange = platform::monotonicSeconds();
    ASSERT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), third);
    EXPECT_TRUE(canConnectTcp(third));

    ASSERT_TRUE(spinUntil([&] { return text(_rig.flashGroup()->flashXMLChangeCompleteLabel()).empty(); }));
    EXPECT_GE(platform::monotonicSeconds() - secondChange, 0.9);
}

TEST_F(BVPreferencesControllerTest, TearingDownDuringATargetChangeFinishesTheChangeAndDropsItsCompletion) {
    UdpReceiver second;
    commitTarget("127.0.0.1", std::to_string(second.port()));
    _rig.controller.reset();  // joins the worker; its queued completion must not run on a dead controller
    testing_support::drainMainLoop();
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), second.port());
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_TRUE(receivesFrames(second));
}

// The table starts from the two older keys, and every change keeps them on
// the first target, so that an older build reading the file finds it.
TEST_F(BVPreferencesControllerTest, TheTargetTableAddsRemovesRefusesDuplicatesAndKeepsTheOlderKeysInStep) {
    auto& store = _defaults.store();
    QTableWidget* table = _rig.oscGroup()->oscTargetsTable();
    ASSERT_FALSE(store.hasStoredValue(PrefKeyOSCTargets));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), std::to_string(_first.port()));
    const std::string first = "127.0.0.1:" + std::to_string(_first.port());

    UdpReceiver second;
    const std::string secondTarget = "127.0.0.1:" + std::to_string(second.port());
    _rig.oscGroup()->oscPortField()->setText(QString::number(second.port()));
    _rig.oscGroup()->addOSCTarget();
    ASSERT_TRUE(waitForTargetChange());
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(store.stringForKey(PrefKeyOSCTargets), first + ", " + secondTarget);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(text(_rig.oscGroup()->oscChangeCompleteLabel()), BVLocalized("OK"));
    EXPECT_TRUE(receivesFrames(_first));
    EXPECT_TRUE(receivesFrames(second));

    // Refused: a target already in the list (by Add, and by Apply onto another
    // row), and a host that does not resolve. The list stays as it is.
    const std::string duplicate =
        BVLocalizedFormat("PrefOSCTargetDuplicate", {"127.0.0.1", std::to_string(second.port())});
    table->selectRow(0);
    _rig.oscGroup()->oscPortField()->setText(QString::number(second.port()));
    _rig.oscGroup()->addOSCTarget();
    _rig.oscGroup()->oscPortField()->setText(QString::number(second.port()));
    _rig.oscGroup()->commitOSCTargetChange();
    _rig.oscGroup()->oscHostField()->setText("no-such-host.invalid");
    _rig.oscGroup()->addOSCTarget();
    ASSERT_TRUE(waitForTargetChange());
    auto shown = _presenter->sheets();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].error.localizedDescription(), duplicate);
    EXPECT_EQ(shown[1].error.localizedDescription(), duplicate);
    EXPECT_EQ(shown[2].error.localizedDescription(), BVLocalizedFormat("PrefOSCHostNotFound", {"no-such-host.invalid"}));
    EXPECT_EQ(store.stringForKey(PrefKeyOSCTargets), first + ", " + secondTarget);
    EXPECT_EQ(text(_rig.oscGroup()->oscHostField()), "no-such-host.invalid");

    // Removing the first target moves the older keys to the one left.
    table->selectRow(0);
    _rig.oscGroup()->removeOSCTarget();
    EXPECT_EQ(store.stringForKey(PrefKeyOSCTargets), secondTarget);
    EXPECT_EQ(store.integerForKey(PrefKeyOSCTargetPort), second.port());
    EXPECT_EQ(table->rowCount(), 1);
    _first.drain();
    EXPECT_TRUE(receivesFrames(second, 3));
    EXPECT_FALSE(_first.receive(nullptr, 0.0));

    // The list read back by a new store on the same file.
    platform::UserDefaults reread(_defaults.path());
    const std::vector<BVSettings::OSCTarget> expected{{"127.0.0.1", second.port()}};
    EXPECT_EQ(BVSettings::oscTargets(reread), expected);
}

// The Protocol column and choice: a target keeps the transport and profile
// it was stored with, one the output cannot send yet is refused with a sheet
// that names it, and another name for an address and port that is a target
// already ("localhost" for "127.0.0.1") is refused with the duplicate text,
// while putting it in place of that very target is a change like any other.
TEST_F(BVPreferencesControllerTest, ProtocolsAndAnotherNameForATargetThatIsThere) {
    auto& store = _defaults.store();
    QTableWidget* table = _rig.oscGroup()->oscTargetsTable();
    QComboBox* protocol = _rig.oscGroup()->oscProtocolControl();
    const std::string port = std::to_string(_first.port());
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->item(0, 2)->text().toStdString(), "osc.udp 2Dcur");
    EXPECT_EQ(protocol->currentText().toStdString(), "osc.udp 2Dcur");
    ASSERT_EQ(protocol->count(), 6);

    UdpReceiver second;
    for (const char* refused : {"osc.tcp 2Dcur"}) {   // a refusal keeps what was chosen, to be corrected
        _rig.oscGroup()->oscPortField()->setText(QString::number(second.port()));
        protocol->setCurrentIndex(protocol->findText(refused));
        _rig.oscGroup()->addOSCTarget();
        EXPECT_EQ(protocol->currentText().toStdString(), refused);
    }
    protocol->setCurrentIndex(protocol->findText("osc.udp 2Dcur"));
    _rig.oscGroup()->oscHostField()->setText("localhost");
    _rig.oscGroup()->oscPortField()->setText(QString::fromStdString(port));
    _rig.oscGroup()->addOSCTarget();
    ASSERT_TRUE(waitForTargetChange());
    auto shown = _presenter->sheets();
    ASSERT_EQ(shown.size(), 2u);
    const std::string secondPort = std::to_string(second.port());
    EXPECT_EQ(shown[0].error.localizedDescription(),
              BVLocalizedFormat("OSCTargetProtocolNotAvailable",
                                {"osc.tcp://127.0.0.1:" + secondPort + "/2Dcur", "osc.tcp 2Dcur"}));
    EXPECT_EQ(shown[1].error.localizedDescription(), BVLocalizedFormat("PrefOSCTargetDuplicate", {"localhost", port}));
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(_rig.osc->receiverCount(), 1u);

    // In place of the same endpoint's row: accepted, and frames keep coming.
    table->selectRow(0);
    commitTarget("localhost", port);
    ASSERT_TRUE(waitForTargetChange());
    EXPECT_EQ(_presenter->sheets().size(), 2u);
    EXPECT_EQ(store.stringForKey(PrefKeyOSCTargets), "localhost:" + port);
    EXPECT_EQ(_rig.osc->receiverCount(), 1u);
    _first.drain();
    EXPECT_TRUE(receivesFrames(_first));
}

// A name server that takes its time: the window stays usable, the old target
// keeps every frame while the new host is looked up, and the change lands
// when the lookup answers.
TEST_F(BVPreferencesControllerTest, ASlowLookupLeavesTheOldTargetRunningUntilItAnswers) {
    ResolverGate gate;
    UdpReceiver second;
    commitTarget("slow.example", std::to_string(second.port()));
    ASSERT_TRUE(spinUntil([&] { return gate.asked() == 1; }));
    EXPECT_TRUE(_rig.oscGroup()->isChangingOSCTarget());
    EXPECT_FALSE(_rig.oscGroup()->oscCommitButton()->isEnabled());
    EXPECT_FALSE(_rig.oscGroup()->oscAddButton()->isEnabled());
    EXPECT_TRUE(receivesFrames(_first, 5));
    EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "127.0.0.1");

    gate.open();
    ASSERT_TRUE(waitForTargetChange());
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "slow.example");
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyOSCTargetPort), second.port());
    _first.drain();
    EXPECT_TRUE(receivesFrames(second, 3));
    EXPECT_FALSE(_first.receive(nullptr, 0.0));
}

TEST_F(BVPreferencesControllerTest, TheNewChoicesAreStoredAndThePollingRateReadsAsALimitWhenPacedByReports) {
    auto& store = _defaults.store();
    QComboBox* pacing = _rig.controller->framePacingControl();
    QSpinBox* rate = _rig.controller->window()->findChild<QSpinBox*>("framesPerSecondControl");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(pacing->currentIndex(), 0);  // the fallback: "reports"
    EXPECT_EQ(rate->prefix().toStdString(), BVLocalized("PrefFramesPerSecondAtMost"));
    pacing->setCurrentIndex(1);
    emit pacing->activated(1);
    EXPECT_EQ(store.stringForKey(PrefKeyFramePacing), "fixed");
    EXPECT_TRUE(rate->prefix().isEmpty());

    QComboBox* timeTags = _rig.oscGroup()->oscTimeTagsControl();
    EXPECT_EQ(timeTags->currentIndex(), 0);
    timeTags->setCurrentIndex(1);
    emit timeTags->activated(1);
    EXPECT_EQ(store.stringForKey(PrefKeyOSCTimeTags), "immediate");

    QDoubleSpinBox* keepAlive = _rig.controller->keepAliveIntervalControl();
    EXPECT_DOUBLE_EQ(keepAlive->value(), BVSettings::keepAliveInterval(store));
    keepAlive->setValue(0);
    EXPECT_EQ(keepAlive->text().toStdString(), BVLocalized("PrefKeepAliveOff"));
    EXPECT_DOUBLE_EQ(BVSettings::keepAliveInterval(store), 0.0);

    // A word stored elsewhere shows when the window is opened again.
    store.setString(PrefKeyFramePacing, "reports");
    _rig.controller->showWindow();
    EXPECT_EQ(pacing->currentIndex(), 0);
}

TEST_F(BVPreferencesControllerTest, EscapeAndCtrlWCloseTheWindow) {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        _rig.controller->showWindow();
        QWidget* window = _rig.controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Typed into a field, as a person would after editing it.
        QTest::keySequence(_rig.oscGroup()->oscHostField(), keys);
        EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }));
    }
}

// Text typed and not applied is not dropped without asking: Escape asks,
// "Keep Editing" keeps the window and the text, "Discard and Close" closes
// and the stored value comes back.
TEST_F(BVPreferencesControllerTest, EscapeWithUnappliedTextAsksBeforeDroppingIt) {
    _rig.controller->showWindow();
    QWidget* window = _rig.controller->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* field = _rig.flashGroup()->flashXMLServerPortField();
    field->setText("4567");
    auto question = [&] { return window->findChild<QMessageBox*>("unappliedEditsQuestion"); };
    for (const char* choice : {"keep", "discard"}) {
        SCOPED_TRACE(choice);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(field, Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return question() != nullptr && question()->isVisible(); }));
        EXPECT_TRUE(window->isVisible());
        const bool keep = std::string(choice) == "keep";
        for (QAbstractButton* button : question()->buttons()) {
            if ((question()->buttonRole(button) == QMessageBox::RejectRole) == keep) {
                button->click();
                break;
            }
        }
        ASSERT_TRUE(spinUntil([&] { return question() == nullptr; }));
        EXPECT_EQ(window->isVisible(), keep);
        EXPECT_EQ(text(field), keep ? "4567" : std::to_string(_flashPort));
    }
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort), _flashPort);
}

// Adding a target is obvious: the first Add on the selected target opens an
// empty host field (nothing selected, no sheet); Add then adds what was typed.
// Tab leaves the table and reaches Add and Remove; the arrows move inside it.
TEST_F(BVPreferencesControllerTest, AddStartsANewTargetAndTabReachesAddAndRemove) {
    BVOSCPreferencesGroup* osc = _rig.oscGroup();
    QTableWidget* table = osc->oscTargetsTable();
    EXPECT_FALSE(table->tabKeyNavigation());
    osc->addOSCTarget();
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(text(osc->oscHostField()), "");
    EXPECT_FALSE(osc->oscHostField()->placeholderText().isEmpty());
    UdpReceiver second;
    osc->oscHostField()->setText("127.0.0.1");
    osc->oscPortField()->setText(QString::number(second.port()));
    osc->addOSCTarget();
    ASSERT_TRUE(waitForTargetChange());
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_EQ(table->rowCount(), 2);

    QWidget* window = _rig.controller->window();
    std::vector<QWidget*> stops;
    for (QWidget* w = table->nextInFocusChain(); w != table && stops.size() < 12; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->focusProxy() == nullptr) stops.push_back(w);
    }
    EXPECT_NE(std::find(stops.begin(), stops.end(), osc->oscAddButton()), stops.end());
    EXPECT_NE(std::find(stops.begin(), stops.end(), osc->oscRemoveButton()), stops.end());
    // A real Tab press in the table moves the focus out of it.
    window->show();
    window->activateWindow();
    table->setFocus();
    table->setCurrentCell(0, 0);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == table; }));
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table);
    EXPECT_TRUE(window->isAncestorOf(QApplication::focusWidget()));
    window->hide();
}

// Tab walks the groups as they stand, top to bottom ("Tracking", the window's
// own, last), and the window opens on the first group's first control.
TEST_F(BVPreferencesControllerTest, TabWalksTheGroupsFromTopToBottom) {
    QWidget* window = _rig.controller->window();
    auto* layout = qobject_cast<QBoxLayout*>(window->layout());
    ASSERT_NE(layout, nullptr);
    std::vector<QWidget*> shown;  // the groups in layout order
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* group = layout->itemAt(i)->widget()) shown.push_back(group);
    ASSERT_EQ(shown.size(), 4u);  // OSC, Flash XML, WebSocket, Tracking
    EXPECT_EQ(shown.back()->objectName().toStdString(), "trackingGroup");

    std::vector<QWidget*> walked;  // the group of each tab stop, consecutive repeats once
    QWidget* first = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() != nullptr) continue;
        if (first == nullptr) first = w;
        auto group = std::find_if(shown.begin(), shown.end(), [w](QWidget* g) { return g->isAncestorOf(w); });
        ASSERT_NE(group, shown.end()) << w->objectName().toStdString();
        if (walked.empty() || walked.back() != *group) walked.push_back(*group);
    }
    EXPECT_EQ(walked, shown);
    EXPECT_EQ(first, _rig.oscGroup()->oscTargetsTable());
}

// A settings file that cannot be written (here a path below a regular file,
// which no user, not even root, can create): the change takes effect for this
// run, shows "OK", and a sheet says it was not saved and that it lasts only
// until the bridge quits.
TEST(BVPreferencesUnsavedChangeTest, AChangeThatCannotBeStoredGetsItsOwnSheetAndStaysForTheRun) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::UserDefaults store((dir.path() + "/not-a-folder/BrenvoTUIO.conf").toStdString());
    store.registerDefaultsFromResource("UserDefaults", "plist");
    UdpReceiver first, second;
    const std::uint16_t flashPort = freeTcpPort();
    EXPECT_FALSE(store.setString(PrefKeyOSCTargetHost, "127.0.0.1"));
    store.setInteger(PrefKeyOSCTargetPort, first.port());
    store.setInteger(PrefKeyFlashXMLServerPort, flashPort);
    auto presenter = std::make_shared<RecordingPresenter>();
    PreferencesRig rig;
    ASSERT_TRUE(rig.start(store, presenter));

    rig.oscGroup()->oscPortField()->setText(QString::number(second.port()));
    rig.oscGroup()->commitOSCTargetChange();
    ASSERT_TRUE(spinUntil([&] { return !rig.oscGroup()->isChangingOSCTarget() && rig.oscGroup()->oscCommitButton()->isEnabled(); }));
    auto shown = presenter->sheets();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].error.localizedDescription(), BVLocalizedFormat("PrefChangeNotSaved", {store.path()}));
    EXPECT_EQ(rig.oscGroup()->oscPortField()->text().toStdString(), std::to_string(second.port()));
    EXPECT_EQ(rig.oscGroup()->oscChangeCompleteLabel()->text().toStdString(), BVLocalized("OK"));
    EXPECT_EQ(store.integerForKey(PrefKeyOSCTargetPort), second.port());
    EXPECT_TRUE(spinUntil([&] {
        rig.pumpFrame();
        std::vector<std::uint8_t> datagram;
        return second.receive(&datagram, 0.02) && isTUIOBundle(datagram);
    }));

    const std::uint16_t nextFlash = freeTcpPort();
    rig.flashGroup()->flashXMLServerPortField()->setText(QString::number(nextFlash));
    rig.flashGroup()->changeFlashXMLServerPort();
    shown = presenter->sheets();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].error.code, shown[0].error.code);
    EXPECT_EQ(rig.flashGroup()->flashXMLChangeCompleteLabel()->text().toStdString(), BVLocalized("OK"));
    EXPECT_TRUE(canConnectTcp(nextFlash));

    // The tracking controls too, each time: a sheet in the window and a line
    // in the log for every change that was not stored.
    platform::ScopedLogCapture log;
    auto* threshold = rig.controller->window()->findChild<QDoubleSpinBox*>("pixelsForMotionControl");
    ASSERT_NE(threshold, nullptr);
    threshold->setValue(7);
    threshold->setValue(8);
    EXPECT_EQ(presenter->sheets().size(), 4u);
    EXPECT_FLOAT_EQ(store.floatForKey(PrefKeyPixelsForMotion), 8.0f);   // in effect for the run
    std::size_t lines = 0;
    for (const std::string& line : log.messages()) lines += line.find("cannot write the settings file") != std::string::npos;
    EXPECT_EQ(lines, 2u);
    rig.stop();
}
