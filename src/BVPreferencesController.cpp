/*
 * Runs the Preferences window: it is built on first use, filled from the store each time it is
 * shown, and its changes go either straight to the store or first to a running output.
 * loadWindow() does all the wiring once, and the accessors call it, so any of them may come first.
 * A new Flash XML port is tried on the distributor before it is stored, so a refused port is not
 * saved. The distributors are shared references handed in from outside, and the _alive token keeps
 * late timer callbacks away from a controller that has gone.
 */
#include "src/BVPreferencesController.h"

#include "src/BVDefaultsControlBinding.h"
#include "src/BVPreferencesControllerSupport.h"
#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVQtAlertPresenter.h"
#include "src/BVSettings.h"
#include "ui_Preferences.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/net/OVIPSocket.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/MainLoop.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using namespace bv_preferences;

namespace {

constexpr double kCompletionLabelSeconds = 1.0;


// A port field shows the widest port whole, whatever the font.
void fitPortField(QLineEdit* field) {
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    const QMargins margins = field->textMargins() + field->contentsMargins();
    // Measured on six digits, one more than the longest port has, plus the frame on both sides,
    // the margins and 8 pixels to spare.
    const int width = field->fontMetrics().horizontalAdvance(QStringLiteral("655350")) + 2 * frame +
                      margins.left() + margins.right() + 8;
    field->setMinimumWidth(width);
    // A maximum narrower than the computed width is raised to it; a wider one stays.
    field->setMaximumWidth(std::max(field->maximumWidth(), width));
}

// One word setting shown as a choice: the items carry the stored words.
struct Choice {
    // The word is what gets stored, so it must not be translated; textKey only leads to the text
    // on screen.
    const char* word;
    const char* textKey;
};

void fillChoice(QComboBox* box, std::initializer_list<Choice> choices) {
    for (const Choice& choice : choices) box->addItem(qs(BVLocalized(choice.textKey)), QString::fromLatin1(choice.word));
}

} // namespace

void BVPreferencesController::registerDefaults(platform::UserDefaults& defaults) {
    defaults.registerDefaultsFromResource("UserDefaults", "plist");
}

// A null presenter is replaced here, which is why the rest of the class calls _presenter without
// testing it.
BVPreferencesController::BVPreferencesController(platform::UserDefaults& defaults, BVAlertPresenterRef presenter)
    : _defaults(defaults), _presenter(presenter ? std::move(presenter) : std::make_shared<BVQtAlertPresenter>()) {}

// A target change still looking up its host is left to finish: it then
// applies and stores the change (the store outlives the controller) but no
// longer touches the window. Quitting ends the main loop, so such a lookup
// never delays the exit (nothing waits for a resolver thread).
BVPreferencesController::~BVPreferencesController() {
    // Expired before anything is released, so a timer callback that still arrives leaves the
    // labels alone.
    _alive.reset();
    _flashXMLDistributor.reset();
    _oscDistributor.reset();
    if (_changeOSCCompleteLabelHideTimer) _changeOSCCompleteLabelHideTimer->stop();
    if (_changeXMLCompleteLabelHideTimer) _changeXMLCompleteLabelHideTimer->stop();
    _changeOSCCompleteLabelHideTimer.reset();
    _changeXMLCompleteLabelHideTimer.reset();
}

void BVPreferencesController::setOscDistributor(std::shared_ptr<OVTUIOOSCTrackingDataDistributor> distributor) {
    _oscDistributor = std::move(distributor);
}

void BVPreferencesController::setFlashXMLDistributor(
    std::shared_ptr<OVFlashXMLTUIOTrackingDataDistributor> distributor) {
    _flashXMLDistributor = std::move(distributor);
}

