// AppDelegate's launch and termination: building the whole chain once the
// application has launched, and taking it down when it ends. Main thread.

#include "src/AppDelegate.h"

#include "src/BVBlobLabelizer.h"
#include "src/BVLocalized.h"
#include "src/BVNextwindowTouchInputSource.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVPreferencesController.h"
#include "src/BVSettings.h"
#include "src/BVTableModelAdapter.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include <QTableView>

namespace {

constexpr float kInitialOSCMotionThreshold = 3.0f;

} // namespace

void AppDelegate::setTouchSourceMaker(TouchSourceMaker maker) { _touchSourceMaker = std::move(maker); }

void AppDelegate::prepareAfterLayoutLoaded() {
    BVPreferencesController::registerDefaults(_defaults);
    if (_deviceInfoTableView != nullptr && !_deviceInfoTableModel) {
        _deviceInfoTableModel = BVTableModelAdapter::attach(_deviceInfoTableView, this);
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    if (_preferencesController || _terminated) return;  // the chain is built once per run
    _preferencesController = std::make_unique<BVPreferencesController>(_defaults, _presenter);
    setDistributionCenter(std::make_shared<OVTrackingDataDistributionCenter>());
    launchOutputs();
    // A quit that arrived while a launch alert was open has already run the
    // termination: nothing more is started.
    if (_terminated) return;
    setLabelizer(std::make_shared<BVBlobLabelizer>());
    startPollingLoop();
    BVTouchInputSourceRef source =
        _touchSourceMaker.make ? _touchSourceMaker.make() : BVNextwindowTouchInputSource::create();
    if (source) source->setDelegate(this);
    setInputSource(std::move(source));
}

// Launch steps 4 to 7: both outputs, in the chain, then the OSC target.
void AppDelegate::launchOutputs() {
    OVTrackingDataDistributionCenterRef center = distributionCenter();

    auto osc = OVTUIOOSCTrackingDataDistributor::create();
    osc->startDistributorWithObject(std::any{}, nullptr);
    osc->setMotionThreshold(kInitialOSCMotionThreshold);
    _preferencesController->setOscDistributor(osc);
    _motionThresholdBindings.push_back(bindMotionThreshold(osc));
    osc->setDelegate(this);
    center->addDistributor(osc);

    // A stored port that is not a port (text, 0, negative, above 65535) is not
    // used: the registered fallback is, and the store keeps what it holds.
    const std::uint16_t flashPort = BVSettings::flashXMLServerPort(_defaults);
    const OVFlashXMLTUIOStartConfiguration configuration{std::nullopt, flashPort};
    auto flash = OVFlashXMLTUIOTrackingDataDistributor::create();
    const bool flashStarted = flash->startDistributorWithObject(configuration, nullptr);
    flash->setDelegate(this);
    _preferencesController->setFlashXMLDistributor(flash);
    _motionThresholdBindings.push_back(bindMotionThreshold(flash));
    if (!flashStarted) {
        runLaunchAlert("SetupFlashXMLSocketError",
                       BVLocalizedFormat("SetupFlashXMLSocketErrorDesc", {std::to_string(flashPort)}));
    }
    center->addDistributor(flash);

    addConfiguredOSCTarget();
}

// A port outside 1-65535 is refused here rather than truncated to another
// port, and a host that cannot name an IPv4 host is refused without asking
// the resolver; both get the alert, like any other refusal.
void AppDelegate::addConfiguredOSCTarget() {
    const std::string host = _defaults.stringForKey(PrefKeyOSCTargetHost);
    const std::int64_t port = _defaults.integerForKey(PrefKeyOSCTargetPort);
    bool added = false;
    if (BVSettings::isPlausibleHostName(host) && port >= 1 && port <= 65535) {
        added = _preferencesController->oscDistributor()->addTUIOClientAtHost(host, static_cast<std::uint16_t>(port),
                                                                              nullptr);
    }
    if (!added) {
        runLaunchAlert("SetupTUIOTargetError", BVLocalizedFormat("SetupTUIOTargetErrorDesc", {host, std::to_string(port)}));
    }
}

// The distributor takes the stored "PixelsForMotion" now and every later
// change, on the thread that made it. A value that is not usable gives the
// registered fallback.
platform::ObservationRef AppDelegate::bindMotionThreshold(
    const std::shared_ptr<OVTUIOTrackingDataDistributor>& distributor) {
    std::weak_ptr<OVTUIOTrackingDataDistributor> target = distributor;
    platform::UserDefaults* defaults = &_defaults;
    return _defaults.bind(PrefKeyPixelsForMotion, [target, defaults](const platform::DefaultsValue& value) {
        if (auto strong = target.lock()) strong->setMotionThreshold(BVSettings::pixelsForMotion(value, *defaults));
    });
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
    stopPollingLoop();
    // The cancelled thread is woken from its sleep and ends at the top of its
    // next cycle. It is awaited here (at most the rest of one cycle) because
    // the clean-up below unloads the vendor library, which a cycle still
    // under way could be calling into.
    for (auto& thread : _retiredThreads) thread->join();
    if (BVTouchInputSourceRef source = inputSource()) {
        source->invalidate();
        // A cycle still under way keeps its own reference to the source; it
        // must not report to a delegate that may be gone by then.
        source->setDelegate<AppDelegate>(nullptr);
        setInputSource(nullptr);
    }
    if (_touchSourceMaker.cleanUp) {
        _touchSourceMaker.cleanUp();
    } else {
        BVNextwindowTouchInputSource::cleanUp();
    }
    return true;
}
