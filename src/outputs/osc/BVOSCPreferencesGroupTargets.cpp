// The target table of the OSC group.
//
// The table shows the stored list (BVSettings::oscTargets); the host and port
// fields edit the selected row. Add with the fields still showing the selected
// row starts a new target (no row selected, the host field empty and in
// focus); Add or Apply then adds what was typed. A refusal names the host and
// keeps the typed text, so that it can be corrected. One change at a time;
// its lookup handle is `_targetLookup`.

#include "src/outputs/osc/BVOSCPreferencesGroup.h"

#include "src/ui/BVPreferencesControllerSupport.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "ui_BVOSCPreferencesGroup.h"

#include "framework/osc/OVTUIOOSCTargetLookup.h"
#include "framework/osc/OVTUIOOSCTrackingDataReceiver.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <optional>

using namespace bv_preferences;
using Target = BVSettings::OSCTarget;

namespace {

OVError duplicateError(const Target& wanted) {
    return OVError::make(kBVErrorDomain, kBVPreferencesErrorCode,
                         BVLocalizedFormat("PrefOSCTargetDuplicate", {wanted.host, std::to_string(wanted.port)}));
}

// Two rows for one endpoint: the same host text, port and transport.
bool sameEndpoint(const Target& a, const Target& b) {
    return a.host == b.host && a.port == b.port && a.transport == b.transport;
}

// The running target of a stored one, found by its id (host text, port, transport).
OVTUIOOSCTrackingDataReceiverRef receiverFor(const OVTUIOOSCTrackingDataDistributor& distributor,
                                             const Target& target) {
    if (!BVSettings::isPort(target.port)) return nullptr;
    const std::string id = OVTUIOOSCTrackingDataReceiver::receiverIDForTarget(target);
    for (const auto& receiver : distributor.receivers()) {
        if (receiver && receiver->receiverID() == id)
            return std::dynamic_pointer_cast<OVTUIOOSCTrackingDataReceiver>(receiver);
    }
    return nullptr;
}

OVError refusalError(const std::string& text) { return OVError::make(kBVErrorDomain, kBVPreferencesErrorCode, text); }

// A target whose address and port are a target already (under another
// name) gets the same words as a row that repeats another; a host that does
// not resolve is named.
OVError lookupError(const OVError& error, const Target& wanted) {
    const bool known = error.domain == kOVErrorDomain;
    if (known && error.code == OVErrorTUIOTargetAlreadyThere) return duplicateError(wanted);
    const bool unresolved = known && error.code == OVErrorTUIOTargetHostDidNotResolve;
    return unresolved ? refusalError(BVLocalizedFormat("PrefOSCHostNotFound", {wanted.host}))
                      : preferencesError("OVTUIOAddClientAlreadyExists");
}

OVError implausibleHostError(const std::string& host) {
    return host.empty() ? refusalError(BVLocalized("PrefOSCHostMissing"))
                        : refusalError(BVLocalizedFormat("PrefOSCHostInvalid", {host}));
}

int selectedRowOf(const QTableWidget* table) {
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

} // namespace

bool BVOSCPreferencesGroup::isChangingOSCTarget() const {
    return _targetLookup != nullptr && !_targetLookup->isFinished();
}

void BVOSCPreferencesGroup::cancelTargetLookup() {
    if (_targetLookup) _targetLookup->cancel();
    _targetLookup.reset();
    setTargetButtonsEnabled(true);
}

void BVOSCPreferencesGroup::showTargets(int selectedRow) {
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    QTableWidget* table = _ui->oscTargetsTable;
    {
        const QSignalBlocker quiet(table);
        table->setRowCount(static_cast<int>(targets.size()));
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const int row = static_cast<int>(i);
            table->setItem(row, 0, new QTableWidgetItem(qs(targets[i].host)));
            table->setItem(row, 1, new QTableWidgetItem(QString::number(targets[i].port)));
            table->setItem(row, 2, new QTableWidgetItem(qs(targets[i].protocolText())));
        }
        table->clearSelection();
        if (!targets.empty()) table->selectRow(std::clamp(selectedRow, 0, static_cast<int>(targets.size()) - 1));
    }
    restoreOSCFields();
    setTargetButtonsEnabled(!isChangingOSCTarget());
}

// The fields show the selected stored target (empty when there is none).
void BVOSCPreferencesGroup::restoreOSCFields() {
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    const bool shown = row >= 0 && row < static_cast<int>(targets.size());
    _ui->oscHostField->setText(shown ? qs(targets[row].host) : QString());
    _ui->oscPortField->setText(shown ? QString::number(targets[row].port) : QString());
    const Target protocol = shown ? targets[row] : Target{};
    _ui->oscProtocolControl->setCurrentIndex(_ui->oscProtocolControl->findData(protocolIndex(protocol)));
}

Target BVOSCPreferencesGroup::fieldsTarget() const {
    Target target{fieldText(_ui->oscHostField), fieldInteger(_ui->oscPortField)};
    const int index = _ui->oscProtocolControl->currentData().toInt();
    target.transport = index >= 3 ? OVTUIOTransport::tcp : OVTUIOTransport::udp;
    target.profile = static_cast<OVTUIOProfile>(std::clamp(index % 3, 0, 2));
    return target;
}

void BVOSCPreferencesGroup::selectedTargetChanged() {
    if (!isChangingOSCTarget()) restoreOSCFields();
}

void BVOSCPreferencesGroup::setTargetButtonsEnabled(bool enabled) {
    _ui->oscCommitButton->setEnabled(enabled);
    _ui->oscAddButton->setEnabled(enabled);
    _ui->oscRemoveButton->setEnabled(enabled && _ui->oscTargetsTable->rowCount() > 0);
}

