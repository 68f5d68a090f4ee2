#include "src/app/AppDelegate.h"

#include "src/ui/BVPreferencesController.h"
#include "src/app/BVQtAlertPresenter.h"

#include <utility>

AppDelegate::AppDelegate(platform::UserDefaults& defaults, BVAlertPresenterRef presenter)
    : _defaults(defaults), _presenter(presenter ? std::move(presenter) : std::make_shared<BVQtAlertPresenter>()),
      _chain(defaults) {}

// Teardown: the sender information, the preferences controller (which joins
// a target change still under way), then the chain: the center and every
// distributor stop, and last the polling thread is joined.
AppDelegate::~AppDelegate() {
    _alive.reset();  // queued sender-information updates become no-ops
    _deviceInfoDict.reset();
    if (_deviceInfoTableModel) _deviceInfoTableModel->detach();
    closeCalibration();
    _preferencesController.reset();
    _eventLog.unwatch(_chain, _outputRegistrations);
    _chain.stop();
}
