/*
 * Lets the user move the Flash XML server to another port, or turn it off, from the Preferences
 * window. The button and Return both end in changeFlashXMLServerPort(), which compares the field
 * with the stored port, has the distributor make the change, and writes the setting only once that
 * has worked. The stored port is the reference for the rest: the field, the "off" label and the
 * check for unapplied edits all read it afresh. The distributor can be absent, so code that uses
 * it has to be reached through a null test.
 */
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"

#include "src/ui/BVPreferencesControllerSupport.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "ui_BVFlashXMLPreferencesGroup.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>

#include <mutex>
#include <optional>

using namespace bv_preferences;

BVFlashXMLPreferencesGroup::BVFlashXMLPreferencesGroup(const BVPreferencesGroupContext& context)
    : _defaults(context.defaults),
      _presenter(context.presenter),
      _window(context.window),
      _ui(std::make_unique<Ui::BVFlashXMLPreferencesGroup>()),
      _box(new QGroupBox),
      _receiver(std::make_unique<QObject>()) {
    // Another kind of output, or none, makes the cast null and leaves the distributor empty until
    // setFlashXMLDistributor() gives one.
    if (auto* output = dynamic_cast<BVFlashXMLOutput*>(context.output))
        _flashXMLDistributor = output->flashXMLDistributor();
    _ui->setupUi(_box);
    // Made after setupUi(), because it goes into the layout that call creates. The column span of
    // -1 stretches it to the layout's right edge.
    _offLabel = new QLabel(QString::fromStdString(BVLocalized("PrefWebSocketOff")), _box);
    _offLabel->setObjectName(QStringLiteral("flashXMLOffLabel"));
    _offLabel->setWordWrap(true);
    _ui->flashLayout->addWidget(_offLabel, 1, 1, 1, -1);
    _ui->flashXMLServerPortField->setToolTip(QString::fromStdString(BVLocalized("CLIFormPortOrOff")));
    acceptAnyInteger(_ui->flashXMLServerPortField);
    fitPortField(_ui->flashXMLServerPortField);
    QObject::connect(_ui->flashXMLServerPortButton, &QPushButton::clicked, _receiver.get(),
                     [this] { changeFlashXMLServerPort(); });
    QObject::connect(_ui->flashXMLServerPortField, &QLineEdit::returnPressed, _receiver.get(),
                     [this] { changeFlashXMLServerPort(); });
}

BVFlashXMLPreferencesGroup::~BVFlashXMLPreferencesGroup() {
    // Goes first, so that a pending "OK" callback finds the group gone before the members it would
    // use are released.
    _alive.reset();
    _receiver.reset();  // the widgets may outlive this object: nothing of theirs calls back
    _flashXMLDistributor.reset();
    if (_changeXMLCompleteLabelHideTimer) _changeXMLCompleteLabelHideTimer->stop();
    _changeXMLCompleteLabelHideTimer.reset();
}

QWidget* BVFlashXMLPreferencesGroup::widget() { return _box; }

void BVFlashXMLPreferencesGroup::windowWillShow() {
    // Text typed but not applied before the window was last closed is replaced here.
    _ui->flashXMLServerPortField->setText(QString::number(BVSettings::flashXMLServerPort(_defaults)));
    _ui->flashXMLChangeCompleteLabel->clear();
    showOffState();
}

bool BVFlashXMLPreferencesGroup::hasUnappliedEdits() const {
    // This compares text, not numbers: with 3000 stored, " 3000 " is no edit, but "03000" and an
    // empty field are.
    return _ui->flashXMLServerPortField->text().trimmed() != QString::number(BVSettings::flashXMLServerPort(_defaults));
}

void BVFlashXMLPreferencesGroup::showOffState() {
    _offLabel->setVisible(BVSettings::flashXMLServerPort(_defaults) == 0);
}

// Port 0: the server closes, its clients are let go (after a last frame) and
// the output stays stopped until a port is entered.
bool BVFlashXMLPreferencesGroup::turnOff(OVError*) {
    // With nothing to stop, turning off still succeeds, so the caller goes on to store the 0.
    if (!_flashXMLDistributor) return true;
    std::scoped_lock guard(_flashXMLDistributor->lock());
    // Either sign of life is enough: a server can exist without a running distribution. The lock
    // spans the test and the stop, so that they act on the same state.
    if (_flashXMLDistributor->isRunning() || _flashXMLDistributor->server()) _flashXMLDistributor->stopDistributor();
    return true;
}

