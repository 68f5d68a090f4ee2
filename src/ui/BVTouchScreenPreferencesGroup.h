#pragma once
// The "Touch screen" group of the Preferences window: the monitor the touch
// screen covers (the monitors there are; a stored one that is not connected
// stays listed as such), the rotation, the mirror, exclusive use, and
// "Calibrate…" / "Reset calibration" with the calibration in use. A choice is
// stored at once and the mapping stage follows it from the next frame; one
// that cannot be stored gets the window's error sheet.
//
// The settings are the common keys, the fallback of every touch screen
// (BVTouchScreenSettings).
//
// Main thread. The window owns the widgets.

#include "src/outputs/BVOutput.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class BVTouchMappingStage;

class BVTouchScreenPreferencesGroup : public BVPreferencesGroup {
public:
    // `calibrate` opens the calibration view; `stage` tells which device the
    // touches come from (for "Reset calibration").
    BVTouchScreenPreferencesGroup(const BVPreferencesGroupContext& context, const BVTouchMappingStage* stage,
                                  std::function<void()> calibrate);
    ~BVTouchScreenPreferencesGroup() override;

    QWidget* widget() override;
    void windowWillShow() override;
    std::vector<QLabel*> columnLabels() override;

    QComboBox* screenControl() const { return _screen; }
    QComboBox* rotationControl() const { return _rotation; }
    QComboBox* mirrorControl() const { return _mirror; }
    QCheckBox* grabControl() const { return _grab; }
    QPushButton* calibrateButton() const { return _calibrate; }
    QPushButton* resetCalibrationButton() const { return _reset; }
    QLabel* calibrationLabel() const { return _calibration; }

private:
    void fillScreens();
    void showStored();
    void store(const std::string& key, const platform::DefaultsValue& value);

    platform::UserDefaults& _defaults;
    BVAlertPresenterRef _presenter;
    QWidget* _window;
    const BVTouchMappingStage* _stage;
    std::function<void()> _openCalibration;
    QGroupBox* _box;
    std::vector<QLabel*> _labels;
    QComboBox* _screen;
    QComboBox* _rotation;
    QComboBox* _mirror;
    QCheckBox* _grab;
    QLabel* _calibration;
    QPushButton* _calibrate;
    QPushButton* _reset;
};