void BVPreferencesController::loadWindow() {
    if (_window) return;
    // The window has no Qt parent and is owned by the controller. It is also the context object of
    // the connections below, so they end with it and their captured `this` is not used afterwards.
    _window = std::make_unique<QWidget>(nullptr, Qt::Window);
    _ui = std::make_unique<Ui::Preferences>();
    _ui->setupUi(_window.get());
    // Any integer may be typed, so that out-of-range ports get their own message.
    auto* integers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]{0,18}")),
                                                     _window.get());
    // At most eighteen digits keeps every typed number inside 64 bits, whose limit has nineteen.
    // 70000 therefore passes here and is refused by the port check on commit. An empty field and a
    // lone sign pass the pattern too.
    _ui->oscPortField->setValidator(integers);
    _ui->flashXMLServerPortField->setValidator(integers);
    QObject::connect(_ui->oscCommitButton, &QPushButton::clicked, _window.get(), [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->oscHostField, &QLineEdit::returnPressed, _window.get(), [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->oscPortField, &QLineEdit::returnPressed, _window.get(), [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->flashXMLServerPortButton, &QPushButton::clicked, _window.get(),
                     [this] { changeFlashXMLServerPort(); });
    QObject::connect(_ui->flashXMLServerPortField, &QLineEdit::returnPressed, _window.get(),
                     [this] { changeFlashXMLServerPort(); });
    // The groups must exist before the label column is aligned, because their labels take part in
    // the common width.
    placeOutputGroups();
    alignLabelColumn();
    // The control reads through BVSettings rather than the raw store, so an unusable stored
    // threshold shows as the fallback that the outputs use.
    BVDefaultsControlBinding::bindDoubleSpinBox(
        _ui->pixelsForMotionControl, _defaults, PrefKeyPixelsForMotion,
        [](const platform::UserDefaults& d) { return static_cast<double>(BVSettings::pixelsForMotion(d)); });
    BVDefaultsControlBinding::bindSpinBox(_ui->framesPerSecondControl, _defaults, PrefKeyFPS,
                                          [](const platform::UserDefaults& d) { return BVSettings::framesPerSecond(d); });
    BVDefaultsControlBinding::bindDoubleSpinBox(_ui->keepAliveIntervalControl, _defaults, PrefKeyKeepAliveInterval,
                                                [](const platform::UserDefaults& d) { return BVSettings::keepAliveInterval(d); });
    setUpTargetTable();
    setUpChoices();
    setUpKeyboard();
    fitPortField(_ui->oscPortField);
    fitPortField(_ui->flashXMLServerPortField);
}

void BVPreferencesController::setUpChoices() {
    // The order of the items matters: showChoices() selects by index, 0 for the first word and 1
    // for the second.
    fillChoice(_ui->framePacingControl, {{"reports", "PrefFramePacingReports"}, {"fixed", "PrefFramePacingFixed"}});
    fillChoice(_ui->oscTimeTagsControl, {{"frame", "PrefOSCTimeTagsFrame"}, {"immediate", "PrefOSCTimeTagsImmediate"}});
    auto store = [this](QComboBox* box, const std::string& key) {
        // activated is emitted for a choice made by the user, not for setCurrentIndex(), so the
        // showChoices() call inside the handler does not start it again.
        QObject::connect(box, &QComboBox::activated, _window.get(), [this, box, key](int index) {
            const bool saved = _defaults.setString(key, box->itemData(index).toString().toStdString());
            // Reads the settings back whether or not saving worked, so the box shows what is in
            // force and the rate's prefix follows a new pacing.
            showChoices();
            if (!saved) _presenter->presentErrorSheet(_window.get(), notSavedError(_defaults));
        });
    };
    store(_ui->framePacingControl, PrefKeyFramePacing);
    store(_ui->oscTimeTagsControl, PrefKeyOSCTimeTags);
    showChoices();
}

// The choices show what the settings answer (a stored word that is not a
// choice reads as the fallback's). Paced by reports, the rate is a limit.
void BVPreferencesController::showChoices() {
    const bool byReports = BVSettings::framePacing(_defaults) == BVSettings::FramePacing::reports;
    _ui->framePacingControl->setCurrentIndex(byReports ? 0 : 1);
    _ui->framesPerSecondControl->setPrefix(byReports ? qs(BVLocalized("PrefFramesPerSecondAtMost")) : QString());
    const bool immediate = BVSettings::oscTimeTags(_defaults) == BVSettings::OSCTimeTags::immediate;
    _ui->oscTimeTagsControl->setCurrentIndex(immediate ? 1 : 0);
}

// Escape and Ctrl+W close the window, as in every other dialog of the desktop.
void BVPreferencesController::setUpKeyboard() {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // A shortcut with the window as parent works whichever of its fields has the focus, and is
        // deleted with the window.
        auto* shortcut = new QShortcut(keys, _window.get());
        QObject::connect(shortcut, &QShortcut::activated, _window.get(), [this] { _window->close(); });
    }
}

// The window opens centred over the main window, when there is one on screen.
void BVPreferencesController::placeOverMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(widget);
        if (main == nullptr || !main->isVisible()) continue;
        // Until a native window exists windowHandle() is null, and a window that was never shown
        // has none yet.
        _window->winId();  // its window handle, to be made transient for the main window's
        _window->windowHandle()->setTransientParent(main->windowHandle());
        // The final size has to be known before centring, or the window would be centred by its
        // old size and then grow off centre.
        _window->adjustSize();
        QRect frame = _window->frameGeometry();
        frame.moveCenter(main->frameGeometry().center());
        _window->move(frame.topLeft());
        return;
    }
}

