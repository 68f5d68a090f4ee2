/*
 * Builds a grid of controls over the defaults store and keeps the two in step. _identity, empty
 * for all touch screens, decides which keys the device-dependent controls read and write. A user's
 * choice goes through store(), storeCommon() or removeOwn(), and each of these finishes in
 * showStored(), which reads the store again and refills the controls. What is shown is therefore
 * what the store holds, even after a write that failed. The signals connected here come from user
 * actions, so refilling the controls writes nothing back.
 */
#include "src/ui/BVTouchScreenPreferencesGroup.h"

#include "platform/Screen.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "src/ui/BVCalibrationView.h"
#include "src/ui/BVPreferencesControllerSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <initializer_list>
#include <set>
#include <utility>

using namespace bv_preferences;

namespace {

QString text(const char* key) { return qs(BVLocalized(key)); }

// A word that is not in the list selects the first entry. A rotation of "45", for instance, makes
// findData() answer -1 and the box shows its "0" entry; the store is not touched.
void select(QComboBox* box, const QString& word) {
    const int index = box->findData(word);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

std::string valueOf(const BVSenderInfo& info, const std::string& key) {
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second;
}

// A device's group in the store: what tells two identities apart there.
std::string groupOf(const std::string& identity) { return BVTouchScreenSettings::keyFor(identity, std::string()); }

// The slash belongs to the prefix, so cutting off its length leaves "<identity>/<key>".
const std::string kGroupsPrefix = "TouchScreens/";

} // namespace

// _defaults is a reference, so the store has to outlive this group. An empty calibrate or
// devicesInUse function and a null stage are all accepted; each is tested before use.
BVTouchScreenPreferencesGroup::BVTouchScreenPreferencesGroup(const BVPreferencesGroupContext& context,
                                                             BVTouchMappingStage* stage, Calibrate calibrate,
                                                             DevicesInUse devicesInUse)
    : _defaults(context.defaults), _presenter(context.presenter), _window(context.window), _stage(stage),
      _openCalibration(std::move(calibrate)), _devicesInUse(std::move(devicesInUse)) {
    // Made without a parent: the window that takes widget() becomes the owner, and the destructor
    // here deletes nothing.
    _box = new QGroupBox(text("PrefTouchScreenGroup"));
    _box->setObjectName("touchScreenGroup");
    auto* grid = new QGridLayout(_box);
    int at = 0;
    // Puts a label and its control on the next grid row; only the second addWidget() advances the
    // counter, so both share the row. A label given with a key is also found by labelOf(), which
    // lets showStored() make it bold.
    auto row = [&](const char* labelKey, QWidget* control, const std::string& key = std::string()) {
        auto* label = new QLabel(text(labelKey), _box);
        label->setBuddy(control);
        _labels.push_back(label);
        if (!key.empty()) _keyLabels[key] = label;
        grid->addWidget(label, at, 0);
        grid->addWidget(control, at++, 1);
    };
    auto quiet = [&](QLabel* label) {
        label->setEnabled(false);  // the style's quieter text
        return label;
    };
    auto inRow = [&](std::initializer_list<std::pair<QWidget*, int>> widgets) {
        auto* holder = new QWidget(_box);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& [widget, stretch] : widgets) layout->addWidget(widget, stretch);
        return holder;
    };

    // Read at launch: the note beside it says so.
    _mode = new QComboBox(_box);
    fillChoice(_mode, {{"first", "PrefTouchScreensFirst"}, {"desktop", "PrefTouchScreensDesktop"},
                       {"sources", "PrefTouchScreensSources"}});
    _modeNote = quiet(new QLabel(text("PrefTakesEffectAtLaunch"), _box));
    row("PrefMultipleTouchScreens", inRow({{_mode, 0}, {_modeNote, 1}}));
    // row() made the holder widget the buddy, so the label is pointed at the combo box inside it.
    _labels.back()->setBuddy(_mode);

