/*
 * Sets up the OSC group's controls, routes their signals to the methods that change targets, and
 * keeps the time tag choice in step with the settings. Target edits go through
 * commitOSCTargetChange(), addOSCTarget() and removeOSCTarget(), while a time tag choice is stored
 * at once and then read back into its control. The constructor builds the widgets first, then
 * fills the protocol list, and only then connects the target controls. Every connection hangs on
 * one receiver object, so destroying it cuts the widgets off from this group.
 */
#include "src/outputs/osc/BVOSCPreferencesGroup.h"

#include "src/ui/BVPreferencesControllerSupport.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "ui_BVOSCPreferencesGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QTableWidget>

using namespace bv_preferences;

BVOSCPreferencesGroup::BVOSCPreferencesGroup(const BVPreferencesGroupContext& context)
    : _defaults(context.defaults),
      _presenter(context.presenter),
      _window(context.window),
      _ui(std::make_unique<Ui::BVOSCPreferencesGroup>()),
      _box(new QGroupBox),
      _receiver(std::make_unique<QObject>()) {
    // The distributor stays empty when the output is of another kind or null; setOscDistributor()
    // can supply one later.
    if (auto* output = dynamic_cast<BVOSCOutput*>(context.output)) _oscDistributor = output->oscDistributor();
    _ui->setupUi(_box);
    acceptAnyInteger(_ui->oscPortField);
    fitPortField(_ui->oscPortField);
    // Tab leaves the table for the fields and buttons; the arrows move inside it.
    _ui->oscTargetsTable->setTabKeyNavigation(false);
    _ui->oscHostField->setPlaceholderText(qs(BVLocalized("PrefOSCHostPlaceholder")));
    QHeaderView* header = _ui->oscTargetsTable->horizontalHeader();
    // The first column takes the spare width; the other two get only what their contents need.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    setUpProtocols();
    connectControls();
    setUpTimeTags();
}

// The running lookup, if any, is left to finish (see the header): only its
// report to this group is dropped.
BVOSCPreferencesGroup::~BVOSCPreferencesGroup() {
    // Comes before the members are released, so that queued work which tests it no longer reaches
    // this group.
    _alive.reset();
    _receiver.reset();  // the widgets may outlive this object: nothing of theirs calls back
    _oscDistributor.reset();
    if (_changeOSCCompleteLabelHideTimer) _changeOSCCompleteLabelHideTimer->stop();
    _changeOSCCompleteLabelHideTimer.reset();
}

