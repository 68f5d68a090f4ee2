#include "src/ui/BVPreferencesController.h"

#include "src/chain/BVBridgeChain.h"
#include "src/app/BVDefaultsControlBinding.h"
#include "src/ui/BVPreferencesControllerSupport.h"
#include "src/app/BVQtAlertPresenter.h"
#include "ui_Preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QSpinBox>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using namespace bv_preferences;

void BVPreferencesController::registerDefaults(platform::UserDefaults& defaults) {
    defaults.registerDefaultsFromResource("UserDefaults", "plist");
}

BVPreferencesController::BVPreferencesController(platform::UserDefaults& defaults, BVAlertPresenterRef presenter)
    : _defaults(defaults), _presenter(presenter ? std::move(presenter) : std::make_shared<BVQtAlertPresenter>()) {}

// Quitting ends the main loop, so a group's lookup still running never
// delays the exit (nothing waits for a resolver thread).
BVPreferencesController::~BVPreferencesController() {
    _outputGroups.clear();
    _ui.reset();
    _window.reset();
}

void BVPreferencesController::addOutputGroups(const std::vector<BVOutputRegistration>& registrations,
                                              const BVBridgeChain& chain) {
    for (const BVOutputRegistration& registration : registrations) {
        if (registration.preferencesGroup)
            _pendingGroups.push_back(PendingGroup{registration.preferencesGroup, chain.output(registration.name)});
    }
}

void BVPreferencesController::addGroup(GroupMaker make) { _pendingGroups.push_back(PendingGroup{std::move(make), nullptr}); }

// The output groups join the window before its own layout is set up: a
// widget joins the window's focus chain at its end when it gets its parent,
// so Tab walks the groups top to bottom, "Tracking" last, each group in its
// own order, and the window opens with the first group's first control.
void BVPreferencesController::loadWindow() {
    if (_window) return;
    _window = std::make_unique<QWidget>(nullptr, Qt::Window);
    makeOutputGroups();
    _ui = std::make_unique<Ui::Preferences>();
    _ui->setupUi(_window.get());
    placeOutputGroups();
    alignLabelColumn();
    bindTrackingControls();
    setUpPacing();
    setUpKeyboard();
}

void BVPreferencesController::makeOutputGroups() {
    for (const PendingGroup& pending : _pendingGroups) {
        std::unique_ptr<BVPreferencesGroup> group =
            pending.make(BVPreferencesGroupContext{_defaults, _presenter, _window.get(), pending.output});
        if (!group || group->widget() == nullptr) continue;
        group->widget()->setParent(_window.get());
        _outputGroups.push_back(std::move(group));
    }
}

// The output groups go above the tracking settings, in launch order.
void BVPreferencesController::placeOutputGroups() {
    int index = _ui->preferencesLayout->indexOf(_ui->trackingGroup);
    for (const auto& group : _outputGroups) _ui->preferencesLayout->insertWidget(index++, group->widget());
}

void BVPreferencesController::bindTrackingControls() {
    BVDefaultsControlBinding::bindDoubleSpinBox(
        _ui->pixelsForMotionControl, _defaults, PrefKeyPixelsForMotion,
        [](const platform::UserDefaults& d) { return static_cast<double>(BVSettings::pixelsForMotion(d)); });
    BVDefaultsControlBinding::bindSpinBox(_ui->framesPerSecondControl, _defaults, PrefKeyFPS,
                                          [](const platform::UserDefaults& d) { return BVSettings::framesPerSecond(d); });
    BVDefaultsControlBinding::bindDoubleSpinBox(_ui->keepAliveIntervalControl, _defaults, PrefKeyKeepAliveInterval,
                                                [](const platform::UserDefaults& d) { return BVSettings::keepAliveInterval(d); });
}

void BVPreferencesController::setUpPacing() {
    QComboBox* box = _ui->framePacingControl;
    fillChoice(box, {{"reports", "PrefFramePacingReports"}, {"fixed", "PrefFramePacingFixed"}});
    QObject::connect(box, &QComboBox::activated, _window.get(), [this, box](int index) {
        const bool saved = _defaults.setString(PrefKeyFramePacing, box->itemData(index).toString().toStdString());
        showPacing();
        if (!saved) _presenter->presentErrorSheet(_window.get(), notSavedError(_defaults));
    });
    showPacing();
}

// The choice shows what the settings answer (a stored word that is not a
// choice reads as the fallback's). Paced by reports, the rate is a limit.
void BVPreferencesController::showPacing() {
    const bool byReports = BVSettings::framePacing(_defaults) == BVSettings::FramePacing::reports;
    _ui->framePacingControl->setCurrentIndex(byReports ? 0 : 1);
    _ui->framesPerSecondControl->setPrefix(byReports ? qs(BVLocalized("PrefFramesPerSecondAtMost")) : QString());
}

// Escape and Ctrl+W close the window, as in every other dialog of the desktop.
void BVPreferencesController::setUpKeyboard() {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, _window.get());
        QObject::connect(shortcut, &QShortcut::activated, _window.get(), [this] { _window->close(); });
    }
}

// The window opens centred over the main window, when there is one on screen.
void BVPreferencesController::placeOverMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(widget);
        if (main == nullptr || !main->isVisible()) continue;
        _window->winId();  // its window handle, to be made transient for the main window's
        _window->windowHandle()->setTransientParent(main->windowHandle());
        _window->adjustSize();
        QRect frame = _window->frameGeometry();
        frame.moveCenter(main->frameGeometry().center());
        _window->move(frame.topLeft());
        return;
    }
}

// One column of labels across all groups.
void BVPreferencesController::alignLabelColumn() {
    std::vector<QLabel*> labels;
    for (const auto& group : _outputGroups) {
        for (QLabel* label : group->columnLabels()) labels.push_back(label);
    }
    for (QLabel* label : {_ui->pixelsForMotionLabel, _ui->framesPerSecondLabel, _ui->framePacingLabel,
                          _ui->keepAliveIntervalLabel})
        labels.push_back(label);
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

QComboBox* BVPreferencesController::framePacingControl() { return loadWindow(), _ui->framePacingControl; }
QDoubleSpinBox* BVPreferencesController::keepAliveIntervalControl() {
    return loadWindow(), _ui->keepAliveIntervalControl;
}

const std::vector<std::unique_ptr<BVPreferencesGroup>>& BVPreferencesController::outputGroups() {
    loadWindow();
    return _outputGroups;
}

void BVPreferencesController::showWindow(const void*) {
    loadWindow();
    if (!_window->isVisible()) placeOverMainWindow();
    _window->show();
    _window->raise();
    _window->activateWindow();
    showPacing();
    for (const auto& group : _outputGroups) group->windowWillShow();
}

void BVPreferencesController::cancelPendingWork() {
    for (const auto& group : _outputGroups) group->cancelPendingWork();
}
