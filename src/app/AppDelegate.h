#pragma once
// The application controller: the bridge's shell. It builds the chain
// (BVBridgeChain: touch source -> labelizer -> center -> outputs, driven by
// the polling loop) at launch and takes it down at termination and teardown,
// shows the launch alerts, and is the data source of the main window's device
// table and the touch source's delegate.
//
// Threads: everything on the main thread, except the sender information,
// which arrives on the polling thread and is carried to the main thread.
//
// Lifetime: termination stops the polling loop and waits for it (a touch
// source's clean-up may unload a library a cycle could be calling into), then
// invalidates and releases the source and runs every source's clean-up. The
// center and the outputs are stopped only by the destructor.

#include "src/app/AppDelegateEventLog.h"
#include "src/app/BVAlertPresenter.h"
#include "src/chain/BVBridgeChain.h"
#include "src/ui/BVDeviceInfoRows.h"
#include "src/ui/BVTableModelAdapter.h"
#include "src/ui/BVTableViewDataSource.h"
#include "src/chain/BVTouchInputSource.h"
#include "src/chain/BVTouchSourceRegistration.h"

#include "platform/UserDefaults.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BVCalibrationView;
class BVPreferencesController;
class BVTouchScreenPreferencesGroup;
class QTableView;

class AppDelegate : public BVTableViewDataSource, public BVTouchInputSourceSenderInfoDidChangeDelegate {
public:
    using LoopTiming = BVPollingLoop::LoopTiming;

    // The controller reads and observes its settings in `defaults`.
    // `presenter` shows the launch alerts and the Preferences window's sheets
    // (Qt message boxes when null).
    explicit AppDelegate(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                         BVAlertPresenterRef presenter = nullptr);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- The polling loop (see BVPollingLoop) -------------------------------

    void startPollingLoop() { _chain.pollingLoop().start(); }
    void stopPollingLoop() { _chain.pollingLoop().stop(); }
    void observeValueForKeyPath(const std::string& keyPath, const platform::DefaultsValue& newValue) {
        _chain.pollingLoop().observeValueForKeyPath(keyPath, newValue);
    }
    double updateInterval() const { return _chain.pollingLoop().updateInterval(); }
    bool isPollingLoopRunning() const { return _chain.pollingLoop().isRunning(); }
    void setLoopTiming(LoopTiming timing) { _chain.pollingLoop().setLoopTiming(std::move(timing)); }

    // ---- The chain ----------------------------------------------------------

    BVBridgeChain& chain() { return _chain; }
    void setInputSource(BVTouchInputSourceRef source) { _chain.pollingLoop().setInputSource(std::move(source)); }
    BVTouchInputSourceRef inputSource() const { return _chain.pollingLoop().inputSource(); }
    void setLabelizer(OVBlobLabelizerRef labelizer) { _chain.pollingLoop().setLabelizer(std::move(labelizer)); }
    OVBlobLabelizerRef labelizer() const { return _chain.pollingLoop().labelizer(); }
    void setDistributionCenter(OVTrackingDataDistributionCenterRef center) {
        _chain.pollingLoop().setDistributionCenter(std::move(center));
    }
    OVTrackingDataDistributionCenterRef distributionCenter() const { return _chain.distributionCenter(); }

    // ---- Device information (the device table) -----------------------------

    // The dictionary the source announced last (its first device's).
    BVSenderInfoRef deviceInfo() const { return _deviceInfoDict; }
    // Every device the table shows, in number order (main thread).
    const std::vector<BVSenderInfoRef>& devicesInUse() const { return _devicesInfo; }
    // Set by the main window layout (not owned); wired by the preparation.
    void setDeviceInfoTableView(QTableView* tableView) { _deviceInfoTableView = tableView; }
    QTableView* deviceInfoTableView() const { return _deviceInfoTableView; }
    long numberOfRowsInTableView(const QAbstractItemView* tableView) const override;
    std::optional<std::string> tableViewObjectValue(const QAbstractItemView* tableView,
                                                    const std::string& columnIdentifier, long row) const override;
    bool tableViewShouldSelectRow(const QAbstractItemView* tableView, long row) const override;
    bool tableViewRowIsHeading(const QAbstractItemView* tableView, long row) const override;
    // Any thread (the source's, on every device joining or leaving): queues
    // the dictionary for the main thread, which shows it.
    void touchInputSourceSenderInfoDidChange(BVTouchInputSource* source, const BVSenderInfoRef& senderInfo) override;
    // Main thread: keeps the dictionary, asks the input source for every
    // device in use (currentDevicesInfo(); the dictionary alone when it
    // answers none), reloads the table, and logs each device taken or gone
    // (a state change, also for headless runs).
    void showDeviceInfo(BVSenderInfoRef senderInfo);
    // Main thread: told the device in use after each change, null when there
    // is none (the main window's hint, and its live view's shape).
    void setDeviceShownHandler(std::function<void(const BVSenderInfoRef& inUse)> handler) {
        _deviceShown = std::move(handler);
    }

