#pragma once
// The application controller: the bridge's shell and the owner of everything
// that moves touch data. Its heart is the polling loop: a thread that, at the
// rate of "FramesPerSecond", takes the touches that are down now from the touch
// source, has the labelizer mark them new, updated or ended, and hands every
// frame that carries something to the distribution center.
//
// Threads: construction, start, stop, the chain setters and teardown on the
// main thread; the frame-rate observer on whichever thread changed the
// setting; _distributionThread() on the polling thread.
//
// Locks: a cycle takes the labelizer's own lock, then (not nested) the
// center's own lock. _chainMutex only guards the three chain references, so a
// cycle can take counted references to them; it is never held around a call.
//
// Lifetime: stopping cancels the polling thread without waiting; the thread
// ends at the top of its next cycle. Termination then waits for it (the
// vendor library is unloaded right after), and every polling thread is joined
// by the destructor, which first ends the frame-rate observation.
//
// The controller is also the data source of the main window's device table
// and the touch source's delegate (the device table: main thread; the sender
// information arrives on the polling thread and is carried to the main
// thread), and it builds the whole chain at launch and takes it down at
// termination and teardown (main thread).

#include "framework/blob/OVBlobLabelizer.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "platform/Thread.h"
#include "platform/UserDefaults.h"
#include "src/BVAlertPresenter.h"
#include "src/BVTableModelAdapter.h"
#include "src/BVTableViewDataSource.h"
#include "src/BVTouchInputSource.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BVPreferencesController;
class OVTUIOTrackingDataDistributor;
class QTableView;

class AppDelegate : public BVTableViewDataSource, public BVTouchInputSourceSenderInfoDidChangeDelegate {
public:
    inline static const std::string kFramesPerSecondKey = "FramesPerSecond";
    // The rate used when neither the stored value nor the registered fallback
    // is a usable rate (finite, 0.1 to 1000 per second).
    static constexpr double kFallbackFramesPerSecond = 60.0;
    // Upper bound of one sleep between cycles, so that an absurdly low rate can
    // never overflow the sleep's clock arithmetic.
    static constexpr double kMaximumSleepSeconds = 3600.0;

    // The controller reads and observes its settings in `defaults`.
    // `presenter` shows the launch alerts and the Preferences window's sheets
    // (Qt message boxes when null).
    explicit AppDelegate(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                         BVAlertPresenterRef presenter = nullptr);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- The polling loop ----------------------------------------------------

    // Reads the rate, starts the polling thread and observes "FramesPerSecond".
    // Once per run; later calls do nothing.
    void startPollingLoop();
    // Cancels the polling thread without waiting for it.
    void stopPollingLoop();
    // A change of the setting: a usable rate (see above) sets the interval used
    // from the next cycle on; anything else is ignored.
    void observeValueForKeyPath(const std::string& keyPath, const platform::DefaultsValue& newValue);
    // Seconds per cycle.
    double updateInterval() const { return _updateInterval.load(); }
    // True while any polling thread this controller started is still running.
    bool isPollingLoopRunning() const;

    // How a cycle measures itself and sleeps (before start). By default the
    // steady clock and a sleep that a stop cuts short.
    struct LoopTiming {
        std::function<double()> now;
        std::function<bool(double seconds)> sleep;
    };
    void setLoopTiming(LoopTiming timing);

    // ---- The chain the loop drives (wired by launch) -----------------------

    void setInputSource(BVTouchInputSourceRef source);
    BVTouchInputSourceRef inputSource() const;
    void setLabelizer(OVBlobLabelizerRef labelizer);
    OVBlobLabelizerRef labelizer() const;
    void setDistributionCenter(OVTrackingDataDistributionCenterRef center);
    OVTrackingDataDistributionCenterRef distributionCenter() const;

    // ---- Device information (the device table) -----------------------------

    BVSenderInfoRef deviceInfo() const;
    // Set by the main window layout (not owned); wired by the preparation.
    void setDeviceInfoTableView(QTableView* tableView) { _deviceInfoTableView = tableView; }
    QTableView* deviceInfoTableView() const { return _deviceInfoTableView; }
    long numberOfRowsInTableView(const QAbstractItemView* tableView) const override;
    std::optional<std::string> tableViewObjectValue(const QAbstractItemView* tableView,
                                                    const std::string& columnIdentifier, long row) const override;
    bool tableViewShouldSelectRow(const QAbstractItemView* tableView, long row) const override;
    // Polling thread: queues the dictionary for the main thread, which keeps
    // it and reloads the table.
    void touchInputSourceSenderInfoDidChange(BVTouchInputSource* source, const BVSenderInfoRef& senderInfo) override;

    // ---- Launch and termination (main thread) ------------------------------

    // The layout-loaded preparation: registers the fallbacks, wires the table.
    void prepareAfterLayoutLoaded();
    void applicationDidFinishLaunching();
    void showPreferences(const void* sender);
    // Stops the loop, invalidates and releases the source, cleans up the
    // vendor library. Answers true: terminate at once.
    bool applicationShouldTerminate();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    BVPreferencesController* preferencesController() const { return _preferencesController.get(); }
    // Before launch: makes the touch source (the NextWindow source by default)
    // and runs the class-level clean-up at termination.
    struct TouchSourceMaker {
        std::function<BVTouchInputSourceRef()> make;
        std::function<void()> cleanUp;
    };
    void setTouchSourceMaker(TouchSourceMaker maker);

private:
    struct Chain {
        BVTouchInputSourceRef source;
        OVBlobLabelizerRef labelizer;
        OVTrackingDataDistributionCenterRef center;
    };

    void _distributionThread();
    void runCycle();
    Chain chainForCycle() const;
    double startingFramesPerSecond() const;
    static bool isUsableRate(double framesPerSecond);
    void launchOutputs();
    void addConfiguredOSCTarget();
    platform::ObservationRef bindMotionThreshold(const std::shared_ptr<OVTUIOTrackingDataDistributor>& distributor);
    void runLaunchAlert(const std::string& messageKey, const std::string& informativeText);

    platform::UserDefaults& _defaults;

    // The touch source's latest sender information; null until its first
    // report. Main thread only.
    BVSenderInfoRef _deviceInfoDict;
    QTableView* _deviceInfoTableView = nullptr;
    QPointer<BVTableModelAdapter> _deviceInfoTableModel;  // owned by the table view
    BVAlertPresenterRef _presenter;
    std::unique_ptr<BVPreferencesController> _preferencesController;
    TouchSourceMaker _touchSourceMaker;
    std::vector<platform::ObservationRef> _motionThresholdBindings;
    bool _terminated = false;
    // Work queued for the main thread runs only while this is alive.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    mutable std::mutex _chainMutex;  // guards the three references below
    BVTouchInputSourceRef _inputSource;
    OVBlobLabelizerRef _labelizer;
    OVTrackingDataDistributionCenterRef _distributionCenter;

    // Written by the main thread (and the observer), read once per cycle.
    std::atomic<double> _updateInterval{1.0 / kFallbackFramesPerSecond};
    LoopTiming _timing;  // set before start, then only read by the polling thread
    // Polling thread only: the last labelled frame had touches alive.
    bool _touchesWereAlive = false;

    // Main thread only. The running polling thread; after a stop it moves to
    // the retired list, which the destructor joins.
    std::unique_ptr<platform::Thread> _updateThread;
    std::vector<std::unique_ptr<platform::Thread>> _retiredThreads;
    platform::ObservationRef _framesPerSecondObservation;
};
