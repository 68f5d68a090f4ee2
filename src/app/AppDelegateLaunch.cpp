// AppDelegate's launch and termination: building the whole chain once the
// application has launched, and taking it down when it ends. Main thread.

#include "src/app/AppDelegate.h"

#include "src/app/BVLocalized.h"
#include "src/ui/BVPreferencesController.h"
#include "src/ui/BVTableModelAdapter.h"

#include <QTableView>

void AppDelegate::addTouchSource(BVTouchSourceRegistration registration) {
    _touchSources.push_back(std::move(registration));
}

void AppDelegate::prepareAfterLayoutLoaded() {
    BVPreferencesController::registerDefaults(_defaults);
    if (_deviceInfoTableView != nullptr && !_deviceInfoTableModel) {
        _deviceInfoTableModel = BVTableModelAdapter::attach(_deviceInfoTableView, this);
    }
}

// The chain is built in the order the pieces depend on one another: the
// center before the outputs it feeds, the outputs (and the OSC target) before
// frames can flow, the running loop before the source whose first report
// it picks up. The source comes last because its device callbacks start at once.
void AppDelegate::applicationDidFinishLaunching() {
    if (_preferencesController || _terminated) return;  // the chain is built once per run
    _preferencesController = std::make_unique<BVPreferencesController>(_defaults, _presenter);
    _chain.buildCenter();
    BVOutputLaunchContext context{_defaults, [this](const std::string& key, const std::string& text) {
                                      runLaunchAlert(key, text);
                                  }, std::nullopt, _presenter->showsWindows()};
    _chain.launchOutputs(context, _outputRegistrations);
    addOutputGroups();
    _eventLog.watchOutputs(_chain, _outputRegistrations);
    // A quit that arrived while a launch alert was open has already run the
    // termination: nothing more is started.
    if (_terminated) return;
    _chain.buildLabelizer();
    _chain.pollingLoop().start();
    BVTouchInputSourceRef source = makeTouchSource();
    if (source) source->setDelegate(this);
    _chain.setInputSource(source);
    // Devices taken while the source was made came before the delegate (the
    // table asks the source in use for them).
    if (source) showDeviceInfo(source->currentSenderInfo());
}

void AppDelegate::addOutputGroups() {
    _preferencesController->addOutputGroups(_outputRegistrations, _chain);
    addTouchScreenGroup();
}

void AppDelegate::runLaunchAlert(const std::string& messageKey, const std::string& informativeText) {
    _presenter->runModalAlert(BVAlert{BVLocalized(messageKey), informativeText, {BVLocalized("Alright")}});
}

void AppDelegate::showPreferences(const void* sender) {
    if (_preferencesController) _preferencesController->showWindow(sender);
}

bool AppDelegate::applicationShouldTerminate() {
    if (_terminated) return true;
    _terminated = true;
    stopRecording();   // while the source is still there to give the recorder back
    closeCalibration();
    // No name lookup holds up quitting, and none reports afterwards.
    if (_preferencesController) _preferencesController->cancelPendingWork();
    for (const auto& output : _chain.outputs()) output->cancelPendingWork();
    BVPollingLoop& loop = _chain.pollingLoop();
    loop.stop();
    // The cancelled thread is woken from its sleep and ends at the top of its
    // next cycle. It is awaited here (at most the rest of one cycle) because
    // a source's clean-up below may unload a library that a cycle still under
    // way could be calling into.
    loop.join();
    if (BVTouchInputSourceRef source = loop.inputSource()) {
        source->invalidate();
        // A cycle still under way keeps its own reference to the source; it
        // must not report to a delegate that may be gone by then.
        source->setDelegate<AppDelegate>(nullptr);
        loop.setInputSource(nullptr);
    }
    for (const BVTouchSourceRegistration& registration : _touchSources) {
        if (registration.cleanUp) registration.cleanUp();
    }
    return true;
}
