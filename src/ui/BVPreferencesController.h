#pragma once
// The Preferences window and the bridge's settings.
//
// Registers the fallback of every setting and drives the window: the group
// of each output that has one (its registration's `preferencesGroup`, handed
// its running output) in launch order, then the "Tracking" group that this
// controller builds itself (the motion threshold, the polling rate and its
// pacing, the keep-alive interval), all with one right-aligned column of
// labels and a tab order that follows the groups from top to bottom. Every
// group is filled from the store whenever the window is shown. What an output
// group applies, and how, is its own business (src/outputs/<name>/).
//
// Threads: every operation runs on the main thread. No lock is needed:
// nothing here is touched from another thread.

#include "src/app/BVAlertPresenter.h"
#include "src/outputs/BVOutput.h"

#include "platform/UserDefaults.h"

#include <functional>
#include <memory>
#include <vector>

class BVBridgeChain;
class QComboBox;
class QDoubleSpinBox;
class QWidget;
namespace Ui { class Preferences; }

class BVPreferencesController {
public:
    // Registers the entries of the resource "UserDefaults" ("plist") as fallbacks.
    static void registerDefaults(platform::UserDefaults& defaults = platform::UserDefaults::standard());

    // `defaults` must outlive the controller. The window is loaded when first needed.
    explicit BVPreferencesController(platform::UserDefaults& defaults = platform::UserDefaults::standard(),
                                     BVAlertPresenterRef presenter = nullptr);
    // The groups go first, then the window. A change a group left running
    // (a lookup) finishes on its own and no longer touches the window.
    ~BVPreferencesController();
    BVPreferencesController(const BVPreferencesController&) = delete;
    BVPreferencesController& operator=(const BVPreferencesController&) = delete;

    // Before the window is loaded: the group of every registration that has
    // one, handed the output of that name in `chain` (null if it was not
    // launched), after the groups added before.
    void addOutputGroups(const std::vector<BVOutputRegistration>& registrations, const BVBridgeChain& chain);
    // Before the window is loaded: a group of no output (the touch screen's),
    // after the groups added before.
    using GroupMaker = std::function<std::unique_ptr<BVPreferencesGroup>(const BVPreferencesGroupContext&)>;
    void addGroup(GroupMaker make);

    void showWindow(const void* sender = nullptr);
    // Quitting: the groups' running work (a name lookup) reports nothing any more.
    void cancelPendingWork();

    // The window and the controls of the "Tracking" group (loading the window on first use).
    QWidget* window();
    QComboBox* framePacingControl();
    QDoubleSpinBox* keepAliveIntervalControl();

    // The output groups in window order (loading the window on first use),
    // and the first of a kind (or null).
    const std::vector<std::unique_ptr<BVPreferencesGroup>>& outputGroups();
    template <typename Group>
    Group* group() {
        for (const auto& group : outputGroups())
            if (auto* typed = dynamic_cast<Group*>(group.get())) return typed;
        return nullptr;
    }

private:
    struct PendingGroup {
        std::function<std::unique_ptr<BVPreferencesGroup>(const BVPreferencesGroupContext&)> make;
        BVOutput* output;
    };

    void loadWindow();
    void makeOutputGroups();
    void placeOutputGroups();
    void bindTrackingControls();
    void setUpPacing();
    void showPacing();
    void setUpKeyboard();
    bool hasUnappliedEdits() const;
    void equalizeButtonWidths();
    bool mayClose();
    bool _discarding = false;  // "Discard" was chosen: the close goes through
    void placeOverMainWindow();
    void alignLabelColumn();

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<Ui::Preferences> _ui;
    std::vector<PendingGroup> _pendingGroups;  // made when the window is loaded
    std::vector<std::unique_ptr<BVPreferencesGroup>> _outputGroups;  // their widgets belong to _window
};
