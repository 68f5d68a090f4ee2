#include "src/outputs/websocket/BVWebSocketPreferencesGroup.h"

#include "src/ui/BVPreferencesControllerSupport.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/websocket/BVWebSocketOutput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

constexpr double kCompletionLabelSeconds = 1.0;

QString qs(const std::string& text) { return QString::fromStdString(text); }

OVError invalidPortError() {
    return OVError::make(kBVErrorDomain, kBVPreferencesErrorCode, BVLocalized("PrefWebSocketPortInvalid"));
}

} // namespace

BVWebSocketPreferencesGroup::BVWebSocketPreferencesGroup(const BVPreferencesGroupContext& context)
    : _defaults(context.defaults),
      _presenter(context.presenter),
      _window(context.window),
      _output(dynamic_cast<BVWebSocketOutput*>(context.output)),
      _box(new QGroupBox(qs(BVLocalized("PrefWebSocketGroup")))),
      _portLabel(new QLabel(qs(BVLocalized("PrefWebSocketPortLabel")))),
      _portField(new QLineEdit),
      _applyButton(new QPushButton(qs(BVLocalized("PrefWebSocketPortButton")))),
      _changeCompleteLabel(new QLabel),
      _pageLabel(new QLabel) {
    _box->setObjectName(QStringLiteral("webSocketGroup"));
    _portField->setObjectName(QStringLiteral("webSocketServerPortField"));
    _portField->setMaximumWidth(90);
    // Any integer may be typed, so that out-of-range ports get their own message.
    _portField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]{0,18}")),
                                                             _portField));
    _applyButton->setAutoDefault(false);
    _changeCompleteLabel->setMinimumWidth(40);
    _changeCompleteLabel->setStyleSheet(QStringLiteral("color: #1e7d32; font-weight: 600;"));
    _pageLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    _pageLabel->setOpenExternalLinks(true);
    auto* layout = new QGridLayout(_box);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    layout->addWidget(_portLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(_portField, 0, 1);
    layout->addWidget(_applyButton, 0, 2);
    layout->addWidget(_changeCompleteLabel, 0, 3);
    layout->addWidget(_pageLabel, 1, 1, 1, 3);
    layout->setColumnStretch(3, 1);
    // The box is the context: the connections go with the widgets.
    QObject::connect(_applyButton, &QPushButton::clicked, _box, [this] { changeWebSocketServerPort(); });
    QObject::connect(_portField, &QLineEdit::returnPressed, _box, [this] { changeWebSocketServerPort(); });
    showStoredPort();
}

BVWebSocketPreferencesGroup::~BVWebSocketPreferencesGroup() {
    // The widgets may outlive this object for a moment (the window goes
    // after its groups): nothing of theirs may call back into it.
    QObject::disconnect(_applyButton, nullptr, _box, nullptr);
    QObject::disconnect(_portField, nullptr, _box, nullptr);
    if (_hideLabelTimer) _hideLabelTimer->stop();
}

QWidget* BVWebSocketPreferencesGroup::widget() { return _box; }

void BVWebSocketPreferencesGroup::windowWillShow() {
    showStoredPort();
    _changeCompleteLabel->clear();
}

bool BVWebSocketPreferencesGroup::hasUnappliedEdits() const {
    return _portField->text().trimmed() != QString::number(BVSettings::webSocketServerPort(_defaults));
}

void BVWebSocketPreferencesGroup::showStoredPort() {
    const std::uint16_t port = BVSettings::webSocketServerPort(_defaults);
    _portField->setText(QString::number(port));
    if (port == 0) {
        _pageLabel->setText(qs(BVLocalized("PrefWebSocketOff")));
        return;
    }
    const QString url = QStringLiteral("http://localhost:%1/").arg(port);
    _pageLabel->setText(qs(BVLocalizedFormat("PrefWebSocketPage", {"<a href=\"" + url.toStdString() + "\">" +
                                                                   url.toStdString() + "</a>"})));
}

// As the Flash XML port: the same port again does nothing (unless the server
// is not serving on it, after a taken port at launch); a refusal is a sheet
// and the field goes back to the stored port; a success is stored and
// acknowledged. Unlike the Flash port, a number outside 0-65535 is refused
// rather than cut to its low 16 bits, and 0 is a choice: off.
void BVWebSocketPreferencesGroup::changeWebSocketServerPort() {
    const std::uint16_t stored = BVSettings::webSocketServerPort(_defaults);
    const std::int64_t typed = BVSettings::integerFromFieldText(_portField->text().toStdString());
    const bool serving = _output != nullptr && _output->isServing();
    if (typed == stored && (stored == 0 || serving)) return;
    OVError error = invalidPortError();
    bool changed = false;
    if (typed >= 0 && typed <= 65535 && _output != nullptr) {
        changed = _output->changePort(static_cast<std::uint16_t>(typed), &error);
    }
    if (!changed) {
        _presenter->presentErrorSheet(_window, error);
        _portField->setText(QString::number(stored));
        return;
    }
    const bool saved = _defaults.setInteger(PrefKeyWebSocketServerPort, typed);
    showStoredPort();
    if (!saved) _presenter->presentErrorSheet(_window, bv_preferences::notSavedError(_defaults));
    _changeCompleteLabel->setText(qs(BVLocalized("OK")));
    if (_hideLabelTimer) _hideLabelTimer->stop();
    _hideLabelTimer = platform::OneShotTimer::schedule(
        kCompletionLabelSeconds, [this](platform::OneShotTimer& timer) { hideCompletionLabel(timer); });
}

void BVWebSocketPreferencesGroup::hideCompletionLabel(platform::OneShotTimer& timer) {
    timer.stop();
    if (_hideLabelTimer.get() == &timer) _hideLabelTimer.reset();
    _changeCompleteLabel->clear();
}
