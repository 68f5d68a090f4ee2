// The calibration view of the application controller, and the Preferences
// group that opens it.

#include "src/app/AppDelegate.h"

#include "src/ui/BVCalibrationView.h"
#include "src/ui/BVPreferencesController.h"
#include "src/ui/BVTouchScreenPreferencesGroup.h"

// After the outputs' groups, above "Tracking".
void AppDelegate::addTouchScreenGroup() {
    const BVTouchMappingStage* stage = &_chain.pollingLoop().mappingStage();
    _preferencesController->addGroup([this, stage](const BVPreferencesGroupContext& context) {
        return std::make_unique<BVTouchScreenPreferencesGroup>(context, stage, [this] { showCalibration(); });
    });
}

BVCalibrationView* AppDelegate::showCalibration() {
    if (_terminated) return nullptr;
    if (!_calibrationView) {
        _calibrationView = new BVCalibrationView(_defaults, _chain.pollingLoop().mappingStage());
    }
    _calibrationView->showOnOutputScreen();
    return _calibrationView;
}

// The view reads the chain's mapping stage: it goes before the chain does.
void AppDelegate::closeCalibration() { delete _calibrationView.data(); }

BVCalibrationView* AppDelegate::calibrationView() const { return _calibrationView.data(); }
