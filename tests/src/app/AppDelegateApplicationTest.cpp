// The application controller as a person meets it: the device table of the
// main window, the launch with its two alerts, and the termination order.
// Launch builds the real outputs on loopback ports picked at run time; the
// touches come from a fake source that moves one finger.

#include "tests/src/BridgeTestSupport.h"
#include "tests/src/ResolverGate.h"

#include "src/app/AppDelegate.h"
#include "src/app/BVLocalized.h"
#include "src/ui/BVDeviceInfoRows.h"
#include "src/ui/BVMainWindow.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/ui/BVPreferencesController.h"
#include "src/ui/BVTouchScreenPreferencesGroup.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"
#include "src/app/BVQtAlertPresenter.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"
#include "src/outputs/websocket/BVWebSocketOutput.h"
#include "tests/support/MainLoopSpin.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Screen.h"
#include "platform/Thread.h"
#include "nwsim/NWSimControl.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "tests/support/StderrCapture.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QApplication>
#include <QMessageBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QWebSocket>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// One finger that moves 10 pixels every poll; remembers the polling thread and
// what the termination did, in order.
class MovingFingerSource : public BVTouchInputSource {
public:
    bool isReceivingTouchData() override { return true; }
    OVBlobArray currentLabelizedTouches() override {
        // moved() has released _mutex by the time it returns, so reportArrived() runs without the
        // lock. Code that it wakes may call back into this source without blocking on a mutex that
        // is not recursive.
        OVBlobArray touches = moved();
        reportArrived();  // it keeps moving: a device with a report after every poll
        return touches;
    }
    // Steps before it builds the blob, so the first touch is at x 110, not 100. After 1800 the
    // next step gives 1810, which goes back to 100. The label is 1 throughout, so the jump back
    // still belongs to the same finger.
    OVBlobArray moved() {
        std::scoped_lock lock(_mutex);
        _pollingThread = platform::Thread::current();
        _x += 10;
        if (_x > 1800) _x = 100;
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(_x, 400));
        blob->setLabel(OVBlobLabel::labelWithInteger(1));
        return {blob};
    }
    // Writes down whether the polling thread was already cancelled at this moment, which is how a
    // test can check the order of two steps that happen in different objects. A source that was
    // never polled has a null _pollingThread and records the plain "invalidate".
    void invalidate() override {
        std::scoped_lock lock(_mutex);
        _events.push_back(_pollingThread != nullptr && _pollingThread->isCancelled() ? "invalidate after cancel"
                                                                                     : "invalidate");
    }
    // Called from the clean-up function of the registration, not by the source itself. It appends
    // to the same list as invalidate(), so the list shows which of the two came first.
    void recordCleanUp() {
        std::scoped_lock lock(_mutex);
        _events.push_back("cleanUp");
    }
    std::vector<std::string> events() const {
        std::scoped_lock lock(_mutex);
        return _events;
    }
    bool polled() const {
        std::scoped_lock lock(_mutex);
        return _pollingThread != nullptr;
    }

private:
    mutable std::mutex _mutex;
    // Not owned, and null until the first poll, which is what polled() tests. Like the other
    // members it is written on the polling thread and read from the test's thread, hence the mutex
    // around each use.
    platform::Thread* _pollingThread = nullptr;
    float _x = 100;
    std::vector<std::string> _events;
};

// Touch screens that join and leave on a thread of their own, as a source
// with several devices announces them: the list first, then the first
// device's dictionary (or null) to the delegate.
class SeveralScreensSource : public BVTouchInputSource {
public:
    OVBlobArray currentLabelizedTouches() override { return {}; }
    std::vector<BVSenderInfoRef> currentDevicesInfo() const override {
        std::scoped_lock lock(_mutex);
        return _devices;
    }
    // Replaces the whole list, then announces its first entry, or null for an empty list, from a
    // new thread. The lock ends before the announcement because a delegate that asks for
    // currentDevicesInfo() needs the same mutex. The join means that the announcement has been
    // made when this returns, but work it handed to the main thread may still be waiting, so
    // callers spin for the result.
    void setDevices(std::vector<BVSenderInfoRef> devices) {
        BVSenderInfoRef first = devices.empty() ? nullptr : devices.front();
        {
            std::scoped_lock lock(_mutex);
            _devices = std::move(devices);
        }
        std::thread([this, first] { setSenderInfo(first); }).join();
    }

private:
    mutable std::mutex _mutex;
    std::vector<BVSenderInfoRef> _devices;
};

// Recognizes an OSC bundle that carries TUIO cursor messages. The array holds 8 bytes with its
// final zero, and an OSC bundle starts with those 8 and an 8 byte time tag, hence the minimum of
// 16. The size is tested first, so memcmp does not read past a short datagram. The search runs
// over a std::string built from both ends, which zero bytes in the datagram do not cut short.
bool isTUIOBundle(const std::vector<std::uint8_t>& datagram) {
    static const char kBundle[] = "#bundle";
    std::string bytes(datagram.begin(), datagram.end());
    return datagram.size() >= 16 && std::memcmp(datagram.data(), kBundle, sizeof kBundle) == 0 &&
           bytes.find("/tuio/2Dcur") != std::string::npos;
}

} // namespace