void BVOSCPreferencesGroup::connectControls() {
    QObject* receiver = _receiver.get();
    QObject::connect(_ui->oscCommitButton, &QPushButton::clicked, receiver, [this] { commitOSCTargetChange(); });
    // Return in either field does the same as Apply, so it replaces the selected target; adding
    // one has only its button.
    QObject::connect(_ui->oscHostField, &QLineEdit::returnPressed, receiver, [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->oscPortField, &QLineEdit::returnPressed, receiver, [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->oscAddButton, &QPushButton::clicked, receiver, [this] { addOSCTarget(); });
    QObject::connect(_ui->oscRemoveButton, &QPushButton::clicked, receiver, [this] { removeOSCTarget(); });
    // Qt also emits this when code changes the selection, so selectedTargetChanged() runs for more
    // than the user's clicks.
    QObject::connect(_ui->oscTargetsTable, &QTableWidget::itemSelectionChanged, receiver,
                     [this] { selectedTargetChanged(); });
}

// Every transport and profile a target can name; the output refuses, with a
// sheet that says so, those it cannot send yet.
void BVOSCPreferencesGroup::setUpProtocols() {
    for (OVTUIOTransport transport : {OVTUIOTransport::udp, OVTUIOTransport::tcp}) {
        for (OVTUIOProfile profile : {OVTUIOProfile::cursor2D, OVTUIOProfile::cursorAndBlob2D, OVTUIOProfile::tuio2}) {
            // Only the transport and profile matter for the entry's text and number, so the host
            // is empty and the port 0.
            const OVTUIOTargetAddress target{{}, 0, transport, profile};
            // The number goes in as item data, so an entry can be found by its protocol rather
            // than by its position in the list.
            _ui->oscProtocolControl->addItem(qs(target.protocolText()), protocolIndex(target));
        }
    }
}

int BVOSCPreferencesGroup::protocolIndex(const OVTUIOTargetAddress& target) {
    // Packs the pair into one number: transport value 1 with profile value 2 gives 1 * 3 + 2 = 5.
    // The results stay distinct only while profile values lie in 0 to 2, so a fourth profile needs
    // a larger factor.
    return static_cast<int>(target.transport) * 3 + static_cast<int>(target.profile);
}

void BVOSCPreferencesGroup::setUpTimeTags() {
    QComboBox* box = _ui->oscTimeTagsControl;
    // The order matters: showTimeTags() selects these entries by position, 0 for frame and 1 for
    // immediate.
    fillChoice(box, {{"frame", "PrefOSCTimeTagsFrame"}, {"immediate", "PrefOSCTimeTagsImmediate"}});
    // `activated` comes only from the user's choice, not from setCurrentIndex(), so showTimeTags()
    // can set the control without storing anything or calling this handler again.
    QObject::connect(box, &QComboBox::activated, _receiver.get(), [this, box](int index) {
        // What is stored is the entry's data, not its visible text, which depends on the language.
        const bool saved = _defaults.setString(PrefKeyOSCTimeTags, box->itemData(index).toString().toStdString());
        // Read back from the settings rather than assumed, so that the control shows the value in
        // force before any sheet about a failed write appears.
        showTimeTags();
        if (!saved) _presenter->presentErrorSheet(_window, notSavedError(_defaults));
    });
    showTimeTags();
}

// The choice shows what the settings answer (a stored word that is not a
// choice reads as the fallback's).
void BVOSCPreferencesGroup::showTimeTags() {
    const bool immediate = BVSettings::oscTimeTags(_defaults) == BVSettings::OSCTimeTags::immediate;
    _ui->oscTimeTagsControl->setCurrentIndex(immediate ? 1 : 0);
}

QWidget* BVOSCPreferencesGroup::widget() { return _box; }

void BVOSCPreferencesGroup::windowWillShow() {
    // Starts again from the stored list with its first row selected, whichever row was selected
    // before.
    showTargets(0);
    _ui->oscChangeCompleteLabel->clear();
    showTimeTags();
}

std::vector<QLabel*> BVOSCPreferencesGroup::columnLabels() {
    return {_ui->oscHostLabel, _ui->oscProtocolLabel, _ui->oscPortLabel, _ui->oscTimeTagsLabel};
}

void BVOSCPreferencesGroup::setOscDistributor(OVTUIOOSCTrackingDataDistributorRef distributor) {
    // Replaces only the reference; the table and the fields are left as they are.
    _oscDistributor = std::move(distributor);
}

QLineEdit* BVOSCPreferencesGroup::oscHostField() const { return _ui->oscHostField; }
QLineEdit* BVOSCPreferencesGroup::oscPortField() const { return _ui->oscPortField; }
QPushButton* BVOSCPreferencesGroup::oscCommitButton() const { return _ui->oscCommitButton; }
QPushButton* BVOSCPreferencesGroup::oscAddButton() const { return _ui->oscAddButton; }
QPushButton* BVOSCPreferencesGroup::oscRemoveButton() const { return _ui->oscRemoveButton; }
QTableWidget* BVOSCPreferencesGroup::oscTargetsTable() const { return _ui->oscTargetsTable; }
QLabel* BVOSCPreferencesGroup::oscChangeCompleteLabel() const { return _ui->oscChangeCompleteLabel; }
QComboBox* BVOSCPreferencesGroup::oscTimeTagsControl() const { return _ui->oscTimeTagsControl; }
QComboBox* BVOSCPreferencesGroup::oscProtocolControl() const { return _ui->oscProtocolControl; }

void BVOSCPreferencesGroup::_changeClientCompleteHideLabelTimerFired(platform::OneShotTimer& timer) {
    timer.stop();
    // A newer timer may have replaced the one that fired, and that one must be kept. `timer` may
    // be destroyed by the reset, which is why it is stopped first and not used afterwards.
    if (_changeOSCCompleteLabelHideTimer.get() == &timer) _changeOSCCompleteLabelHideTimer.reset();
    _ui->oscChangeCompleteLabel->clear();
}