// Makers are only run while the window loads, so a group has to be added before the first
// showWindow() or accessor call. An empty maker is dropped.
void BVPreferencesController::addOutputGroup(GroupMaker make) {
    if (make) _groupMakers.push_back(std::move(make));
}

// The groups of further outputs go after the built-in output groups, above
// the tracking settings.
void BVPreferencesController::placeOutputGroups() {
    // Each insertion pushes the tracking group down by one, so the advancing index keeps the
    // makers' order: if the tracking group is at 2, the first group goes to 2, the second to 3,
    // and the tracking group ends at 4.
    int index = _ui->preferencesLayout->indexOf(_ui->trackingGroup);
    for (const GroupMaker& make : _groupMakers) {
        // The context's output is null here, so a group has to cope without a running output.
        std::unique_ptr<BVPreferencesGroup> group =
            make(BVPreferencesGroupContext{_defaults, _presenter, _window.get(), nullptr});
        // A maker may answer nothing, or a group without a widget; it is skipped and takes no
        // place in the layout.
        if (!group || group->widget() == nullptr) continue;
        _ui->preferencesLayout->insertWidget(index++, group->widget());
        // The group object is kept because its windowWillShow() and columnLabels() are called
        // later; its widget belongs to the window.
        _outputGroups.push_back(std::move(group));
    }
}

