#pragma once
// The Preferences window and the bridge's settings.
//
// Registers the fallback of every setting, fills the window from the store
// whenever it is shown, and applies changes to the running outputs: the OSC
// targets (a table: Apply replaces the selected target, Add adds one, Remove
// removes it; each host is looked up off the main thread and the old target
// keeps its frames until the new one is in place) and a new port for the
// Flash XML server (applied at once). A success is written to the store and
// acknowledged by an "OK" label for one second; a refusal is shown as an
// error sheet on the window and the fields go back to the stored values; a
// change that is in effect but could not be stored gets a sheet of its own.
//
// Threads: every operation runs on the main thread; lookups report there.
// No lock is needed: nothing here is touched from another thread.

#include "src/BVAlertPresenter.h"
#include "src/BVOutput.h"

#include "framework/net/OVNameResolver.h"
#include "platform/Timer.h"
#include "src/BVSettings.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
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
    // A target lookup still running is left to finish (see the .cpp).
    ~BVPreferencesController();
    BVPreferencesController(const BVPreferencesController&) = delete;
    BVPreferencesController& operator=(const BVPreferencesController&) = delete;

    void showWindow(const void* sender = nullptr);
    // Apply: the fields replace the selected target (or become the first).
    void commitOSCTargetChange(const void* sender = nullptr);
    // Add: the fields become one more target. Remove: the selected one goes.
    void addOSCTarget(const void* sender = nullptr);
    void removeOSCTarget(const void* sender = nullptr);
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
    QPushButton* oscAddButton();
    QPushButton* oscRemoveButton();
    QTableWidget* oscTargetsTable();
    QLabel* oscChangeCompleteLabel();
    QLabel* flashXMLChangeCompleteLabel();
    QComboBox* framePacingControl();
    QComboBox* oscTimeTagsControl();
    QDoubleSpinBox* keepAliveIntervalControl();
    // True while a target change is being applied.
    bool isChangingOSCTarget() const;
    // Quitting: the running target lookup reports nothing any more.
    void cancelTargetLookup();

private:
    void loadWindow();
    void placeOutputGroups();
    void setUpChoices();
    void showChoices();
    void setUpKeyboard();
    void placeOverMainWindow();
    void alignLabelColumn();
    void setUpTargetTable();
    void showTargets(int selectedRow);
    void selectedTargetChanged();
    // Checks the fields as target `row` of the list (`row` == size: a new
    // one) and starts its lookup; false with a sheet when refused at once.
    void startTargetChange(std::size_t row);
    void restoreOSCFields();
    void setTargetButtonsEnabled(bool enabled);
    void _changeClientCompleteHideLabelTimerFired(platform::OneShotTimer& timer);
    void _changeFlashXMLCompleteHideLabelTimerFired(platform::OneShotTimer& timer);
    void showCompletion(QLabel* label, platform::OneShotTimerRef& timer,
                        void (BVPreferencesController::*fired)(platform::OneShotTimer&));
    void stopCompletion(QLabel* label, platform::OneShotTimerRef& timer);
    bool startStoppedFlashOutput(std::uint16_t port, OVError* error);

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Ui::Preferences> _ui;
    std::vector<GroupMaker> _groupMakers;
    std::vector<std::unique_ptr<BVPreferencesGroup>> _outputGroups;  // their widgets belong to _window
    std::shared_ptr<OVFlashXMLTUIOTrackingDataDistributor> _flashXMLDistributor;
    std::shared_ptr<OVTUIOOSCTrackingDataDistributor> _oscDistributor;
    OVNameLookupRef _targetLookup;  // the change being applied, or null
    platform::OneShotTimerRef _changeOSCCompleteLabelHideTimer;
    platform::OneShotTimerRef _changeXMLCompleteLabelHideTimer;
    // Work queued for the main thread runs only while this is alive.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
