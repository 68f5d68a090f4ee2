// The calibration view of the application controller.

#include "src/app/AppDelegate.h"

#include "src/ui/BVCalibrationView.h"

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