// Holds one delegate with a real main window, a recording alert presenter, a UDP receiver as the
// OSC target and the moving finger as touch source. SetUp() stops before the launch, so a test can
// still change the stored ports and targets and then call applicationDidFinishLaunching() itself.
// Settings meant for the launch must be stored before that call.
class AppDelegateApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& store = _defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, _target.port());
        // Ports are picked for each test and stored, so the launch does not depend on fixed port
        // numbers being free on the machine. Tests of a taken port overwrite one of these values.
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
        _window = std::make_unique<BVMainWindow>(store);
        _app = std::make_unique<AppDelegate>(store, _presenter);
        _app->setDeviceInfoTableView(_window->deviceInfoTableView());
        _app->prepareAfterLayoutLoaded();
        _source = std::make_shared<MovingFingerSource>();
        // The registration holds the source weakly, so its two functions do not keep it alive. The
        // factory gives null and the clean-up does nothing once the source is gone.
        std::weak_ptr<MovingFingerSource> source = _source;
        _app->addTouchSource({"scripted", [source](platform::UserDefaults&) { return BVTouchInputSourceRef(source.lock()); },
                            [source] {
                                if (auto s = source.lock()) s->recordCleanUp();
                            }});
    }

    void TearDown() override {
        // Also runs after tests that have terminated the application themselves, so
        // applicationShouldTerminate() must bear a second call. The delegate is destroyed before
        // the window because it was handed the window's table view.
        if (_app) _app->applicationShouldTerminate();
        _app.reset();
        _window.reset();
    }

    QString cell(int row, int column) const {
        QAbstractItemModel* model = _window->deviceInfoTableView()->model();
        return model->index(row, column).data().toString();
    }

    // Drops datagrams that are not TUIO bundles and keeps trying until one is or the spin gives
    // up. Each receive gets a short limit of 0.02, so the spin regains control between tries and
    // the main loop is not held up by a silent socket.
    bool targetReceivesFrames(UdpReceiver& receiver) {
        std::vector<std::uint8_t> datagram;
        return spinUntil([&] { return receiver.receive(&datagram, 0.02) && isTUIOBundle(datagram); });
    }

    TempDefaults _defaults;
    std::shared_ptr<RecordingPresenter> _presenter = std::make_shared<RecordingPresenter>();
    UdpReceiver _target;
    std::unique_ptr<BVMainWindow> _window;
    std::unique_ptr<AppDelegate> _app;
    std::shared_ptr<MovingFingerSource> _source;
};

// Nothing has been launched here, so no source has reported and the rows come from the delegate
// alone. The name row has a text of its own for the missing device; the other four fall back to
// the general one.
TEST_F(AppDelegateApplicationTest, TheDeviceTableBeforeAnyReportSaysNoDeviceThenNotAvailable) {
    QAbstractItemModel* model = _window->deviceInfoTableView()->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 5);
    ASSERT_EQ(model->columnCount(), 2);
    const char* labels[] = {"SenderNameLabel", "SenderSerialNumberLabel", "SenderFirmwareVersionLabel", "SenderModel",
                            "SenderProductID"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(cell(row, 0).toStdString(), BVLocalized(labels[row]));
        EXPECT_EQ(cell(row, 1).toStdString(), BVLocalized(row == 0 ? "NoDevice" : "N/A"));
    }
}

TEST_F(AppDelegateApplicationTest, AReportFromThePollingThreadFillsTheTableOnTheMainThread) {
    // Holds no model, so row 3 has to fall back, and one entry with the value "ignored" that none
    // of the five rows may show.
    auto info = std::make_shared<BVSenderInfo>(BVSenderInfo{
        {kTISSenderName, "NextWindow-compatible touch screen"}, {kTISSenderSerialNumber, "123456"},
        {kTISSenderFirmwareVersion, "2.98"}, {kTISSenderProductID, "1"}, {kTISSenderVersion, "ignored"}});
    std::thread reporter([&] { _app->touchInputSourceSenderInfoDidChange(nullptr, info); });
    reporter.join();
    // The join above proves only that the report was made. The table changes on the main thread,
    // so it has to be spun for. Once the name is there, the other rows can be read directly, as
    // they come from the same dictionary.
    ASSERT_TRUE(spinUntil([&] { return cell(0, 1) == "NextWindow-compatible touch screen"; }));
    EXPECT_EQ(cell(1, 1), "123456");
    EXPECT_EQ(cell(2, 1), "2.98");
    EXPECT_EQ(cell(3, 1).toStdString(), BVLocalized("N/A"));  // no model entry
    EXPECT_EQ(cell(4, 1), "1");

    // The device went away.
    _app->touchInputSourceSenderInfoDidChange(nullptr, nullptr);
    ASSERT_TRUE(spinUntil([&] { return cell(0, 1).toStdString() == BVLocalized("NoDevice"); }));
}