void BVOSCPreferencesGroup::commitOSCTargetChange(const void*) {
    if (isChangingOSCTarget()) return;
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    const std::size_t index = row < 0 ? targets.size() : static_cast<std::size_t>(row);
    const Target wanted = fieldsTarget();
    if (index < targets.size() && targets[index] == wanted) return;
    startTargetChange(index);
}

bool BVOSCPreferencesGroup::hasUnappliedEdits() const {
    if (isChangingOSCTarget()) return false;
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    const Target typed{fieldText(_ui->oscHostField), fieldInteger(_ui->oscPortField)};
    if (row < 0 || row >= static_cast<int>(targets.size())) return !typed.host.empty();
    return !(targets[row] == typed);
}

void BVOSCPreferencesGroup::addOSCTarget(const void*) {
    if (isChangingOSCTarget()) return;
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    const Target typed{fieldText(_ui->oscHostField), fieldInteger(_ui->oscPortField)};
    const bool showsSelected = row >= 0 && row < static_cast<int>(targets.size()) && targets[row] == typed;
    if (showsSelected || (row < 0 && typed.host.empty())) {
        beginNewTarget(showsSelected ? targets[row].port : typed.port);
        return;
    }
    startTargetChange(targets.size());
}

// A new target is typed into empty fields, with nothing selected, so that Add
// and Apply (or Return) add it.
void BVOSCPreferencesGroup::beginNewTarget(std::int64_t port) {
    {
        const QSignalBlocker quiet(_ui->oscTargetsTable);
        _ui->oscTargetsTable->clearSelection();
        _ui->oscTargetsTable->setCurrentItem(nullptr);
    }
    _ui->oscHostField->clear();
    _ui->oscPortField->setText(BVSettings::isPort(port) ? QString::number(port) : QString());
    _ui->oscHostField->setFocus(Qt::OtherFocusReason);
}

void BVOSCPreferencesGroup::removeOSCTarget(const void*) {
    if (isChangingOSCTarget()) return;
    std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const int row = selectedRowOf(_ui->oscTargetsTable);
    if (row < 0 || row >= static_cast<int>(targets.size())) return;
    if (_oscDistributor) {
        if (auto receiver = receiverFor(*_oscDistributor, targets[row])) _oscDistributor->removeTUIOClient(receiver);
    }
    targets.erase(targets.begin() + row);
    const bool saved = BVSettings::setOSCTargets(_defaults, targets);
    showTargets(row);
    showCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer, _alive,
                   [this](platform::OneShotTimer& timer) { _changeClientCompleteHideLabelTimerFired(timer); });
    if (!saved) _presenter->presentErrorSheet(_window, notSavedError(_defaults));
}

void BVOSCPreferencesGroup::startTargetChange(std::size_t row) {
    const std::vector<Target> targets = BVSettings::oscTargets(_defaults);
    const Target wanted = fieldsTarget();
    stopCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer);
    std::optional<OVError> refusal;
    if (!BVSettings::isPlausibleHostName(wanted.host)) refusal = implausibleHostError(wanted.host);
    else if (!BVSettings::isPort(wanted.port)) refusal = preferencesError("OVTUIOAddClientInvalidPort");
    else if (auto why = BVOSCTargetRefusal(wanted))
        refusal = OVError::make(kBVErrorDomain, kBVPreferencesErrorCode, *why);
    else if (!_oscDistributor) refusal = preferencesError("OVTUIOAddClientAlreadyExists");
    for (std::size_t i = 0; !refusal && i < targets.size(); ++i) {
        if (i != row && sameEndpoint(targets[i], wanted)) refusal = duplicateError(wanted);
    }
    if (refusal) {
        // The typed text stays, to be corrected; the stored list is unchanged.
        _presenter->presentErrorSheet(_window, *refusal);
        return;
    }
    std::vector<Target> next = targets;
    if (row < next.size()) next[row] = wanted;
    else next.push_back(wanted);
    const OVTUIOOSCTrackingDataReceiverRef previous =
        row < targets.size() ? receiverFor(*_oscDistributor, targets[row]) : nullptr;
    setTargetButtonsEnabled(false);
    // The store is written even after the group is gone (it outlives the
    // group): a change that was applied is a change that is kept.
    // A refusal leaves the selection where it was; a success selects the row changed.
    auto completion = [this, alive = std::weak_ptr<int>(_alive), store = &_defaults, next, row,
                       adding = row >= targets.size(),
                       selected = selectedRowOf(_ui->oscTargetsTable)](
                          const OVTUIOOSCTrackingDataReceiverRef& added, const OVError& error) {
        const bool saved = !added || BVSettings::setOSCTargets(*store, next);
        if (!alive.lock()) return;
        _targetLookup.reset();
        showTargets(added ? static_cast<int>(row) : selected);
        if (!added) {
            // The typed text comes back into the fields, to be corrected; a
            // refused new target stays new (no row selected).
            if (adding) {
                const QSignalBlocker quiet(_ui->oscTargetsTable);
                _ui->oscTargetsTable->clearSelection();
            }
            _ui->oscHostField->setText(qs(next[row].host));
            _ui->oscPortField->setText(QString::number(next[row].port));
            _presenter->presentErrorSheet(_window, lookupError(error, next[row]));
            return;
        }
        showCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer, _alive,
                       [this](platform::OneShotTimer& timer) { _changeClientCompleteHideLabelTimerFired(timer); });
        if (!saved) _presenter->presentErrorSheet(_window, notSavedError(*store));
    };
    _targetLookup = row < targets.size() ? OVReplaceTUIOTargetAsync(_oscDistributor, previous, wanted, completion)
                                         : OVAddTUIOTargetAsync(_oscDistributor, wanted, completion);
}
