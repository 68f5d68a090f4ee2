#pragma once
// The OSC output's group in the Preferences window, "TUIO over OSC (UDP)":
// the table of targets (host, port and protocol: transport and profile;
// Apply replaces the selected target, Add adds one, Remove removes it) and
// the choice of time tags ("OSCTimeTags").
//
// A change is checked on the main thread (a plausible host, a port of
// 1-65535, a protocol the output sends, no other row of the same host, port
// and transport), then its host is looked up off the
// main thread: the old target keeps its frames until the new one is in place,
// and stays when the lookup fails. One change at a time. A success is stored
// and acknowledged by an "OK" for one second; a refusal is an error sheet on
// the window and the fields go back to the stored target; a change that is
// in effect but could not be stored gets a sheet of its own.
//
// Main thread; lookups report there. The window owns the widgets; this
// object owns the "OK" timer and the running lookup. A lookup still running
// when the group goes is left to finish: it applies and stores its change
// (the store outlives the group) but no longer touches the window.

#include "src/outputs/BVOutput.h"
#include "src/app/BVSettings.h"

#include "framework/net/OVNameResolver.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Timer.h"

#include <cstddef>
#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QObject;
class QPushButton;
class QTableWidget;
namespace Ui { class BVOSCPreferencesGroup; }

class BVOSCPreferencesGroup : public BVPreferencesGroup {
public:
    // `context.output`, when it is the OSC output, gives the distributor.
    explicit BVOSCPreferencesGroup(const BVPreferencesGroupContext& context);
    ~BVOSCPreferencesGroup() override;

    QWidget* widget() override;
    // Shows the stored targets (the first selected), the time tags, no "OK".
    void windowWillShow() override;
    std::vector<QLabel*> columnLabels() override;
    void cancelPendingWork() override { cancelTargetLookup(); }

    // Apply: the fields replace the selected target (or become the first).
    void commitOSCTargetChange(const void* sender = nullptr);
    // Add: the fields become one more target. Remove: the selected one goes.
    void addOSCTarget(const void* sender = nullptr);
    void removeOSCTarget(const void* sender = nullptr);
    // True while a target change is being applied.
    bool isChangingOSCTarget() const;
    // Quitting: the running target lookup reports nothing any more.
    void cancelTargetLookup();

    const OVTUIOOSCTrackingDataDistributorRef& oscDistributor() const { return _oscDistributor; }
    void setOscDistributor(OVTUIOOSCTrackingDataDistributorRef distributor);

    QLineEdit* oscHostField() const;
    QLineEdit* oscPortField() const;
    QPushButton* oscCommitButton() const;
    QPushButton* oscAddButton() const;
    QPushButton* oscRemoveButton() const;
    QTableWidget* oscTargetsTable() const;
    QLabel* oscChangeCompleteLabel() const;
    QComboBox* oscTimeTagsControl() const;
    QComboBox* oscProtocolControl() const;

private:
    void connectControls();
    void setUpTimeTags();
    void setUpProtocols();
    // The protocol choice's item data of a target's transport and profile.
    static int protocolIndex(const OVTUIOTargetAddress& target);
    // What the fields say: host, port, transport and profile.
    BVSettings::OSCTarget fieldsTarget() const;
    void showTimeTags();
    void showTargets(int selectedRow);
    void selectedTargetChanged();
    // Checks the fields as target `row` of the list (`row` == size: a new
    // one) and starts its lookup, or shows the sheet of its refusal.
    void startTargetChange(std::size_t row);
public:
    // The fields differ from the selected stored target (or hold a new one).
    bool hasUnappliedEdits() const override;
private:
    void beginNewTarget(std::int64_t port);
    void restoreOSCFields();
    void setTargetButtonsEnabled(bool enabled);
    void _changeClientCompleteHideLabelTimerFired(platform::OneShotTimer& timer);

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    QWidget* _window;
    std::unique_ptr<Ui::BVOSCPreferencesGroup> _ui;
    QGroupBox* _box;  // owned by the window once placed
    // The context of every connection: they end with this object, not with the widgets.
    std::unique_ptr<QObject> _receiver;
    OVTUIOOSCTrackingDataDistributorRef _oscDistributor;
    OVNameLookupRef _targetLookup;  // the change being applied, or null
    platform::OneShotTimerRef _changeOSCCompleteLabelHideTimer;
    // Work queued for the main thread runs only while this is alive.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