// Two touch screens in use: a group of rows for each, headed (in bold) by its
// number and name; a join and a leave reach the table (and the log) on the
// main thread.
TEST_F(AppDelegateApplicationTest, TheDeviceTableShowsEveryDeviceInUseAndFollowsJoinsAndLeaves) {
    auto source = std::make_shared<SeveralScreensSource>();
    // Installed without a launch, so this source takes the place of the scripted one and the table
    // changes only when setDevices() announces something.
    _app->setInputSource(source);
    source->setDelegate(_app.get());
    const auto left = std::make_shared<BVSenderInfo>(BVSenderInfo{{kBVSenderDeviceNumber, "1"}, {kTISSenderName, "Left Screen"},
        {kBVSenderDeviceNode, "/dev/input/event5"}, {kBVSenderIdentity, "0eef:7224"}});
    const auto right = std::make_shared<BVSenderInfo>(BVSenderInfo{{kBVSenderDeviceNumber, "2"}, {kTISSenderName, "Right Screen"},
        {kTISSenderSerialNumber, "B2"}, {kBVSenderIdentity, "0eef:7225:B2"}});
    const std::string na = BVLocalized("N/A");
    auto label = [](const std::string& key) { return BVLocalizedLabelForDeviceInfoKey(key); };
    auto heading = [](const char* number) { return BVLocalizedFormat("DeviceTableHeading", {number}); };
    // A heading formatted with an empty number. It serves as the common start of the headings,
    // which holds as long as the localized format has nothing after the number.
    const std::string headingPrefix = BVLocalizedFormat("DeviceTableHeading", {""});  // headings alone in bold
    using Table = std::vector<std::pair<std::string, std::string>>;
    auto table = [&] {
        Table shown;
        for (int row = 0; row < _window->deviceInfoTableView()->model()->rowCount(); ++row)
            shown.emplace_back(cell(row, 0).toStdString(), cell(row, 1).toStdString());
        return shown;
    };
    const std::vector<std::string> fiveKeys = {kTISSenderName, kTISSenderSerialNumber, kTISSenderFirmwareVersion,
                                               kTISSenderModel, kTISSenderProductID};
    // A single device has no heading: its first row carries the ordinary name label although its
    // number is still 2. It has no device node, so there are five rows and not six.
    const Table onlyRight = {{label(fiveKeys[0]), "Right Screen"}, {label(fiveKeys[1]), "B2"}, {label(fiveKeys[2]), na},
                             {label(fiveKeys[3]), na}, {label(fiveKeys[4]), na}};
    // With two devices the heading takes the place of the name row, and the name stands beside it.
    // The left screen has a sixth row for its device node, the right one has none, so the table is
    // 6 + 5 = 11 rows, with the headings in rows 0 and 6.
    const Table both = {{heading("1"), "Left Screen"}, {label(fiveKeys[1]), na}, {label(fiveKeys[2]), na},
                        {label(fiveKeys[3]), na}, {label(fiveKeys[4]), na}, {label(kBVSenderDeviceNode), "/dev/input/event5"},
                        {heading("2"), "Right Screen"}, {label(fiveKeys[1]), "B2"}, {label(fiveKeys[2]), na},
                        {label(fiveKeys[3]), na}, {label(fiveKeys[4]), na}};
    const Table single;  // checked apart: its rows as ever, no heading
    Table none;
    for (const std::string& key : fiveKeys) none.emplace_back(label(key), key == kTISSenderName ? BVLocalized("NoDevice") : na);

    // Started before the first join, so that its line is captured too.
    testing_support::OutputCapture log(STDERR_FILENO, stderr);
    struct Step {
        const char* what;
        std::vector<BVSenderInfoRef> devices;
        // A reference, not a copy: the loop below recognizes one of the tables by its address. The
        // tables must therefore be declared before the steps and outlive them.
        const Table& expected;
    };
    const Step steps[] = {{"the left one joins", {left}, single}, {"the right one joins", {left, right}, both},
                          {"the left one leaves", {right}, onlyRight}, {"the right one leaves", {}, none}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        source->setDevices(step.devices);
        // Compares addresses, not contents. The table called single is an empty marker for the
        // step whose rows are checked one by one instead of as a whole.
        if (&step.expected == &single) {
            ASSERT_TRUE(spinUntil([&] { return cell(0, 1) == "Left Screen"; }));
            EXPECT_EQ(cell(0, 0).toStdString(), label(kTISSenderName));
            // The five standing rows and the device node's row.
            EXPECT_EQ(table().size(), 6u);
        } else {
            ASSERT_TRUE(spinUntil([&] { return table() == step.expected; })) << testing::PrintToString(table());
        }
        for (int row = 0; row < static_cast<int>(table().size()); ++row) {
            const QVariant font = _window->deviceInfoTableView()->model()->index(row, 0).data(Qt::FontRole);
            // True when the label starts with the heading prefix: rfind with position 0 can match
            // only at the start. An ordinary row may have no font at all, so the check above tests
            // for a valid value before it asks for bold.
            const bool heading = table()[static_cast<std::size_t>(row)].first.rfind(headingPrefix, 0) == 0;
            EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), heading) << row;
        }
        // The delegate's own list must follow as well as the table: 1, 2, 1 and 0 devices over the
        // four steps.
        EXPECT_EQ(_app->devicesInUse().size(), step.devices.size());
    }
    // Read once after the last step, so the lines of all the joins and leaves are in it. The right
    // screen has no device node and so no parentheses in its lines, and it joins as device 2.
    const std::string said = log.text();
    for (const char* line : {"touch device in use: Left Screen (/dev/input/event5); device 1",
                             "touch device in use: Right Screen; device 2", "touch device gone: Left Screen (/dev/input/event5)",
                             "touch device gone: Right Screen"}) {
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    }
    // Detaches the delegate before the test ends, so the source can no longer announce to it. The
    // type is spelled out because a bare nullptr gives the template nothing to deduce it from.
    source->setDelegate<AppDelegate>(nullptr);
}

// The Preferences window open while touch screens join and leave: its device
// choice lists those in use as they come and go.
TEST_F(AppDelegateApplicationTest, ThePreferencesDeviceChoiceFollowsJoinsAndLeaves) {
    // The launch comes first because the Preferences controller is taken from the delegate right
    // after it.
    _app->applicationDidFinishLaunching();
    BVPreferencesController* preferences = _app->preferencesController();
    preferences->showWindow();
    auto* group = preferences->group<BVTouchScreenPreferencesGroup>();
    ASSERT_NE(group, nullptr);
    auto source = std::make_shared<SeveralScreensSource>();
    // Has to follow the launch, which sets up the registered scripted source; this call then puts
    // the source with several screens in its place.
    _app->setInputSource(source);
    source->setDelegate(_app.get());
    auto screen = [](const char* number, const char* name, const char* identity) {
        return std::make_shared<BVSenderInfo>(
            BVSenderInfo{{kBVSenderDeviceNumber, number}, {kTISSenderName, name}, {kBVSenderIdentity, identity}});
    };
    auto listed = [&] {
        QStringList items;
        // Starts at 1 because entry 0 is not one of the touch screens: with two devices the
        // control counts 3 entries and this gives 2.
        for (int i = 1; i < group->deviceControl()->count(); ++i) items << group->deviceControl()->itemText(i);
        return items;
    };
    // The announcement carries only the first dictionary, the left screen's. That the right one is
    // listed too shows that the choice does not rest on the announced dictionary alone.
    source->setDevices({screen("1", "Left Screen", "0eef:7224"), screen("2", "Right Screen", "0eef:7225")});
    ASSERT_TRUE(spinUntil([&] { return listed() == QStringList{"Left Screen — 0eef:7224", "Right Screen — 0eef:7225"}; }))
        << listed().join('|').toStdString();
    // The right screen keeps its number 2 and becomes the first of the list. Its entry must stay
    // as it was while the left one's goes.
    source->setDevices({screen("2", "Right Screen", "0eef:7225")});
    ASSERT_TRUE(spinUntil([&] { return listed() == QStringList{"Right Screen — 0eef:7225"}; }))
        << listed().join('|').toStdString();
    source->setDelegate<AppDelegate>(nullptr);
}