    _device = new QComboBox(_box);
    _device->setObjectName("touchScreenDevice");
    // The width follows the minimum of 12 characters set below, not the longest entry, so a long
    // device name does not widen the window.
    _device->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _device->setMinimumContentsLength(12);
    row("PrefTouchScreenDevice", _device);
    _ownNote = quiet(new QLabel(_box));
    _useCommon = new QPushButton(text("PrefUseCommonSettings"), _box);
    grid->addWidget(inRow({{_ownNote, 1}, {_useCommon, 0}}), at++, 1);

    _screen = new QComboBox(_box);
    _rotation = new QComboBox(_box);
    fillChoice(_rotation, {{"0", "PrefRotation0"}, {"90", "PrefRotation90"}, {"180", "PrefRotation180"},
                           {"270", "PrefRotation270"}});
    _mirror = new QComboBox(_box);
    fillChoice(_mirror, {{"none", "PrefMirrorNone"}, {"horizontal", "PrefMirrorHorizontal"},
                         {"vertical", "PrefMirrorVertical"}});
    _grab = new QCheckBox(text("PrefGrabTouchScreen"), _box);
    // The check box carries its own text and has no separate label, so it stands in as the one
    // that turns bold.
    _keyLabels[PrefKeyGrabTouchScreen] = _grab;
    _calibration = new QLabel(_box);
    _calibration->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _calibrate = new QPushButton(text("CalibrateMenu"), _box);
    _reset = new QPushButton(text("ResetCalibration"), _box);
    row("PrefOutputScreen", _screen, PrefKeyOutputScreen);
    row("PrefRotation", _rotation, PrefKeyTouchRotation);
    row("PrefMirror", _mirror, PrefKeyTouchMirror);
    grid->addWidget(_grab, at++, 1);
    row("PrefCalibration", _calibration, PrefKeyTouchCalibration);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_calibrate);
    buttons->addWidget(_reset);
    buttons->addStretch();
    grid->addLayout(buttons, at++, 1);
    grid->setColumnStretch(1, 1);

    // activated is emitted for a user's choice but not by setCurrentIndex(), which showStored()
    // uses. With currentIndexChanged, each refill would store values again.
    QObject::connect(_mode, &QComboBox::activated, _box, [this](int index) {
        storeCommon(PrefKeyMultipleTouchScreens, _mode->itemData(index).toString().toStdString());
    });
    QObject::connect(_device, &QComboBox::activated, _box, [this](int index) {
        // The identity is copied out first, because showStored() clears and refills this same box.
        _identity = _device->itemData(index).toString().toStdString();
        showStored();
    });
    QObject::connect(_useCommon, &QPushButton::clicked, _box, [this] { removeOwn(BVTouchScreenSettings::keys()); });
    QObject::connect(_screen, &QComboBox::activated, _box, [this](int index) {
        store(PrefKeyOutputScreen, _screen->itemData(index).toString().toStdString());
    });
    QObject::connect(_rotation, &QComboBox::activated, _box, [this](int index) {
        store(PrefKeyTouchRotation, _rotation->itemData(index).toString().toStdString());
    });
    QObject::connect(_mirror, &QComboBox::activated, _box, [this](int index) {
        store(PrefKeyTouchMirror, _mirror->itemData(index).toString().toStdString());
    });
    // clicked, unlike toggled, is not emitted by the setChecked() call in showStored().
    QObject::connect(_grab, &QCheckBox::clicked, _box, [this](bool checked) { store(PrefKeyGrabTouchScreen, checked); });
    QObject::connect(_calibrate, &QPushButton::clicked, _box, [this] {
        if (_openCalibration) _openCalibration(_identity);
    });
    QObject::connect(_reset, &QPushButton::clicked, _box, [this] {
        // For a chosen device only its own key is removed, so the common calibration applies to it
        // again. For all touch screens the reset is given the identity of the device the stage
        // places, or an empty one without a stage.
        if (!_identity.empty()) {
            removeOwn({PrefKeyTouchCalibration});
            return;
        }
        BVCalibrationView::resetCalibration(_defaults, _stage ? _stage->placement().identity : std::string());
        showStored();
    });
    showStored();
}