std::vector<QLabel*> BVFlashXMLPreferencesGroup::columnLabels() { return {_ui->flashXMLServerPortLabel}; }

void BVFlashXMLPreferencesGroup::setFlashXMLDistributor(OVFlashXMLTUIOTrackingDataDistributorRef distributor) {
    _flashXMLDistributor = std::move(distributor);
}

QLineEdit* BVFlashXMLPreferencesGroup::flashXMLServerPortField() const { return _ui->flashXMLServerPortField; }
QPushButton* BVFlashXMLPreferencesGroup::flashXMLServerPortButton() const { return _ui->flashXMLServerPortButton; }
QLabel* BVFlashXMLPreferencesGroup::flashXMLChangeCompleteLabel() const { return _ui->flashXMLChangeCompleteLabel; }

void BVFlashXMLPreferencesGroup::changeFlashXMLServerPort(const void*) {
    const std::uint16_t stored = BVSettings::flashXMLServerPort(_defaults);
    // Kept in 64 bits until the range is checked: 70000 cut to 16 bits would pass as port 4464.
    const std::int64_t typed = fieldInteger(_ui->flashXMLServerPortField);
    if (typed == stored) return;
    OVError error;
    bool moved = false;
    // Off takes the literal text "0". Other input that merely reads as the number 0 goes on to the
    // port check instead.
    if (typed == 0 && _ui->flashXMLServerPortField->text().trimmed() == QLatin1String("0")) {
        moved = turnOff(&error);
    } else if (!BVSettings::isPort(typed)) {
        // Only 0 (off) and 1-65535: a truncated number would move the server
        // somewhere nobody asked for.
        error = preferencesError("OVTUIOAddClientInvalidPort");
    } else if (_flashXMLDistributor) {
        // The start is tried only after the move has succeeded. startStoppedFlashOutput() takes
        // the distributor's lock itself, so it is not held here.
        moved = _flashXMLDistributor->changeServerPortTo(static_cast<std::uint16_t>(typed), std::nullopt, &error) &&
                startStoppedFlashOutput(static_cast<std::uint16_t>(typed), &error);
    }
    if (!moved) {
        // An "OK" from an earlier change must not stand beside this refusal.
        stopCompletion(_ui->flashXMLChangeCompleteLabel, _changeXMLCompleteLabelHideTimer);
        _presenter->presentErrorSheet(_window, error);
        _ui->flashXMLServerPortField->setText(QString::number(stored));
        return;
    }
    // Written only after the change took effect, so a refused port never reaches the settings. If
    // the write fails the new port stays in use: the field and the "OK" show it, and the sheet at
    // the end reports the storing alone.
    const bool saved = _defaults.setInteger(PrefKeyFlashXMLServerPort, typed);
    _ui->flashXMLServerPortField->setText(QString::number(typed));
    showOffState();
    showCompletion(_ui->flashXMLChangeCompleteLabel, _changeXMLCompleteLabelHideTimer, _alive,
                   [this](platform::OneShotTimer& timer) { _changeFlashXMLCompleteHideLabelTimerFired(timer); });
    if (!saved) _presenter->presentErrorSheet(_window, notSavedError(_defaults));
}

// A Flash output whose server could not listen at launch has no distribution
// thread: once its server listens on the new port, the output starts serving.
bool BVFlashXMLPreferencesGroup::startStoppedFlashOutput(std::uint16_t port, OVError* error) {
    // Held over both the test and the start, so that no other holder of the lock can start the
    // distributor in between.
    std::scoped_lock guard(_flashXMLDistributor->lock());
    if (_flashXMLDistributor->isRunning()) return true;
    return _flashXMLDistributor->startDistributorWithObject(OVFlashXMLTUIOStartConfiguration{std::nullopt, port},
                                                            error);
}

void BVFlashXMLPreferencesGroup::_changeFlashXMLCompleteHideLabelTimerFired(platform::OneShotTimer& timer) {
    timer.stop();
    // Only the timer that fired is dropped, not a newer one that has taken its place. The reset
    // may destroy `timer`, so it must not be used after this line.
    if (_changeXMLCompleteLabelHideTimer.get() == &timer) _changeXMLCompleteLabelHideTimer.reset();
    _ui->flashXMLChangeCompleteLabel->clear();
}