// The delegate answers only for its own table and the columns it knows. Rows -1 and 5 lie just
// outside the valid range 0 to 4 and give no value. For another table it reports 0 rows and no
// values, but it does not forbid selection there, since its refusal concerns the device table
// alone.
TEST_F(AppDelegateApplicationTest, OtherColumnsAndOtherTablesStayEmptyAndRowsCannotBeSelected) {
    QTableView* table = _window->deviceInfoTableView();
    EXPECT_EQ(_app->tableViewObjectValue(table, "other", 0), std::nullopt);
    EXPECT_EQ(_app->tableViewObjectValue(table, "data", -1), std::nullopt);
    EXPECT_EQ(_app->tableViewObjectValue(table, "labels", 5), std::nullopt);
    QTableView otherTable;
    EXPECT_EQ(_app->numberOfRowsInTableView(&otherTable), 0);
    EXPECT_EQ(_app->tableViewObjectValue(&otherTable, "labels", 0), std::nullopt);
    EXPECT_TRUE(_app->tableViewShouldSelectRow(&otherTable, 0));
    EXPECT_FALSE(_app->tableViewShouldSelectRow(table, 0));

    // The clicks below aim at the centers of cells, so the window has to be on screen and laid out
    // before visualRect() is of use.
    _window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
    for (int row = 0; row < 5; ++row) {
        QModelIndex index = table->model()->index(row, 1);
        // The missing flag is what keeps a row from being selected. The click and selectAll() then
        // try the two ways a user has, and the selection must still be empty at the end.
        EXPECT_FALSE(table->model()->flags(index).testFlag(Qt::ItemIsSelectable));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    }
    table->selectAll();
    EXPECT_FALSE(table->selectionModel()->hasSelection());
}

TEST_F(AppDelegateApplicationTest, ATakenFlashPortAtLaunchGivesItsAlertAndOSCStillWorks) {
    // Keeps the port occupied until the test ends. It must be listening before the launch, and its
    // number replaces the free one that SetUp() stored.
    TcpListener taken(true);
    _defaults.store().setInteger(PrefKeyFlashXMLServerPort, taken.port());
    _app->applicationDidFinishLaunching();
    // Read without spinning: the Flash server's failure is reported within the launch call itself,
    // unlike a failed lookup of an OSC host, which answers later.
    auto alerts = _presenter->alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, BVLocalized("SetupFlashXMLSocketError"));
    // The port, the reason in words, and what to do in the window.
    EXPECT_TRUE(saysAll(alerts[0].informativeText, {"port " + std::to_string(taken.port()), "address already in use",
                                                    BVLocalized("SetupPortRemedyWindow")}));
    EXPECT_EQ(alerts[0].buttonTitles, std::vector<std::string>{BVLocalized("Alright")});
    EXPECT_TRUE(targetReceivesFrames(_target));
    // A failure at launch is told by an alert. Sheets belong to changes made in the Preferences
    // window, which is not used here.
    EXPECT_TRUE(_presenter->sheets().empty());
}

// Under a task limit: the Flash server's socket thread and the WebSocket
// output's thread refused at launch. Each alert says a thread was refused,
// not that a port may be in use; the OSC output runs.
TEST_F(AppDelegateApplicationTest, ThreadsRefusedAtLaunchAreSaidAsThatAndOSCStillWorks) {
    // Refuses threads by name: returning true makes the start of that thread fail, and all others
    // start as usual, the OSC output's and the polling one among them. The hook is static and
    // would outlast this test, so it is taken out straight after the launch.
    platform::Thread::setStartFailureHookForTesting(
        [](const std::string& name) { return name == "xml-server" || name == "ws-out"; });
    _app->applicationDidFinishLaunching();
    platform::Thread::setStartFailureHookForTesting(nullptr);
    auto alerts = _presenter->alerts();
    // The order is part of the check: the Flash output's alert comes first, the WebSocket output's
    // second.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].messageText, BVLocalized("SetupFlashXMLSocketError"));
    EXPECT_EQ(alerts[0].informativeText,
              BVLocalizedFormat("SetupOutputThreadRefusedDesc", {BVLocalized("OutputStateFlashTitle")}));
    EXPECT_EQ(alerts[1].messageText, BVLocalized("SetupWebSocketServerError"));
    EXPECT_EQ(alerts[1].informativeText,
              BVLocalizedFormat("SetupOutputThreadRefusedDesc", {BVLocalized("OutputStateWebSocketTitle")}));
    // The same two titles also head the alerts for a taken port, so the text has to make the
    // difference.
    for (const auto& alert : alerts) EXPECT_EQ(alert.informativeText.find("in use"), std::string::npos);
    EXPECT_TRUE(targetReceivesFrames(_target));
}