// One column of labels across all groups.
void BVPreferencesController::alignLabelColumn() {
    std::vector<QLabel*> labels{_ui->oscHostLabel,          _ui->oscPortLabel,         _ui->oscTimeTagsLabel,
                                _ui->flashXMLServerPortLabel, _ui->pixelsForMotionLabel, _ui->framesPerSecondLabel,
                                _ui->framePacingLabel,        _ui->keepAliveIntervalLabel};
    for (const auto& group : _outputGroups) {
        for (QLabel* label : group->columnLabels()) labels.push_back(label);
    }
    // Two passes, since the widest label must be known before a width is set: hints of 80, 120 and
    // 95 give all three labels 120.
    int labelWidth = 0;
    for (QLabel* label : labels) labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel* label : labels) {
        label->setMinimumWidth(labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

QWidget* BVPreferencesController::window() {
    loadWindow();
    return _window.get();
}
// The comma expression loads the window before _ui is read, here and in the accessors below;
// without it _ui would still be null on first use.
QLineEdit* BVPreferencesController::flashXMLServerPortField() { return loadWindow(), _ui->flashXMLServerPortField; }
QLineEdit* BVPreferencesController::oscHostField() { return loadWindow(), _ui->oscHostField; }
QLineEdit* BVPreferencesController::oscPortField() { return loadWindow(), _ui->oscPortField; }
QPushButton* BVPreferencesController::oscCommitButton() { return loadWindow(), _ui->oscCommitButton; }
QLabel* BVPreferencesController::oscChangeCompleteLabel() { return loadWindow(), _ui->oscChangeCompleteLabel; }
QLabel* BVPreferencesController::flashXMLChangeCompleteLabel() {
    return loadWindow(), _ui->flashXMLChangeCompleteLabel;
}

QComboBox* BVPreferencesController::framePacingControl() { return loadWindow(), _ui->framePacingControl; }
QComboBox* BVPreferencesController::oscTimeTagsControl() { return loadWindow(), _ui->oscTimeTagsControl; }
QDoubleSpinBox* BVPreferencesController::keepAliveIntervalControl() {
    return loadWindow(), _ui->keepAliveIntervalControl;
}

void BVPreferencesController::showWindow(const void*) {
    loadWindow();
    // Only a hidden window is placed, so one that is already open stays where the user moved it.
    if (!_window->isVisible()) placeOverMainWindow();
    _window->show();
    _window->raise();
    _window->activateWindow();
    // Overwrites the field on each showing, so a port typed earlier but not committed is dropped.
    _ui->flashXMLServerPortField->setText(QString::number(BVSettings::flashXMLServerPort(_defaults)));
    showTargets(0);
    _ui->oscChangeCompleteLabel->clear();
    _ui->flashXMLChangeCompleteLabel->clear();
    showChoices();
    for (const auto& group : _outputGroups) group->windowWillShow();
}

void BVPreferencesController::changeFlashXMLServerPort(const void*) {
    loadWindow();
    const std::uint16_t stored = BVSettings::flashXMLServerPort(_defaults);
    const std::int64_t typed = fieldInteger(_ui->flashXMLServerPortField);
    // Committing the port already in the settings does nothing: the server is not touched and no
    // OK appears.
    if (typed == stored) return;
    OVError error;
    bool moved = false;
    if (!BVSettings::isPort(typed)) {
        // Only 1-65535 is a port: 0 would let the system pick one, and a
        // truncated number would move the server somewhere nobody asked for.
        error = preferencesError("OVTUIOAddClientInvalidPort");
    } else if (_flashXMLDistributor) {
        // The move comes first, and && skips the start when the move was refused, so the error
        // shown is the one from the step that failed.
        moved = _flashXMLDistributor->changeServerPortTo(static_cast<std::uint16_t>(typed), std::nullopt, &error) &&
                startStoppedFlashOutput(static_cast<std::uint16_t>(typed), &error);
    }
    // On failure nothing is stored and the field returns to the stored port. An OK left from an
    // earlier change is removed first, so it does not stand beside the error.
    if (!moved) {
        stopCompletion(_ui->flashXMLChangeCompleteLabel, _changeXMLCompleteLabelHideTimer);
        _presenter->presentErrorSheet(_window.get(), error);
        _ui->flashXMLServerPortField->setText(QString::number(stored));
        return;
    }
    // Stored only once the output has accepted the port. A failed save does not undo the move: the
    // OK still appears, since the new port is in use, and the sheet then tells that it was not
    // saved.
    const bool saved = _defaults.setInteger(PrefKeyFlashXMLServerPort, typed);
    // Written back from the number, which drops a plus sign or leading zeros from the typed text.
    _ui->flashXMLServerPortField->setText(QString::number(typed));
    showCompletion(_ui->flashXMLChangeCompleteLabel, _changeXMLCompleteLabelHideTimer,
                   &BVPreferencesController::_changeFlashXMLCompleteHideLabelTimerFired);
    if (!saved) _presenter->presentErrorSheet(_window.get(), notSavedError(_defaults));
}

// A Flash output whose server could not listen at launch has no distribution
// thread: once its server listens on the new port, the output starts serving.
bool BVPreferencesController::startStoppedFlashOutput(std::uint16_t port, OVError* error) {
    // Held over both the test and the start, so that no other holder of this lock can change the
    // running state between them.
    std::scoped_lock guard(_flashXMLDistributor->lock());
    if (_flashXMLDistributor->isRunning()) return true;
    return _flashXMLDistributor->startDistributorWithObject(OVFlashXMLTUIOStartConfiguration{std::nullopt, port},
                                                            error);
}

// Takes the timer member by reference so that one function serves both outputs and leaves the
// caller's member empty.
void BVPreferencesController::stopCompletion(QLabel* label, platform::OneShotTimerRef& timer) {
    if (timer) timer->stop();
    timer.reset();
    label->clear();
}

void BVPreferencesController::showCompletion(QLabel* label, platform::OneShotTimerRef& timer,
                                             void (BVPreferencesController::*fired)(platform::OneShotTimer&)) {
    label->setText(qs(BVLocalized("OK")));
    // An earlier timer would clear the new OK too soon. With changes at 0 and 0.6 seconds, the
    // label is cleared at 1.6 rather than at 1.0.
    if (timer) timer->stop();
    std::weak_ptr<int> alive = _alive;
    // The callback tests the weak token before it uses `this`, as the controller may be gone when
    // the timer fires.
    timer = platform::OneShotTimer::schedule(kCompletionLabelSeconds, [this, alive, fired](platform::OneShotTimer& t) {
        if (alive.lock()) (this->*fired)(t);
    });
}

void BVPreferencesController::_changeClientCompleteHideLabelTimerFired(platform::OneShotTimer& timer) {
    timer.stop();
    // Only the timer still held is released; a newer one that replaced it must stay. The reset may
    // drop the last reference, so `timer` is not used after it.
    if (_changeOSCCompleteLabelHideTimer.get() == &timer) _changeOSCCompleteLabelHideTimer.reset();
    _ui->oscChangeCompleteLabel->clear();
}

void BVPreferencesController::_changeFlashXMLCompleteHideLabelTimerFired(platform::OneShotTimer& timer) {
    timer.stop();
    // The same identity test as for the OSC label, on the Flash XML output's own timer, so the two
    // labels expire independently.
    if (_changeXMLCompleteLabelHideTimer.get() == &timer) _changeXMLCompleteLabelHideTimer.reset();
    _ui->flashXMLChangeCompleteLabel->clear();
}
