/*
 * Keeps a test's settings in a file inside a temporary directory, and records alerts and sheets in
 * vectors guarded by one mutex, so that tests can check them afterwards.
 */
#include "tests/src/BridgeTestSupport.h"

namespace bridge_test {

TempDefaults::TempDefaults(bool registerFallbacks) {
    _path = (_dir.path() + QStringLiteral("/BrenvoTUIO.conf")).toStdString();
    _store = std::make_unique<platform::UserDefaults>(_path);
    if (registerFallbacks) _store->registerDefaultsFromResource("UserDefaults", "plist");
}

void RecordingPresenter::runModalAlert(const BVAlert& alert) {
    std::scoped_lock lock(_mutex);
    _alerts.push_back(alert);
}

void RecordingPresenter::presentErrorSheet(QWidget* window, const OVError& error) {
    std::scoped_lock lock(_mutex);
    _sheets.push_back({window, error});
}

// Returns a copy made under the lock, so later alerts do not change what the caller holds.
std::vector<BVAlert> RecordingPresenter::alerts() const {
    std::scoped_lock lock(_mutex);
    return _alerts;
}

std::vector<RecordingPresenter::Sheet> RecordingPresenter::sheets() const {
    std::scoped_lock lock(_mutex);
    return _sheets;
}

} // namespace bridge_test
