#include "src/BVPreferencesController.h"

#include "src/BVDefaultsControlBinding.h"
#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVQtAlertPresenter.h"
#include "src/BVSettings.h"
#include "ui_Preferences.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/net/OVIPSocket.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/MainLoop.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <algorithm>

namespace {

constexpr double kCompletionLabelSeconds = 1.0;

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string fieldText(const QLineEdit* field) { return field->text().toStdString(); }

std::int64_t fieldInteger(const QLineEdit* field) { return BVSettings::integerFromFieldText(fieldText(field)); }

OVError preferencesError(const std::string& messageKey) {
    return OVError::make(kBVErrorDomain, kBVPreferencesErrorCode, BVLocalized(messageKey));
}

} // namespace

void BVPreferencesController::registerDefaults(platform::UserDefaults& defaults) {
    defaults.registerDefaultsFromResource("UserDefaults", "plist");
}

BVPreferencesController::BVPreferencesController(platform::UserDefaults& defaults, BVAlertPresenterRef presenter)
    : _defaults(defaults), _presenter(presenter ? std::move(presenter) : std::make_shared<BVQtAlertPresenter>()) {}

BVPreferencesController::~BVPreferencesController() {
    _alive.reset();
    _flashXMLDistributor.reset();
    _oscDistributor.reset();
    platform::ThreadRef running, finished;
    {
        std::scoped_lock lock(_changeLock);
        running = std::move(_changeOSCClientThread);
        finished = std::move(_finishedWorker);
    }
    // A worker that is still applying a target finishes its change (it is not
    // cancelled) but must not outlive the controller whose store and lock it
    // uses. Joined outside the change lock, which the worker takes at its end.
    if (running) running->join();
    if (finished) finished->join();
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
    _window = std::make_unique<QWidget>(nullptr, Qt::Window);
    _ui = std::make_unique<Ui::Preferences>();
    _ui->setupUi(_window.get());
    // Any integer may be typed, so that out-of-range ports get their own message.
    auto* integers = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]{0,18}")),
                                                     _window.get());
    _ui->oscPortField->setValidator(integers);
    _ui->flashXMLServerPortField->setValidator(integers);
    QObject::connect(_ui->oscCommitButton, &QPushButton::clicked, _window.get(), [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->oscHostField, &QLineEdit::returnPressed, _window.get(), [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->oscPortField, &QLineEdit::returnPressed, _window.get(), [this] { commitOSCTargetChange(); });
    QObject::connect(_ui->flashXMLServerPortButton, &QPushButton::clicked, _window.get(),
                     [this] { changeFlashXMLServerPort(); });
    QObject::connect(_ui->flashXMLServerPortField, &QLineEdit::returnPressed, _window.get(),
                     [this] { changeFlashXMLServerPort(); });
    placeOutputGroups();
    alignLabelColumn();
    BVDefaultsControlBinding::bindDoubleSpinBox(
        _ui->pixelsForMotionControl, _defaults, PrefKeyPixelsForMotion,
        [](const platform::UserDefaults& d) { return static_cast<double>(BVSettings::pixelsForMotion(d)); });
    BVDefaultsControlBinding::bindSpinBox(_ui->framesPerSecondControl, _defaults, PrefKeyFPS,
                                          [](const platform::UserDefaults& d) { return BVSettings::framesPerSecond(d); });
}

void BVPreferencesController::addOutputGroup(GroupMaker make) {
    if (make) _groupMakers.push_back(std::move(make));
}

// The groups of further outputs go after the built-in output groups, above
// the tracking settings.
void BVPreferencesController::placeOutputGroups() {
    int index = _ui->preferencesLayout->indexOf(_ui->trackingGroup);
    for (const GroupMaker& make : _groupMakers) {
        std::unique_ptr<BVPreferencesGroup> group =
            make(BVPreferencesGroupContext{_defaults, _presenter, _window.get(), nullptr});
        if (!group || group->widget() == nullptr) continue;
        _ui->preferencesLayout->insertWidget(index++, group->widget());
        _outputGroups.push_back(std::move(group));
    }
}

// One column of labels across all groups.
void BVPreferencesController::alignLabelColumn() {
    std::vector<QLabel*> labels{_ui->oscHostLabel, _ui->oscPortLabel, _ui->flashXMLServerPortLabel,
                                _ui->pixelsForMotionLabel, _ui->framesPerSecondLabel};
    for (const auto& group : _outputGroups) {
        for (QLabel* label : group->columnLabels()) labels.push_back(label);
    }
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
QLineEdit* BVPreferencesController::flashXMLServerPortField() { return loadWindow(), _ui->flashXMLServerPortField; }
QLineEdit* BVPreferencesController::oscHostField() { return loadWindow(), _ui->oscHostField; }
QLineEdit* BVPreferencesController::oscPortField() { return loadWindow(), _ui->oscPortField; }
QPushButton* BVPreferencesController::oscCommitButton() { return loadWindow(), _ui->oscCommitButton; }
QLabel* BVPreferencesController::oscChangeCompleteLabel() { return loadWindow(), _ui->oscChangeCompleteLabel; }
QLabel* BVPreferencesController::flashXMLChangeCompleteLabel() {
    return loadWindow(), _ui->flashXMLChangeCompleteLabel;
}

bool BVPreferencesController::isChangingOSCTarget() const {
    std::scoped_lock lock(_changeLock);
    return _changeOSCClientThread != nullptr;
}

void BVPreferencesController::showWindow(const void*) {
    loadWindow();
    _window->show();
    _window->raise();
    _window->activateWindow();
    _ui->flashXMLServerPortField->setText(QString::number(BVSettings::flashXMLServerPort(_defaults)));
    restoreOSCFields();
    _ui->oscChangeCompleteLabel->clear();
    _ui->flashXMLChangeCompleteLabel->clear();
    for (const auto& group : _outputGroups) group->windowWillShow();
}

void BVPreferencesController::restoreOSCFields() {
    _ui->oscHostField->setText(qs(_defaults.stringForKey(PrefKeyOSCTargetHost)));
    _ui->oscPortField->setText(QString::number(_defaults.integerForKey(PrefKeyOSCTargetPort)));
}

void BVPreferencesController::commitOSCTargetChange(const void*) {
    loadWindow();
    reapFinishedWorker();
    // The fields are read here, on the main thread, and handed to the worker:
    // the worker then never has to wait for the main thread, which may itself
    // be waiting for the worker (teardown joins it).
    const std::string host = fieldText(_ui->oscHostField);
    const std::int64_t port = fieldInteger(_ui->oscPortField);
    std::scoped_lock lock(_changeLock);
    if (_changeOSCClientThread) return;
    if (port == _defaults.integerForKey(PrefKeyOSCTargetPort) && host == _defaults.stringForKey(PrefKeyOSCTargetHost))
        return;
    if (_changeOSCCompleteLabelHideTimer) _changeOSCCompleteLabelHideTimer->stop();
    _changeOSCCompleteLabelHideTimer.reset();
    _ui->oscCommitButton->setEnabled(false);
    _changeOSCClientThread = std::make_shared<platform::Thread>(
        [this, alive = std::weak_ptr<int>(_alive), distributor = _oscDistributor, host, port] {
            _changeClientFromPanelThread(alive, distributor, host, port);
        },
        "BVPreferencesOSCTargetChange");
    _changeOSCClientThread->start();
}

void BVPreferencesController::_changeClientFromPanelThread(
    const std::weak_ptr<int>& alive, const std::shared_ptr<OVTUIOOSCTrackingDataDistributor>& distributor,
    const std::string& host, std::int64_t port) {
    std::optional<OVError> failure;
    if (distributor) {
        {
            std::scoped_lock lock(distributor->lock());
            distributor->stopDistributor();
            distributor->startDistributorWithObject(std::any{}, nullptr);
        }
        std::uint32_t address = 0;
        if (!BVSettings::isPlausibleHostName(host) || !OVIPSocket::resolveName(host, &address)) {
            failure = preferencesError("OVTUIOAddClientInvalidHost");
        } else if (port < 1 || port > 65535) {
            failure = preferencesError("OVTUIOAddClientInvalidPort");
        } else if (!distributor->addTUIOClientAtHost(host, static_cast<std::uint16_t>(port), nullptr)) {
            failure = preferencesError("OVTUIOAddClientAlreadyExists");
        } else {
            _defaults.setString(PrefKeyOSCTargetHost, host);
            _defaults.setInteger(PrefKeyOSCTargetPort, port);
        }
        if (failure) addStoredTarget(*distributor);
    } else {
        failure = preferencesError("OVTUIOAddClientAlreadyExists");
    }
    {
        std::scoped_lock lock(_changeLock);
        // The worker cannot release its own thread object; the main thread joins it.
        _finishedWorker = std::move(_changeOSCClientThread);
    }
    platform::runOnMainThread([this, alive, failure] {
        if (!alive.lock()) return;
        if (failure) restoreOSCFields();
        _changeClientComplete(failure);
    });
}

// The stored target goes back after a refused change. A stored port outside
// 1-65535 is not truncated into some other port: then there is no target, as
// when the stored target cannot be added for any other reason.
void BVPreferencesController::addStoredTarget(OVTUIOOSCTrackingDataDistributor& distributor) {
    const std::string host = _defaults.stringForKey(PrefKeyOSCTargetHost);
    const std::int64_t port = _defaults.integerForKey(PrefKeyOSCTargetPort);
    if (port < 1 || port > 65535) return;
    distributor.addTUIOClientAtHost(host, static_cast<std::uint16_t>(port), nullptr);
}

void BVPreferencesController::_changeClientComplete(const std::optional<OVError>& error) {
    reapFinishedWorker();
    if (!error) {
        showCompletion(_ui->oscChangeCompleteLabel, _changeOSCCompleteLabelHideTimer,
                       &BVPreferencesController::_changeClientCompleteHideLabelTimerFired);
    } else {
        _presenter->presentErrorSheet(_window.get(), *error);
    }
    _ui->oscCommitButton->setEnabled(true);
}

void BVPreferencesController::changeFlashXMLServerPort(const void*) {
    loadWindow();
    const std::uint16_t stored = BVSettings::flashXMLServerPort(_defaults);
    const auto wanted = static_cast<std::uint16_t>(fieldInteger(_ui->flashXMLServerPortField));
    if (wanted == stored) return;
    OVError error;
    bool moved = false;
    if (wanted == 0) {
        // Port 0 would put the server on a port the system picks and store 0.
        error = preferencesError("OVTUIOAddClientInvalidPort");
    } else if (_flashXMLDistributor) {
        moved = _flashXMLDistributor->changeServerPortTo(wanted, std::nullopt, &error);
    }
    if (!moved) {
        _presenter->presentErrorSheet(_window.get(), error);
        _ui->flashXMLServerPortField->setText(QString::number(stored));
        return;
    }
    _defaults.setInteger(PrefKeyFlashXMLServerPort, wanted);
    _ui->flashXMLServerPortField->setText(QString::number(wanted));
    showCompletion(_ui->flashXMLChangeCompleteLabel, _changeXMLCompleteLabelHideTimer,
                   &BVPreferencesController::_changeFlashXMLCompleteHideLabelTimerFired);
}

void BVPreferencesController::showCompletion(QLabel* label, platform::OneShotTimerRef& timer,
                                             void (BVPreferencesController::*fired)(platform::OneShotTimer&)) {
    label->setText(qs(BVLocalized("OK")));
    if (timer) timer->stop();
    std::weak_ptr<int> alive = _alive;
    timer = platform::OneShotTimer::schedule(kCompletionLabelSeconds, [this, alive, fired](platform::OneShotTimer& t) {
        if (alive.lock()) (this->*fired)(t);
    });
}

void BVPreferencesController::_changeClientCompleteHideLabelTimerFired(platform::OneShotTimer& timer) {
    timer.stop();
    if (_changeOSCCompleteLabelHideTimer.get() == &timer) _changeOSCCompleteLabelHideTimer.reset();
    _ui->oscChangeCompleteLabel->clear();
}

void BVPreferencesController::_changeFlashXMLCompleteHideLabelTimerFired(platform::OneShotTimer& timer) {
    timer.stop();
    if (_changeXMLCompleteLabelHideTimer.get() == &timer) _changeXMLCompleteLabelHideTimer.reset();
    _ui->flashXMLChangeCompleteLabel->clear();
}

void BVPreferencesController::reapFinishedWorker() {
    platform::ThreadRef finished;
    {
        std::scoped_lock lock(_changeLock);
        finished = std::move(_finishedWorker);
    }
    if (finished) finished->join();
}
