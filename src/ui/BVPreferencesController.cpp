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
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>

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
    equalizeButtonWidths();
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

// Buttons with the same title ("Apply" in every group) have one width, wide
// enough for the longest translation with room to spare, so that the column
// of buttons lines up.
void BVPreferencesController::equalizeButtonWidths() {
    std::map<QString, std::vector<QPushButton*>> byTitle;
    for (QPushButton* button : _window->findChildren<QPushButton*>()) byTitle[button->text()].push_back(button);
    for (auto& [title, buttons] : byTitle) {
        if (buttons.size() < 2) continue;
        int width = 0;
        for (QPushButton* button : buttons) {
            width = std::max(width, button->sizeHint().width() + button->fontMetrics().averageCharWidth() * 2);
        }
        for (QPushButton* button : buttons) button->setFixedWidth(width);
    }
}

// A value the store cannot write to its file is in effect for this run: the
// window says so each time, as every other group does.
void BVPreferencesController::bindTrackingControls() {
    const auto notSaved = [this] { _presenter->presentErrorSheet(_window.get(), notSavedError(_defaults)); };
    BVDefaultsControlBinding::bindDoubleSpinBox(
        _ui->pixelsForMotionControl, _defaults, PrefKeyPixelsForMotion,
        [](const platform::UserDefaults& d) { return static_cast<double>(BVSettings::pixelsForMotion(d)); })
        ->setWriteFailedHandler(notSaved);
    BVDefaultsControlBinding::bindSpinBox(_ui->framesPerSecondControl, _defaults, PrefKeyFPS,
                                          [](const platform::UserDefaults& d) { return BVSettings::framesPerSecond(d); })
        ->setWriteFailedHandler(notSaved);
    BVDefaultsControlBinding::bindDoubleSpinBox(_ui->keepAliveIntervalControl, _defaults, PrefKeyKeepAliveInterval,
                                                [](const platform::UserDefaults& d) { return BVSettings::keepAliveInterval(d); })
        ->setWriteFailedHandler(notSaved);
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

namespace {

// Holds a close of the window back while `mayClose` says no.
class CloseGuard : public QObject {
public:
    CloseGuard(QObject* parent, std::function<bool()> mayClose) : QObject(parent), _mayClose(std::move(mayClose)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !_mayClose()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> _mayClose;
};

} // namespace

// Escape and Ctrl+W close the window, as in every other dialog of the
// desktop; text typed but not applied is not dropped without asking.
void BVPreferencesController::setUpKeyboard() {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, _window.get());
        QObject::connect(shortcut, &QShortcut::activated, _window.get(), [this] { _window->close(); });
    }
    _window->installEventFilter(new CloseGuard(_window.get(), [this] { return mayClose(); }));
}

bool BVPreferencesController::hasUnappliedEdits() const {
    for (const auto& group : _outputGroups) {
        if (group->hasUnappliedEdits()) return true;
    }
    return false;
}

// Answers whether the window may close now; else asks (window-modal, not
// waited for): "Discard" shows the stored values again and closes.
bool BVPreferencesController::mayClose() {
    if (_discarding || !hasUnappliedEdits()) return true;
    auto* question = new QMessageBox(QMessageBox::Question, _window->windowTitle(),
                                     qs(BVLocalized("PrefUnappliedEdits")), QMessageBox::NoButton, _window.get());
    question->setObjectName(QStringLiteral("unappliedEditsQuestion"));
    question->setInformativeText(qs(BVLocalized("PrefUnappliedEditsDesc")));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    QPushButton* discard = question->addButton(qs(BVLocalized("PrefDiscardEdits")), QMessageBox::DestructiveRole);
    QPushButton* keep = question->addButton(qs(BVLocalized("PrefKeepEditing")), QMessageBox::RejectRole);
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    QObject::connect(discard, &QPushButton::clicked, _window.get(), [this] {
        for (const auto& group : _outputGroups) group->windowWillShow();
        _discarding = true;
        _window->close();
        _discarding = false;
    });
    question->open();
    return false;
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
