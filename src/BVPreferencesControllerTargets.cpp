// The OSC target table of the Preferences window.
//
// The table shows the stored list (BVSettings::oscTargets); the host and port
// fields edit the selected row. A change is checked on the main thread (a
// plausible host, a port of 1-65535, no duplicate of another row), then its
// host is looked up off the main thread: the old target keeps its frames until
// the new one is in place, and stays when the lookup fails. One change at a
// time; its lookup handle is `_targetLookup`.

#include "src/BVPreferencesController.h"

#include "src/BVPreferencesControllerSupport.h"
#include "ui_Preferences.h"

#include "framework/osc/OVTUIOOSCTargetLookup.h"
#include "framework/osc/OVTUIOOSCTrackingDataReceiver.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

using namespace bv_preferences;
using Target = BVSettings::OSCTarget;

namespace {

// The running target of a stored one, found by its id (host text and port).
OVTUIOOSCTrackingDataReceiverRef receiverFor(const OVTUIOOSCTrackingDataDistributor& distributor,
                                             const Target& target) {
    // The stored port is 64 bits wide, so it is checked before the narrowing below. Without the
    // check 65537 would wrap to 1 and could match another target's receiver.
    if (!BVSettings::isPort(target.port)) return nullptr;
    const std::string id =
        OVTUIOOSCTrackingDataReceiver::receiverIDForHost(target.host, static_cast<std::uint16_t>(target.port));
    // The first receiver with this id ends the search. If it is not an OSC receiver the cast gives
    // null, which callers treat like a target that is not running.
    for (const auto& receiver : distributor.receivers()) {
        if (receiver && receiver->receiverID() == id)
            return std::dynamic_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver);
    }
    return nullptr;
}

// Turns a lookup failure into the message for the sheet. The code counts only together with its
// domain, because another domain may use the same number; every other failure gets the "already
// exists" text.
OVError lookupError(const OVError& error) {
    const bool unresolved = error.domain == kOVErrorDomain && error.code == OVErrorTUIOTargetHostDidNotResolve;
    return preferencesError(unresolved ? "OVTUIOAddClientInvalidHost" : "OVTUIOAddClientAlreadyExists");
}

// The first selected row, or -1 when no row is selected.
int selectedRowOf(const QTableWidget* table) {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

} // namespace

// The comma operator loads the window first, since _ui is null until then.
QPushButton* BVPreferencesController::oscAddButton() { return loadWindow(), _ui->oscAddButton; }
QPushButton* BVPreferencesController::oscRemoveButton() { return loadWindow(), _ui->oscRemoveButton; }
QTableWidget* BVPreferencesController::oscTargetsTable() { return loadWindow(), _ui->oscTargetsTable; }

// A handle whose lookup has finished no longer counts as a running change, even before the handle
// is dropped.
bool BVPreferencesController::isChangingOSCTarget() const {
    return _targetLookup != nullptr && !_targetLookup->isFinished();
}

void BVPreferencesController::cancelTargetLookup() {
    if (_targetLookup) _targetLookup->cancel();
    _targetLookup.reset();
    // Quitting can come before the window was ever loaded, and then there are no buttons to
    // enable.
    if (_ui) setTargetButtonsEnabled(true);
}

void BVPreferencesController::setUpTargetTable() {
    QHeaderView* header = _ui->oscTargetsTable->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The window is the context object of these connections, so they end when it is destroyed.
    QObject::connect(_ui->oscTargetsTable, &QTableWidget::itemSelectionChanged, _window.get(),
                     [this] { selectedTargetChanged(); });
    QObject::connect(_ui->oscAddButton, &QPushButton::clicked, _window.get(), [this] { addOSCTarget(); });
    QObject::connect(_ui->oscRemoveButton, &QPushButton::clicked, _window.get(), [this] { removeOSCTarget(); });
}

// Rebuilds the table from the store and selects the row nearest to selectedRow. After removing row
// 2 of three, the clamp turns 2 into 1, the new last row; -1 becomes 0.
void BVPreferencesController::showTargets(int selectedRow) {
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    QTableWidget* table = _ui->oscTargetsTable;
    {
        // Keeps selectedTargetChanged from running on a half-filled table. The fields are
        // therefore refreshed explicitly once the block ends.
        const QSignalBlocker quiet(table);
        table->setRowCount(static_cast<int>(targets.size()));
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const int row = static_cast<int>(i);
            // The table takes ownership of the new item and deletes the one it replaces.
            table->setItem(row, 0, new QTableWidgetItem(qs(targets[i].host)));
            table->setItem(row, 1, new QTableWidgetItem(QString::number(targets[i].port)));
        }
        table->clearSelection();
        // An empty list must skip the clamp, whose upper bound would be -1, below its lower bound.
        if (!targets.empty()) table->selectRow(std::clamp(selectedRow, 0, static_cast<int>(targets.size()) - 1));
    }
    restoreOSCFields();
    // Comes after the rows are in place, because the Remove button depends on the row count.
    setTargetButtonsEnabled(!isChangingOSCTarget());
}

// The fields show the selected stored target (empty when there is none).
void BVPreferencesController::restoreOSCFields() {
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    const bool shown = row >= 0 && row < static_cast<int>(targets.size());
    _ui->oscHostField->setText(shown ? qs(targets[row].host) : QString());
    _ui->oscPortField->setText(shown ? QString::number(targets[row].port) : QString());
}

void BVPreferencesController::selectedTargetChanged() {
    // During a change the fields keep the text being applied; showTargets refreshes them when the
    // change ends.
    if (!isChangingOSCTarget()) restoreOSCFields();
}

