#include "src/ui/BVTouchScreenPreferencesGroup.h"

#include "platform/Screen.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/ui/BVCalibrationView.h"
#include "src/ui/BVPreferencesControllerSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace bv_preferences;

namespace {

QString text(const char* key) { return qs(BVLocalized(key)); }

void select(QComboBox* box, const QString& word) {
    const int index = box->findData(word);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

BVTouchScreenPreferencesGroup::BVTouchScreenPreferencesGroup(const BVPreferencesGroupContext& context,
                                                             const BVTouchMappingStage* stage,
                                                             std::function<void()> calibrate)
    : _defaults(context.defaults), _presenter(context.presenter), _window(context.window), _stage(stage),
      _openCalibration(std::move(calibrate)) {
    _box = new QGroupBox(text("PrefTouchScreenGroup"));
    _box->setObjectName("touchScreenGroup");
    auto* grid = new QGridLayout(_box);
    auto row = [&](int at, const char* labelKey, QWidget* control) {
        auto* label = new QLabel(text(labelKey), _box);
        label->setBuddy(control);
        _labels.push_back(label);
        grid->addWidget(label, at, 0);
        grid->addWidget(control, at, 1);
    };
    _screen = new QComboBox(_box);
    _rotation = new QComboBox(_box);
    fillChoice(_rotation, {{"0", "PrefRotation0"}, {"90", "PrefRotation90"}, {"180", "PrefRotation180"},
                           {"270", "PrefRotation270"}});
    _mirror = new QComboBox(_box);
    fillChoice(_mirror, {{"none", "PrefMirrorNone"}, {"horizontal", "PrefMirrorHorizontal"},
                         {"vertical", "PrefMirrorVertical"}});
    _grab = new QCheckBox(text("PrefGrabTouchScreen"), _box);
    _calibration = new QLabel(_box);
    _calibration->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _calibrate = new QPushButton(text("CalibrateMenu"), _box);
    _reset = new QPushButton(text("ResetCalibration"), _box);
    row(0, "PrefOutputScreen", _screen);
    row(1, "PrefRotation", _rotation);
    row(2, "PrefMirror", _mirror);
    grid->addWidget(_grab, 3, 1);
    row(4, "PrefCalibration", _calibration);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_calibrate);
    buttons->addWidget(_reset);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 1);
    grid->setColumnStretch(1, 1);

    QObject::connect(_screen, &QComboBox::activated, _box, [this](int index) {
        store(PrefKeyOutputScreen, _screen->itemData(index).toString().toStdString());
    });
    QObject::connect(_rotation, &QComboBox::activated, _box, [this](int index) {
        store(PrefKeyTouchRotation, _rotation->itemData(index).toString().toStdString());
    });
    QObject::connect(_mirror, &QComboBox::activated, _box, [this](int index) {
        store(PrefKeyTouchMirror, _mirror->itemData(index).toString().toStdString());
    });
    QObject::connect(_grab, &QCheckBox::clicked, _box, [this](bool checked) { store(PrefKeyGrabTouchScreen, checked); });
    QObject::connect(_calibrate, &QPushButton::clicked, _box, [this] {
        if (_openCalibration) _openCalibration();
    });
    QObject::connect(_reset, &QPushButton::clicked, _box, [this] {
        BVCalibrationView::resetCalibration(_defaults, _stage ? _stage->placement().identity : std::string());
        showStored();
    });
    showStored();
}

BVTouchScreenPreferencesGroup::~BVTouchScreenPreferencesGroup() = default;

QWidget* BVTouchScreenPreferencesGroup::widget() { return _box; }

std::vector<QLabel*> BVTouchScreenPreferencesGroup::columnLabels() { return _labels; }

void BVTouchScreenPreferencesGroup::windowWillShow() { showStored(); }

// The main screen first (the empty name), then every monitor by its name and
// geometry; a stored monitor that is not connected is kept in the list.
void BVTouchScreenPreferencesGroup::fillScreens() {
    _screen->clear();
    _screen->addItem(text("PrefMainScreen"), QString());
    for (const platform::ScreenInfo& screen : *platform::screens()) {
        if (screen.name.empty()) continue;
        const QString size = QStringLiteral("%1 × %2").arg(screen.frame.width).arg(screen.frame.height);
        _screen->addItem(qs(screen.name) + QStringLiteral(" (") + size + ")", qs(screen.name));
    }
    const QString stored = qs(_defaults.stringForKey(PrefKeyOutputScreen));
    if (!stored.isEmpty() && _screen->findData(stored) < 0)
        _screen->addItem(text("PrefScreenAbsent").arg(stored), stored);
}

void BVTouchScreenPreferencesGroup::showStored() {
    fillScreens();
    select(_screen, qs(_defaults.stringForKey(PrefKeyOutputScreen)));
    select(_rotation, qs(_defaults.stringForKey(PrefKeyTouchRotation)));
    select(_mirror, qs(_defaults.stringForKey(PrefKeyTouchMirror)));
    _grab->setChecked(_defaults.boolForKey(PrefKeyGrabTouchScreen));
    const std::string stored = _defaults.stringForKey(PrefKeyTouchCalibration);
    const bool calibrated = BVTouchMapping::parseCalibration(stored).has_value();
    _calibration->setText(calibrated ? qs(stored) : text("PrefCalibrationNone"));
    _reset->setEnabled(calibrated);
}

void BVTouchScreenPreferencesGroup::store(const std::string& key, const platform::DefaultsValue& value) {
    const bool saved = _defaults.setObject(key, value);
    showStored();
    if (!saved) _presenter->presentErrorSheet(_window, notSavedError(_defaults));
}