BVTouchScreenPreferencesGroup::~BVTouchScreenPreferencesGroup() = default;

QWidget* BVTouchScreenPreferencesGroup::widget() { return _box; }

std::vector<QLabel*> BVTouchScreenPreferencesGroup::columnLabels() { return _labels; }

// Null for a key without a registered label, such as PrefKeyMultipleTouchScreens, whose row is
// made without a key; callers have to test for it.
QWidget* BVTouchScreenPreferencesGroup::labelOf(const std::string& key) const {
    auto it = _keyLabels.find(key);
    return it == _keyLabels.end() ? nullptr : it->second;
}

// Values written elsewhere while the window was hidden are picked up here.
void BVTouchScreenPreferencesGroup::windowWillShow() { showStored(); }

// "All touch screens", then every device in use that has an identity (a sole
// device without one is the one the stage places), then every other device
// with a group in the store. The chosen one stays listed when it has neither.
void BVTouchScreenPreferencesGroup::fillDevices() {
    _device->clear();
    _device->addItem(text("PrefAllTouchScreens"), QString());
    std::set<std::string> listed;
    // Duplicates are judged by store group, not by identity text, since identities with the same
    // group share their settings. The first entry wins, so a device in use keeps its name and is
    // not listed again as absent.
    auto add = [&](const std::string& identity, const QString& shown) {
        if (identity.empty() || !listed.insert(groupOf(identity)).second) return;
        _device->addItem(shown, qs(identity));
    };
    const std::vector<BVSenderInfoRef> inUse = _devicesInUse ? _devicesInUse() : std::vector<BVSenderInfoRef>{};
    for (const BVSenderInfoRef& info : inUse) {
        if (!info) continue;
        std::string identity = valueOf(*info, kBVSenderIdentity);
        // The stage knows one identity, which can be matched to a nameless device only when there
        // is a single one. With two in use, a device without an identity is left out by add().
        if (identity.empty() && inUse.size() == 1 && _stage != nullptr) identity = _stage->placement().identity;
        const std::string name = valueOf(*info, kTISSenderName);
        add(identity, name.empty() ? qs(identity) : qs(name) + QStringLiteral(" — ") + qs(identity));
    }
    for (const std::string& key : _defaults.storedKeys(kGroupsPrefix)) {
        // For "TouchScreens/pad1/x" the rest is "pad1/x", the slash is at 4 and the identity is
        // "pad1". Keys such as "TouchScreens/x" (no second slash) or "TouchScreens//x" (slash at
        // 0) name no device and are skipped.
        const std::string rest = key.substr(kGroupsPrefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos || slash == 0) continue;
        const std::string identity = rest.substr(0, slash);
        add(identity, text("PrefDeviceNotInUse").arg(qs(identity)));
    }
    // Does nothing if the choice is empty or listed already. Without it select() would show the
    // first entry, all touch screens, while _identity still named the device and edits went to its
    // keys.
    add(_identity, text("PrefDeviceNotInUse").arg(qs(_identity)));
    select(_device, qs(_identity));
}

// The main screen first (the empty name), then every monitor by its name and
// geometry; a stored monitor that is not connected is kept in the list.
void BVTouchScreenPreferencesGroup::fillScreens(const std::string& storedName) {
    _screen->clear();
    _screen->addItem(text("PrefMainScreen"), QString());
    for (const platform::ScreenInfo& screen : *platform::screens()) {
        // An empty name already stands for the main screen, so a nameless monitor could not be
        // told apart from it.
        if (screen.name.empty()) continue;
        const QString size = QStringLiteral("%1 × %2").arg(screen.frame.width).arg(screen.frame.height);
        _screen->addItem(qs(screen.name) + QStringLiteral(" (") + size + ")", qs(screen.name));
    }
    const QString stored = qs(storedName);
    // The absent monitor keeps its plain name as item data, so select() finds it and does not fall
    // back to the main screen.
    if (!stored.isEmpty() && _screen->findData(stored) < 0)
        _screen->addItem(text("PrefScreenAbsent").arg(stored), stored);
}

