// The calibration view of the application controller, and the Preferences
// group that opens it.

#include "src/app/AppDelegate.h"

#include "src/ui/BVCalibrationView.h"
#include "src/ui/BVPreferencesController.h"
#include "src/ui/BVTouchScreenPreferencesGroup.h"

// After the outputs' groups, above "Tracking".
void AppDelegate::addTouchScreenGroup() {
    BVTouchMappingStage* stage = &_chain.pollingLoop().mappingStage();
    _preferencesController->addGroup([this, stage](const BVPreferencesGroupContext& context) {
        auto group = std::make_unique<BVTouchScreenPreferencesGroup>(
            context, stage, [this](const std::string& identity) { showCalibration(identity); },
            [this] { return _devicesInfo; });
        _touchScreenGroup = group.get();
        return group;
    });
}

// A view open for another device is closed first: one calibration at a time.
BVCalibrationView* AppDelegate::showCalibration(const std::string& identity) {
    if (_terminated) return nullptr;
    if (_calibrationView && _calibrationView->chosenIdentity() != identity) closeCalibration();
    if (!_calibrationView) {
        _calibrationView = new BVCalibrationView(_defaults, _chain.pollingLoop().mappingStage(), identity);
    }
    _calibrationView->showOnOutputScreen();
    return _calibrationView;
}

// The view reads the chain's mapping stage: it goes before the chain does.
void AppDelegate::closeCalibration() { delete _calibrationView.data(); }

BVCalibrationView* AppDelegate::calibrationView() const { return _calibrationView.data(); }
