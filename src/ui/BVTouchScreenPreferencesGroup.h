#pragma once
// The "Touch screen" group of the Preferences window: how several touch
// screens are used ("MultipleTouchScreens", read at launch), the device the
// controls below edit, and for it the monitor it covers (the monitors there
// are; a stored one that is not connected stays listed as such), the
// rotation, the mirror, exclusive use, and "Calibrate…" / "Reset calibration"
// with the calibration in use. A choice is stored at once and the mapping
// stage follows it from the next frame; one that cannot be stored gets the
// window's error sheet.
//
// The device choice: "All touch screens" edits the common keys, the fallback
// of every device; a device (each one in use with an identity, and each one
// with its own group in the store) shows its effective values
// (BVTouchScreenSettings) and a change writes its own key
// ("TouchScreens/<identity>/<key>"). Its own values have bold labels; "Use
// common settings" removes them all, and "Reset calibration" its own
// calibration. "Calibrate…" calibrates the device chosen (any device under
// "All touch screens").
//
// Main thread. The window owns the widgets.

#include "src/chain/BVTouchInputSource.h"
#include "src/outputs/BVOutput.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class BVTouchMappingStage;

class BVTouchScreenPreferencesGroup : public BVPreferencesGroup {
public:
    // Opens the calibration view for the device of `identity` (empty: the
    // device whose touches come first).
    using Calibrate = std::function<void(const std::string& identity)>;
    // The devices in use now, in number order (the device table's).
    using DevicesInUse = std::function<std::vector<BVSenderInfoRef>()>;

    // `stage` tells which device the touches come from (for "Reset
    // calibration") and hears of a device's own setting written; null: none.
    BVTouchScreenPreferencesGroup(const BVPreferencesGroupContext& context, BVTouchMappingStage* stage,
                                  Calibrate calibrate, DevicesInUse devicesInUse = nullptr);
    ~BVTouchScreenPreferencesGroup() override;

    QWidget* widget() override;
    void windowWillShow() override;
    std::vector<QLabel*> columnLabels() override;

    // The devices in use changed (one joined or left): the device list is
    // made again; the choice stays.
    void devicesChanged() { fillDevices(); }
    // The identity whose settings the controls edit; empty for all.
    const std::string& chosenIdentity() const { return _identity; }

    QComboBox* touchScreensControl() const { return _mode; }
    QComboBox* deviceControl() const { return _device; }
    QPushButton* useCommonSettingsButton() const { return _useCommon; }
    QComboBox* screenControl() const { return _screen; }
    QComboBox* rotationControl() const { return _rotation; }
    QComboBox* mirrorControl() const { return _mirror; }
    QCheckBox* grabControl() const { return _grab; }
    QPushButton* calibrateButton() const { return _calibrate; }
    QPushButton* resetCalibrationButton() const { return _reset; }
    QLabel* calibrationLabel() const { return _calibration; }
    // The label of a key's control (the check box itself for exclusive use).
    QWidget* labelOf(const std::string& key) const;

private:
    void fillDevices();
    void fillScreens(const std::string& stored);
    void showStored();
    bool hasOwn(const std::string& key) const;
    void store(const std::string& key, const platform::DefaultsValue& value);
    void storeCommon(const std::string& key, const platform::DefaultsValue& value);
    void removeOwn(const std::vector<std::string>& keys);
    void settled(bool saved);

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    QWidget* _window;
    BVTouchMappingStage* _stage;
    Calibrate _openCalibration;
    DevicesInUse _devicesInUse;
    std::string _identity;
    QGroupBox* _box;
    std::vector<QLabel*> _labels;
    std::map<std::string, QWidget*> _keyLabels;
    QComboBox* _mode;
    QLabel* _modeNote;
    QComboBox* _device;
    QLabel* _ownNote;
    QPushButton* _useCommon;
    QComboBox* _screen;
    QComboBox* _rotation;
    QComboBox* _mirror;
    QCheckBox* _grab;
    QLabel* _calibration;
    QPushButton* _calibrate;
    QPushButton* _reset;
};