void BVPreferencesController::setTargetButtonsEnabled(bool enabled) {
    _ui->oscCommitButton->setEnabled(enabled);
    _ui->oscAddButton->setEnabled(enabled);
    _ui->oscRemoveButton->setEnabled(enabled && _ui->oscTargetsTable->rowCount() > 0);
}

void BVPreferencesController::commitOSCTargetChange(const void*) {
    loadWindow();
    if (isChangingOSCTarget()) return;
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    // With no row selected the index is the list size, which startTargetChange takes as a new
    // target.
    const std::size_t index = row < 0 ? targets.size() : static_cast<std::size_t>(row);
    const Target wanted{fieldText(_ui->oscHostField), fieldInteger(_ui->oscPortField)};
    // Unchanged fields need no lookup and get no "OK" label.
    if (index < targets.size() && targets[index] == wanted) return;
    startTargetChange(index);
}

void BVPreferencesController::addOSCTarget(const void*) {
    loadWindow();
    if (isChangingOSCTarget()) return;
    // The size is one past the last row, so the duplicate check covers every stored target: adding
    // the selected target unchanged is refused.
    startTargetChange(BVSettings::oscTargets(_defaults).size());
}

void BVPreferencesController::removeOSCTarget(const void*) {
    loadWindow();
    if (isChangingOSCTarget()) return;
    std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    if (row < 0 || row >= static_cast<int>(targets.size())) return;
    // The running receiver goes before the entry is erased, since its id is built from that entry.
    // Without a distributor only the stored list changes.
    if (_oscDistributor) {
        if (auto receiver = receiverFor(*_oscDistributor, targets[row])) _oscDistributor->removeTUIOClient(receiver);
    }
    targets.erase(targets.begin() + row);
    const bool saved = BVSettings::setOSCTargets(_defaults, targets);
    showTargets(row);
    showCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer,
                   &BVPreferencesController::_changeClientCompleteHideLabelTimerFired);
    if (!saved) _presenter->presentErrorSheet(_window.get(), notSavedError(_defaults));
}

// Callers have loaded the window and made sure that no other change is running.
void BVPreferencesController::startTargetChange(std::size_t row) {
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const Target wanted{fieldText(_ui->oscHostField), fieldInteger(_ui->oscPortField)};
    // An "OK" left from an earlier change must not seem to belong to this one.
    stopCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer);
    std::optional<OVError> refusal;
    if (!BVSettings::isPlausibleHostName(wanted.host)) refusal = preferencesError("OVTUIOAddClientInvalidHost");
    else if (!BVSettings::isPort(wanted.port)) refusal = preferencesError("OVTUIOAddClientInvalidPort");
    else if (!_oscDistributor) refusal = preferencesError("OVTUIOAddClientAlreadyExists");
    // Stops at the first refusal, so one sheet at most is shown. The row being replaced is not
    // compared with itself.
    for (std::size_t i = 0; !refusal && i < targets.size(); ++i) {
        if (i != row && targets[i] == wanted) {
            refusal = OVError::make(kBVErrorDomain, kBVPreferencesErrorCode,
                                    BVLocalizedFormat("PrefOSCTargetDuplicate", {wanted.host, std::to_string(wanted.port)}));
        }
    }
    if (refusal) {
        _presenter->presentErrorSheet(_window.get(), *refusal);
        restoreOSCFields();
        return;
    }
    // The whole new list is prepared now and written only on success. It cannot go stale through
    // the table, as Apply, Add and Remove do nothing while a lookup runs.
    std::vector<Target> next = targets;
    if (row < next.size()) next[row] = wanted;
    else next.push_back(wanted);
    // Null for a new target, and also for a stored one that has no running receiver. The
    // distributor is known to exist here, or the change would have been refused.
    const OVTUIOOSCTrackingDataReceiverRef previous =
        row < targets.size() ? receiverFor(*_oscDistributor, targets[row]) : nullptr;
    setTargetButtonsEnabled(false);
    // The store is written even after the controller is gone (it outlives the
    // controller): a change that was applied is a change that is kept.
    // A refusal leaves the selection where it was; a success selects the row changed.
    auto completion = [this, alive = std::weak_ptr<int>(_alive), store = &_defaults, next, row,
                       selected = selectedRowOf(_ui->oscTargetsTable)](
                          const OVTUIOOSCTrackingDataReceiverRef& added, const OVError& error) {
        // A failed lookup stores nothing and counts as saved, so no second sheet can follow. The
        // store is reached through its own pointer because the controller may be gone.
        const bool saved = !added || BVSettings::setOSCTargets(*store, next);
        // Past this line members are used, so the controller must still exist.
        if (!alive.lock()) return;
        // Dropped before showTargets, which enables the buttons only when no change is running.
        _targetLookup.reset();
        showTargets(added ? static_cast<int>(row) : selected);
        if (!added) {
            _presenter->presentErrorSheet(_window.get(), lookupError(error));
            return;
        }
        showCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer,
                       &BVPreferencesController::_changeClientCompleteHideLabelTimerFired);
        if (!saved) _presenter->presentErrorSheet(_window.get(), notSavedError(*store));
    };
    // The port check above makes this narrowing lossless.
    const auto port = static_cast<std::uint16_t>(wanted.port);
    _targetLookup = row < targets.size()
                        ? OVReplaceTUIOClientAsync(_oscDistributor, previous, wanted.host, port, completion)
                        : OVAddTUIOClientAtHostAsync(_oscDistributor, wanted.host, port, completion);
}
