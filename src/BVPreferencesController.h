#pragma once
// The Preferences window and the bridge's settings.
//
// Registers the fallback of every setting, fills the window from the store
// whenever it is shown, and applies two kinds of change to the running outputs:
// a new OSC target (validated and applied on a worker thread) and a new port
// for the Flash XML server (applied at once, on the main thread). A success is
// written to the store and acknowledged by an "OK" label for one second; a
// refusal is shown as an error sheet on the window and the fields go back to
// the stored values.
//
// Threads: every public operation runs on the main thread. The worker
// (_changeClientFromPanelThread) restarts the OSC distributor under that
// distributor's own lock, adds the target and writes the store; all widget
// work is carried back to the main thread.
//
// Locks: the change lock guards _changeOSCClientThread and _finishedWorker
// only; nothing else is taken while it is held, and no thread is joined under it.

#include "src/BVAlertPresenter.h"
#include "src/BVOutput.h"

#include "platform/Locks.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class OVTUIOOSCTrackingDataDistributor;
class OVFlashXMLTUIOTrackingDataDistributor;
namespace Ui { class Preferences; }

class BVPreferencesController {
public:
    // Registers the entries of the resource "UserDefaults" ("plist") as fallbacks.
    static void registerDefaults(platform::UserDefaults& defaults = platform::UserDefaults::standard());

    // `defaults` must outlive the controller. The window is loaded when first needed.
    explicit BVPreferencesController(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                                     BVAlertPresenterRef presenter = nullptr);
    // Joins a worker that is still applying a target (it is not cancelled).
    ~BVPreferencesController();
    BVPreferencesController(const BVPreferencesController&) = delete;
    BVPreferencesController& operator=(const BVPreferencesController&) = delete;

    void showWindow(const void* sender = nullptr);
    void commitOSCTargetChange(const void* sender = nullptr);
    void changeFlashXMLServerPort(const void* sender = nullptr);

    // Before the window is loaded: the group of another output (see
    // BVPreferencesGroup), placed after the groups added before it.
    using GroupMaker = std::function<std::unique_ptr<BVPreferencesGroup>(const BVPreferencesGroupContext&)>;
    void addOutputGroup(GroupMaker make);
    const std::vector<std::unique_ptr<BVPreferencesGroup>>& outputGroups() const { return _outputGroups; }

    std::shared_ptr<OVTUIOOSCTrackingDataDistributor> oscDistributor() const { return _oscDistributor; }
    void setOscDistributor(std::shared_ptr<OVTUIOOSCTrackingDataDistributor> distributor);
    std::shared_ptr<OVFlashXMLTUIOTrackingDataDistributor> flashXMLDistributor() const { return _flashXMLDistributor; }
    void setFlashXMLDistributor(std::shared_ptr<OVFlashXMLTUIOTrackingDataDistributor> distributor);

    // The window and its controls (loading the window on first use).
    QWidget* window();
    QLineEdit* flashXMLServerPortField();
    QLineEdit* oscHostField();
    QLineEdit* oscPortField();
    QPushButton* oscCommitButton();
    QLabel* oscChangeCompleteLabel();
    QLabel* flashXMLChangeCompleteLabel();
    QComboBox* framePacingControl();
    QComboBox* oscTimeTagsControl();
    QDoubleSpinBox* keepAliveIntervalControl();
    // True while a target change is being applied.
    bool isChangingOSCTarget() const;

private:
    void loadWindow();
    void placeOutputGroups();
    void setUpChoices();
    void showChoices();
    void setUpKeyboard();
    void placeOverMainWindow();
    void alignLabelColumn();
    void _changeClientFromPanelThread(const std::weak_ptr<int>& alive,
                                      const std::shared_ptr<OVTUIOOSCTrackingDataDistributor>& distributor,
                                      const std::string& host, std::int64_t port);
    void addStoredTarget(OVTUIOOSCTrackingDataDistributor& distributor);
    void _changeClientComplete(const std::optional<OVError>& error);
    void _changeClientCompleteHideLabelTimerFired(platform::OneShotTimer& timer);
    void _changeFlashXMLCompleteHideLabelTimerFired(platform::OneShotTimer& timer);
    void restoreOSCFields();
    void showCompletion(QLabel* label, platform::OneShotTimerRef& timer,
                        void (BVPreferencesController::*fired)(platform::OneShotTimer&));
    void stopCompletion(QLabel* label, platform::OneShotTimerRef& timer);
    bool startStoppedFlashOutput(std::uint16_t port, OVError* error);
    void reapFinishedWorker();

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Ui::Preferences> _ui;
    std::vector<GroupMaker> _groupMakers;
    std::vector<std::unique_ptr<BVPreferencesGroup>> _outputGroups;  // their widgets belong to _window
    std::shared_ptr<OVFlashXMLTUIOTrackingDataDistributor> _flashXMLDistributor;
    std::shared_ptr<OVTUIOOSCTrackingDataDistributor> _oscDistributor;
    mutable std::mutex _changeLock;
    platform::ThreadRef _changeOSCClientThread;  // guarded by _changeLock
    platform::ThreadRef _finishedWorker;         // guarded by _changeLock; joined on the main thread
    platform::OneShotTimerRef _changeOSCCompleteLabelHideTimer;
    platform::OneShotTimerRef _changeXMLCompleteLabelHideTimer;
    // Work queued for the main thread runs only while this is alive.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