// A launch alert holds nothing up: launch returns with the alert still up
// (the application's own message box), and the touches go out meanwhile.
TEST_F(AppDelegateApplicationTest, FramesFlowWhileALaunchAlertIsUp) {
    TcpListener taken(true);
    _defaults.store().setInteger(PrefKeyFlashXMLServerPort, taken.port());
    // The fixture's delegate is ended explicitly first, because the assignment below builds the
    // new one before it destroys the old one. The new delegate shows real message boxes instead of
    // recording them.
    _app->applicationShouldTerminate();
    _app = std::make_unique<AppDelegate>(_defaults.store(), std::make_shared<BVQtAlertPresenter>(true));
    _app->prepareAfterLayoutLoaded();
    _app->addTouchSource({"scripted", [source = _source](platform::UserDefaults&) { return source; }, [] {}});
    _app->applicationDidFinishLaunching();
    // Finds the alert among the top-level widgets by its object name and visibility. It searches
    // anew each time, so after the click the test does not touch a box that may have been deleted.
    auto openAlert = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->objectName() == "launchAlert" && box->isVisible()) return box;
        }
        // The cast gives both returns the same type; a bare nullptr would make the deduced return
        // types of the lambda differ.
        return static_cast<QMessageBox*>(nullptr);
    };
    // Reaching this line with the box visible shows that the launch did not wait for an answer. A
    // box run modally inside the launch would have kept the call above from returning.
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().contains("address already in use")) << box->informativeText().toStdString();
    EXPECT_TRUE(targetReceivesFrames(_target));
    EXPECT_EQ(openAlert(), box);   // still up while the frames flow
    // Clicks OK where the box has that standard button, otherwise its first button, so the alert
    // is closed whichever kind of button it was given.
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().front()->click();
    EXPECT_TRUE(spinUntil([&] { return openAlert() == nullptr; }));
}

// "FlashXMLServerPort" 0 turns the Flash output off: no server, no alert, and
// its state says off (not a failure); the other outputs send.
TEST_F(AppDelegateApplicationTest, FlashPortZeroAtLaunchIsOffWithoutAnAlert) {
    _defaults.store().setInteger(PrefKeyFlashXMLServerPort, 0);
    _app->applicationDidFinishLaunching();
    EXPECT_TRUE(targetReceivesFrames(_target));
    EXPECT_TRUE(_presenter->alerts().empty());
    auto* flash = _app->chain().output<BVFlashXMLOutput>();
    ASSERT_NE(flash, nullptr);
    // The output and its distributor exist even when switched off; only the server is missing.
    // Code that uses server() must therefore be ready for null.
    EXPECT_EQ(flash->flashXMLDistributor()->server(), nullptr);
    const BVOutputState state = flash->state();
    // Not running is true of a failure as well, so the off flag and the reason are what tell a
    // deliberate 0 from a server that could not start.
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.off);
    EXPECT_EQ(state.reason, BVLocalized("OutputStateFlashOff"));
}