// False for all touch screens: common values are not counted as any device's own, so no label is
// bold then.
bool BVTouchScreenPreferencesGroup::hasOwn(const std::string& key) const {
    return !_identity.empty() && _defaults.hasStoredValue(BVTouchScreenSettings::keyFor(_identity, key));
}

// The values the chosen device uses (the common ones for all), and which of
// them are its own.
void BVTouchScreenPreferencesGroup::showStored() {
    select(_mode, qs(_defaults.stringForKey(PrefKeyMultipleTouchScreens)));
    fillDevices();
    const BVTouchScreenConfig config = BVTouchScreenSettings(_defaults).configFor(_identity);
    // The list has to be filled before the selection below, with the stored name passed in so that
    // it has an entry to select.
    fillScreens(config.outputScreen);
    select(_screen, qs(config.outputScreen));
    // The item data are strings, so a rotation of 90 is looked up as "90".
    select(_rotation, QString::number(config.rotation));
    select(_mirror, qs(BVTouchMapping::mirrorText(config.mirror)));
    _grab->setChecked(config.grab);
    _calibration->setText(config.calibration ? qs(BVTouchMapping::calibrationText(*config.calibration))
                                             : text("PrefCalibrationNone"));
    bool anyOwn = false;
    for (const std::string& key : BVTouchScreenSettings::keys()) {
        const bool own = hasOwn(key);
        anyOwn = anyOwn || own;
        if (QWidget* label = labelOf(key)) {
            QFont font = label->font();
            font.setBold(own);
            label->setFont(font);
        }
    }
    _ownNote->setText(text(_identity.empty() ? "PrefCommonSettingsNote" : "PrefOwnSettingsNote"));
    _useCommon->setEnabled(anyOwn);
    // With a device chosen, the calibration shown may be the common one, which this button would
    // not remove; it is enabled only if the device has its own.
    _reset->setEnabled(_identity.empty() ? config.calibration.has_value() : hasOwn(PrefKeyTouchCalibration));
}

// With an empty identity the same call writes the common key.
void BVTouchScreenPreferencesGroup::store(const std::string& key, const platform::DefaultsValue& value) {
    const bool saved = _defaults.setObject(BVTouchScreenSettings::keyFor(_identity, key), value);
    // The stage observes the common keys; a device's own is announced.
    if (!_identity.empty() && _stage != nullptr) _stage->settingsChanged();
    settled(saved);
}

// The key is used as it stands, without keyFor(), so the setting stays common whichever device is
// chosen.
void BVTouchScreenPreferencesGroup::storeCommon(const std::string& key, const platform::DefaultsValue& value) {
    settled(_defaults.setObject(key, value));
}

void BVTouchScreenPreferencesGroup::removeOwn(const std::vector<std::string>& keys) {
    // The common keys have nothing to fall back on as a device's do, so nothing is removed without
    // a chosen device.
    if (_identity.empty()) return;
    for (const std::string& key : keys) _defaults.removeObject(BVTouchScreenSettings::keyFor(_identity, key));
    // Told once, after the last key is gone, so the stage does not follow a half-removed set.
    if (_stage != nullptr) _stage->settingsChanged();
    showStored();
}

void BVTouchScreenPreferencesGroup::settled(bool saved) {
    // The controls go back to the stored values before the error sheet is presented, so a refused
    // choice does not stay on show behind it.
    showStored();
    if (!saved) _presenter->presentErrorSheet(_window, notSavedError(_defaults));
}