    // ---- Launch and termination (main thread) ------------------------------

    // Before launch: a kind of touch source (see BVTouchSourceRegistration).
    void addTouchSource(BVTouchSourceRegistration registration);
    // Before launch: the outputs to build (the built-in ones by default).
    void setOutputs(std::vector<BVOutputRegistration> outputs) { _outputRegistrations = std::move(outputs); }
    const std::vector<BVOutputRegistration>& outputRegistrations() const { return _outputRegistrations; }
    // The layout-loaded preparation: registers the fallbacks, wires the table.
    void prepareAfterLayoutLoaded();
    void applicationDidFinishLaunching();
    void showPreferences(const void* sender);
    // AppDelegateCalibration.cpp: opens the calibration view full screen on
    // the output monitor (or raises the open one) for the device of
    // `identity` (empty: the one whose touches come); closed at termination.
    BVCalibrationView* showCalibration(const std::string& identity = std::string());
    BVCalibrationView* calibrationView() const;
    // Stops the loop, invalidates and releases the source, runs every source's
    // clean-up. Answers true: terminate at once.
    bool applicationShouldTerminate();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    BVPreferencesController* preferencesController() const { return _preferencesController.get(); }

    // ---- Recording touches (AppDelegateRecording.cpp; main thread) ---------

    // Records every report of every device of the touch source to `path`, a
    // scenario file of the stand-in library (a recording in progress ends
    // first). A file that cannot be made, or a source that cannot record,
    // is said at once (alert and log line) and answers false.
    bool startRecording(const std::string& path);
    // Ends the recording; a write that failed on the way is said now too.
    void stopRecording();
    bool isRecording() const { return _recorder != nullptr; }
    std::string recordingPath() const { return _recorder ? _recorder->path() : std::string(); }
    // Told of every start and stop (the window shows the state).
    using RecordingObserver = std::function<void(bool recording, const std::string& path)>;
    void setRecordingObserver(RecordingObserver observer) { _recordingObserver = std::move(observer); }

private:
    // AppDelegateTouchSource.cpp: the kind "TouchSource" names, or under
    // "auto" the first kind made that found a device; its launch alert.
    BVTouchInputSourceRef makeTouchSource() const;
    void addOutputGroups();
    void runLaunchAlert(const std::string& messageKey, const std::string& informativeText);

    platform::UserDefaults& _defaults;

    // The touch source's latest sender information; null until its first
    // report. Main thread only.
    BVSenderInfoRef _deviceInfoDict;
    std::vector<BVSenderInfoRef> _devicesInfo;  // the table's devices
    std::vector<BVDeviceTableLine> _deviceTableLines = BVDeviceTableLines({});  // their rows, made when they change
    static void logDeviceChanges(const std::vector<BVSenderInfoRef>& before, const std::vector<BVSenderInfoRef>& after);
    QTableView* _deviceInfoTableView = nullptr;
    std::function<void(const BVSenderInfoRef&)> _deviceShown;
    QPointer<BVTableModelAdapter> _deviceInfoTableModel;  // owned by the table view
    BVAlertPresenterRef _presenter;
    std::unique_ptr<BVPreferencesController> _preferencesController;
    // Made with the Preferences window, owned by the controller (which goes
    // after the queued work that tells it of devices joining and leaving).
    BVTouchScreenPreferencesGroup* _touchScreenGroup = nullptr;
    QPointer<BVCalibrationView> _calibrationView;  // deletes itself when closed
    void closeCalibration();
    void addTouchScreenGroup();
    std::vector<BVTouchSourceRegistration> _touchSources;
    std::vector<BVOutputRegistration> _outputRegistrations = BVBuiltInOutputs();
    bool _terminated = false;
    // Work queued for the main thread runs only while this is alive.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    // The distributors' delegate while they run (unwatched before they stop).
    AppDelegateEventLog _eventLog;
    BVTouchRecorderRef _recorder;  // while recording
    RecordingObserver _recordingObserver;
    void sayRecordingFailure(const std::string& reason);
    // Stopped by the destructor after the preferences controller is gone.
    BVBridgeChain _chain;
};