// The WebSocket server's port taken at launch: its alert, the other outputs
// run, and its Preferences group brings it up on another port (the refusals
// first: a taken port and a number that is no port give sheets and change
// nothing). Then a browser gets the frames, and 0 turns the server off.
TEST_F(AppDelegateApplicationTest, ATakenWebSocketPortAtLaunchGivesItsAlertAndServesOnceItsPortIsChanged) {
    TcpListener taken(true);
    _defaults.store().setInteger(PrefKeyWebSocketServerPort, taken.port());
    _app->applicationDidFinishLaunching();
    auto alerts = _presenter->alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, BVLocalized("SetupWebSocketServerError"));
    EXPECT_TRUE(saysAll(alerts[0].informativeText, {"port " + std::to_string(taken.port()), "already in use",
                                                    BVLocalized("SetupPortRemedyWindow")}));
    EXPECT_EQ(alerts[0].buttonTitles, std::vector<std::string>{BVLocalized("Alright")});
    EXPECT_TRUE(targetReceivesFrames(_target));
    auto* output = _app->chain().output<BVWebSocketOutput>();
    ASSERT_NE(output, nullptr);
    // The output is still part of the chain after its failure, which is what lets the Preferences
    // group start it later without a new launch.
    EXPECT_FALSE(output->isServing());

    BVPreferencesController* preferences = _app->preferencesController();
    preferences->showWindow();
    auto* group = preferences->window()->findChild<QGroupBox*>("webSocketGroup");
    ASSERT_NE(group, nullptr);
    auto* field = group->findChild<QLineEdit*>("webSocketServerPortField");
    ASSERT_NE(field, nullptr);
    // The field shows the stored port although nothing serves on it, and it is also the value that
    // each refused entry below must return to.
    EXPECT_EQ(field->text().toStdString(), std::to_string(taken.port()));
    const std::uint16_t freePort = freeTcpPort();
    struct Refused {
        std::string typed;
        std::string message;
    };
    // Three entries that must be refused: 70000 lies above 65535, -1 lies below 0, and the last is
    // a proper port number that the running Flash server occupies. For the first two the sheet
    // gives the general text, for the last it has to name the port.
    const Refused refusals[] = {
        {"70000", BVLocalized("PrefWebSocketPortInvalid")},
        {"-1", BVLocalized("PrefWebSocketPortInvalid")},
        {std::to_string(_defaults.store().integerForKey(PrefKeyFlashXMLServerPort)), std::to_string(
            _defaults.store().integerForKey(PrefKeyFlashXMLServerPort))},  // the Flash server holds it
    };
    for (const Refused& refused : refusals) {
        SCOPED_TRACE(refused.typed);
        // Counted anew for each entry, so that each refusal must add exactly one sheet and the
        // newest one is the one examined.
        const std::size_t sheetsBefore = _presenter->sheets().size();
        field->setText(QString::fromStdString(refused.typed));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(_presenter->sheets().size(), sheetsBefore + 1);
        EXPECT_NE(_presenter->sheets().back().error.localizedDescription().find(refused.message), std::string::npos)
            << _presenter->sheets().back().error.localizedDescription();
        // A refused entry leaves no trace: the field goes back, the stored port stays and the
        // server remains down.
        EXPECT_EQ(field->text().toStdString(), std::to_string(taken.port()));
        EXPECT_EQ(_defaults.store().integerForKey(PrefKeyWebSocketServerPort), taken.port());
        EXPECT_FALSE(output->isServing());
    }

    field->setText(QString::number(freePort));
    // This time the change is committed with the group's button instead of the Return key. The
    // search gives no name, so it takes the first button found in the group.
    QTest::mouseClick(group->findChild<QPushButton*>(), Qt::LeftButton);
    // No spin is needed: the server is up and the new port stored by the time the click returns.
    EXPECT_TRUE(output->isServing());
    EXPECT_EQ(output->port(), freePort);
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyWebSocketServerPort), freePort);
    auto labels = group->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text().toStdString() == BVLocalized("OK"); }));
    QWebSocket browser;
    int messages = 0;
    QObject::connect(&browser, &QWebSocket::binaryMessageReceived, [&](const QByteArray&) { ++messages; });
    browser.open(QUrl(QString("ws://127.0.0.1:%1").arg(freePort)));
    // The connection and the frames arrive through the Qt event loop, so the count can rise only
    // while the loop is being run.
    EXPECT_TRUE(spinUntil([&] { return messages > 0; })) << "no frame reached the browser";

    // Entering 0 has effects on three sides: the store keeps 0, the connected browser is dropped,
    // and the port accepts no new connection. The browser learns of it through the event loop,
    // hence the spin for its state.
    field->setText("0");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(output->isServing());
    EXPECT_EQ(_defaults.store().integerForKey(PrefKeyWebSocketServerPort), 0);
    EXPECT_TRUE(spinUntil([&] { return browser.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(canConnectTcp(freePort));
}

TEST_F(AppDelegateApplicationTest, BothLaunchFailuresGiveTwoAlertsInLaunchOrderAndTheProgramGoesOn) {
    // The Flash port and the OSC host are both made unusable. The first fails during the launch
    // call and the second only when the lookup answers, so the alerts come in that order.
    TcpListener taken(true);
    _defaults.store().setInteger(PrefKeyFlashXMLServerPort, taken.port());
    _defaults.store().setString(PrefKeyOSCTargetHost, "no-such-host.invalid");
    _app->applicationDidFinishLaunching();
    // The OSC target's host is looked up off the main thread: its alert comes when the lookup answers.
    EXPECT_TRUE(spinUntil([&] { return _presenter->alerts().size() >= 2; }));
    auto alerts = _presenter->alerts();
    // The spin above accepts two or more, so the exact count is checked here.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].messageText, BVLocalized("SetupFlashXMLSocketError"));
    EXPECT_EQ(alerts[1].messageText, BVLocalized("SetupTUIOTargetError"));
    EXPECT_TRUE(saysAll(alerts[1].informativeText, {"no-such-host.invalid", std::to_string(_target.port()),
                                                    "could not be found", BVLocalized("SetupTUIOTargetRemedyWindow")}));
    EXPECT_TRUE(spinUntil([&] { return _source->polled(); }));
    // A target set in the Preferences window afterwards gets the frames.
    BVPreferencesController* preferences = _app->preferencesController();
    preferences->showWindow();
    auto* osc = preferences->group<BVOSCPreferencesGroup>();
    ASSERT_NE(osc, nullptr);
    // Only the host is typed. The port stays that of the fixture's receiver, so the frames arrive
    // there once the host is usable.
    osc->oscHostField()->setText("127.0.0.1");
    osc->commitOSCTargetChange();
    // The commit only starts the change; its answer comes later. Both conditions are awaited
    // because the sheets and the frames below mean something only when the change is over.
    ASSERT_TRUE(spinUntil([&] { return !osc->isChangingOSCTarget() && osc->oscCommitButton()->isEnabled(); }));
    EXPECT_TRUE(_presenter->sheets().empty());
    EXPECT_TRUE(targetReceivesFrames(_target));
}

TEST_F(AppDelegateApplicationTest, AnUnusableOSCTargetAtLaunchGivesItsAlertWithHostAndPort) {
    struct Case {
        std::string host;
        // A general value and not a number, so that a port stored as text can be tried too. The
        // text "abc" reads as 0, which is why its expected port text is "0".
        platform::DefaultsValue port;
        std::string portText;
        std::string reason;   // said as what it is
        bool windows = true;  // else the remedy names the option and the setting
    };
    // Covers a host that is not found, with and without windows, a name that cannot be a host, and
    // ports outside 1 to 65535. The second case differs from the first in its windows flag alone,
    // which changes the expected remedy from the Preferences window to the command line option and
    // the settings file.
    const Case cases[] = {
        {"no-such-host.invalid", std::int64_t{3334}, "3334", "The host no-such-host.invalid could not be found."},
        {"no-such-host.invalid", std::int64_t{3334}, "3334", "could not be found", false},
        {"two words", std::int64_t{3334}, "3334", "\"two words\" cannot name a host."},
        {"127.0.0.1", std::int64_t{0}, "0", "0 is not a port from 1 to 65535."},
        {"127.0.0.1", std::int64_t{70000}, "70000", "70000 is not a port"},
        {"127.0.0.1", std::string("abc"), "0", "0 is not a port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host + " " + c.portText);
        // Each case gets a store, a presenter and a delegate of its own, so that one alert is the
        // exact count each time. The fixture's own delegate is not launched here.
        TempDefaults defaults;
        defaults.store().setString(PrefKeyOSCTargetHost, c.host);
        defaults.store().setObject(PrefKeyOSCTargetPort, c.port);
        defaults.store().setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        defaults.store().setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
        auto presenter = std::make_shared<RecordingPresenter>();
        presenter->windows = c.windows;
        auto source = std::make_shared<MovingFingerSource>();
        AppDelegate app(defaults.store(), presenter);
        app.prepareAfterLayoutLoaded();
        app.addTouchSource({"scripted", [source](platform::UserDefaults&) { return source; }, [] {}});
        app.applicationDidFinishLaunching();
        // Waits in the same way for all cases, whether the alert is raised during the launch or
        // when a lookup answers.
        EXPECT_TRUE(spinUntil([&] { return !presenter->alerts().empty(); }));
        auto alerts = presenter->alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, BVLocalized("SetupTUIOTargetError"));
        const std::string remedy = c.windows ? BVLocalized("SetupTUIOTargetRemedyWindow")
                                             : "--osc HOST:PORT, or set OSCTargets in " + defaults.store().path();
        EXPECT_TRUE(saysAll(alerts[0].informativeText, {c.host, "port " + c.portText, c.reason, remedy}));
        // The window's state line says it is not sending, and why.
        const BVOutputState state = app.chain().output<BVOSCOutput>()->state();
        EXPECT_TRUE(state.notSending);
        EXPECT_TRUE(saysAll(state.reason, {c.reason}));
        EXPECT_EQ(alerts[0].buttonTitles, std::vector<std::string>{BVLocalized("Alright")});
        // The program goes on: the touches are polled, the store is as it was.
        EXPECT_TRUE(spinUntil([&] { return source->polled(); }));
        EXPECT_EQ(defaults.store().stringForKey(PrefKeyOSCTargetHost), c.host);
        // Ends the application before the next case begins, and before the locals that it uses go
        // out of scope.
        app.applicationShouldTerminate();
    }
}

TEST_F(AppDelegateApplicationTest, LaunchWithTheStoredSettingsShowsNoAlertAndSendsFrames) {
    _app->applicationDidFinishLaunching();
    EXPECT_TRUE(_presenter->alerts().empty());
    EXPECT_TRUE(targetReceivesFrames(_target));
    ASSERT_NE(_app->preferencesController(), nullptr);
    // The launch creates the controller; the window is checked for being visible only after this
    // call.
    _app->showPreferences(nullptr);
    EXPECT_TRUE(_app->preferencesController()->window()->isVisible());
}

TEST_F(AppDelegateApplicationTest, BothOutputsFollowPixelsForMotionAndAnUnusableValueGivesTheFallback) {
    // Text that is no number is stored before the launch. Both outputs must then use 3, while the
    // stored text stays as it was and is not replaced by the fallback.
    _defaults.store().setObject(PrefKeyPixelsForMotion, std::string("lots"));
    _app->applicationDidFinishLaunching();
    auto osc = _app->preferencesController()->group<BVOSCPreferencesGroup>()->oscDistributor();
    auto flash = _app->preferencesController()->group<BVFlashXMLPreferencesGroup>()->flashXMLDistributor();
    ASSERT_TRUE(osc && flash);
    EXPECT_FLOAT_EQ(osc->motionThreshold(), 3.0f);
    EXPECT_FLOAT_EQ(flash->motionThreshold(), 3.0f);
    EXPECT_EQ(_defaults.store().stringForKey(PrefKeyPixelsForMotion), "lots");
    // 12.5 is taken as it is. -4 and 1e9 are numbers outside the accepted range and give the
    // fallback 3. 0 is accepted and must give 0, so a fallback for every value that counts as
    // false would be wrong.
    const std::pair<platform::DefaultsValue, float> changes[] = {
        {12.5, 12.5f}, {-4.0, 3.0f}, {1e9, 3.0f}, {std::int64_t{0}, 0.0f}};
    for (const auto& [value, expected] : changes) {
        _defaults.store().setObject(PrefKeyPixelsForMotion, value);
        // Read directly after the store changed, with no spin: both running distributors must have
        // the new threshold as soon as setObject() returns.
        EXPECT_FLOAT_EQ(osc->motionThreshold(), expected);
        EXPECT_FLOAT_EQ(flash->motionThreshold(), expected);
    }
}

TEST_F(AppDelegateApplicationTest, TerminationCancelsThePollingThreadThenInvalidatesTheSourceThenCleansUp) {
    _app->applicationDidFinishLaunching();
    // Without a poll the source would know no polling thread, and it would record a plain
    // "invalidate" even if the cancel came first.
    ASSERT_TRUE(spinUntil([&] { return _source->polled(); }));
    EXPECT_TRUE(_app->applicationShouldTerminate());
    // Compares the whole list, so the order counts and a second invalidate or clean-up would fail
    // as well.
    EXPECT_EQ(_source->events(), (std::vector<std::string>{"invalidate after cancel", "cleanUp"}));
    EXPECT_EQ(_app->inputSource(), nullptr);
    EXPECT_FALSE(_app->isPollingLoopRunning());
    EXPECT_TRUE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

// The launch with the real NextWindow source on the stand-in library: the
// table shows the device, touches reach the OSC target, and quitting closes
// the device and unloads the library.
class AppDelegateWithNextWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loaded library and the simulated devices are shared by the whole process. Both are
        // reset before and after each test, the source first, so that it lets go of the library
        // before the simulated devices are cleared.
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        // A fixed main screen, so that the result does not depend on the machine's own. It would
        // stay in force for later tests, hence the clearing in TearDown().
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
    }
    void TearDown() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
};

TEST_F(AppDelegateWithNextWindowTest, TheTableShowsTheDeviceTouchesGoOutAndQuittingCleansUp) {
    // These values come back in the table below: 123456 as the serial number, 7 as the model, 3
    // and 14 together as the firmware version "3.14", and 1 as the product ID.
    const NWDeviceInfo info{123456, 7, 3, 14, 1, 0x1926};
    ASSERT_EQ(NWSimAddDevice(1, &info, 0), 1);
    TempDefaults defaults;
    UdpReceiver target;
    defaults.store().setInteger(PrefKeyOSCTargetPort, target.port());
    defaults.store().setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
    defaults.store().setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
    auto presenter = std::make_shared<RecordingPresenter>();
    // Declared before the delegate and so destroyed after it, as the delegate is given this
    // window's table view.
    BVMainWindow window(defaults.store());
    AppDelegate app(defaults.store(), presenter);
    app.setDeviceInfoTableView(window.deviceInfoTableView());
    app.prepareAfterLayoutLoaded();
    app.addTouchSource(BVNextwindowTouchInputSource::registration());
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(presenter->alerts().empty());

    // A touch in slot 0, held down: the polling thread reads it, which also
    // announces the device to the table.
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    report.packetID = 1;
    report.touchCount = 1;
    report.touches[0] = NWSimTouch{0, 500, 300, TE_TOUCH_DOWN};
    // The device must have been opened by the launch before a report can reach the source. The
    // wait that follows lets the simulation finish the delivery before the table is examined.
    ASSERT_EQ(NWSimDeliverReport(1, &report), 1);
    ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    QAbstractItemModel* model = window.deviceInfoTableView()->model();
    auto cell = [&](int row) { return model->index(row, 1).data().toString().toStdString(); };
    ASSERT_TRUE(spinUntil([&] { return cell(0) == BVLocalized("NextwindowCompatibleDevice"); }));
    EXPECT_EQ(cell(0), "NextWindow-compatible touch screen");
    EXPECT_EQ(cell(1), "123456");
    // The surface the touches are made on (the library's display), which the
    // live view takes its shape from, whatever the X screen's shape.
    ASSERT_NE(app.deviceInfo(), nullptr);
    // Tests for the key first because at() throws when it is missing; a missing size compares as
    // an empty string and fails the expectation instead.
    EXPECT_EQ(app.deviceInfo()->count(kBVSenderSurfaceSize) ? app.deviceInfo()->at(kBVSenderSurfaceSize) : "", "1920x1080");
    EXPECT_EQ(cell(2), "3.14");
    EXPECT_EQ(cell(3), "7");
    EXPECT_EQ(cell(4), "1");
    std::vector<std::uint8_t> datagram;
    EXPECT_TRUE(spinUntil([&] { return target.receive(&datagram, 0.02) && isTUIOBundle(datagram); }));

    // Checked before quitting, since otherwise the closed device below would prove nothing.
    ASSERT_TRUE(NWSimIsDeviceOpen(1));
    EXPECT_TRUE(app.applicationShouldTerminate());
    EXPECT_FALSE(app.isPollingLoopRunning());
    EXPECT_EQ(app.inputSource(), nullptr);
    EXPECT_FALSE(NWSimIsDeviceOpen(1));
    EXPECT_FALSE(BVNextwindowTouchInputSource::isLibraryLoaded());
}

// A name server that never answers: launch goes on (the Flash output serves,
// touches are polled), the second OSC target is unaffected, and quitting in
// the middle of the lookup (also of one started from Preferences) neither
// waits for it nor alerts afterwards.
TEST_F(AppDelegateApplicationTest, ALookupThatNeverAnswersHoldsUpNeitherLaunchNorQuitting) {
    // Once open, the gate fails the launch target (an alert, were it still
    // wanted) and resolves the Preferences one (a stored change, were it
    // still wanted).
    bridge_test::ResolverGate gate({"hung.example"});
    UdpReceiver second;
    const std::uint16_t flashPort = freeTcpPort();
    _defaults.store().setInteger(PrefKeyFlashXMLServerPort, flashPort);
    // One target whose lookup blocks at the gate and one given as an address. The second must
    // receive frames while the gate is still closed, so it cannot be waiting for the first.
    _defaults.store().setString(PrefKeyOSCTargets,
                                "hung.example:4000, 127.0.0.1:" + std::to_string(second.port()));
    _app->applicationDidFinishLaunching();
    EXPECT_TRUE(canConnectTcp(flashPort));
    EXPECT_TRUE(spinUntil([&] { return _source->polled(); }));
    EXPECT_TRUE(targetReceivesFrames(second));

    BVPreferencesController* preferences = _app->preferencesController();
    preferences->showWindow();
    auto* osc = preferences->group<BVOSCPreferencesGroup>();
    ASSERT_NE(osc, nullptr);
    osc->oscHostField()->setText("hung-too.example");
    osc->commitOSCTargetChange();
    // The launch asked for hung.example, so the count of 2 is reached when the Preferences lookup
    // is blocked at the gate too. Quitting then happens with both lookups under way.
    ASSERT_TRUE(spinUntil([&] { return gate.asked() == 2; }));
    EXPECT_TRUE(osc->isChangingOSCTarget());

    _app->applicationShouldTerminate();
    // The gate is still closed here, so the pending change was dropped by the termination and not
    // finished by an answer.
    EXPECT_FALSE(osc->isChangingOSCTarget());
    gate.open();
    // Both answers are now let through. The test waits until no lookup thread is left and then
    // drains the main loop, so that a late answer has had its chance to act before the absence of
    // alerts and sheets is checked.
    EXPECT_TRUE(spinUntil([] { return OVPendingLookupThreads() == 0; }));
    testing_support::drainMainLoop();
    EXPECT_TRUE(_presenter->alerts().empty());
    EXPECT_TRUE(_presenter->sheets().empty());
    // The gate resolves hung-too.example, so a change that survived the quitting would have
    // replaced this host.
    EXPECT_EQ(_defaults.store().stringForKey(PrefKeyOSCTargetHost), "127.0.0.1");
}
