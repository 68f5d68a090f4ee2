/*
 * Builds a running bridge around a Preferences controller for a test. start() makes the center
 * before the outputs, waits for the OSC lookups, then keeps the distributors and the center for
 * the test to use. pumpFrame() dereferences the center, so it needs a start() that succeeded.
 * stop() takes things down from the controller back to the chain.
 */
#include "tests/src/PreferencesRig.h"

#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"
#include "src/outputs/osc/BVOSCOutput.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"
#include "tests/support/MainLoopSpin.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobPoint.h"

#include <mutex>

namespace bridge_test {

::testing::AssertionResult PreferencesRig::start(platform::UserDefaults& store, BVAlertPresenterRef presenter) {
    if (!store.hasStoredValue(PrefKeyWebSocketServerPort)) store.setInteger(PrefKeyWebSocketServerPort, 0);
    chain = std::make_unique<BVBridgeChain>(store);
    chain->buildCenter();
    // The callback captures this and fills _alerts, so the rig must stay in place while the chain
    // can still report.
    const BVOutputLaunchContext context{
        store, [this](const std::string& key, const std::string& text) { _alerts.push_back(key + ": " + text); },
        std::nullopt};
    chain->launchOutputs(context);
    auto* oscOutput = chain->output<BVOSCOutput>();
    auto* flashOutput = chain->output<BVFlashXMLOutput>();
    if (oscOutput == nullptr || flashOutput == nullptr)
        return ::testing::AssertionFailure() << "the OSC or the Flash XML output was not launched";
    // A lookup can raise its alert late. Checked before the lookups are done, _alerts could be
    // empty for a target that does not resolve.
    if (!testing_support::spinUntil([&] { return !oscOutput->isLookingUp(); }))
        return ::testing::AssertionFailure() << "the OSC targets' lookups never answered";
    if (!_alerts.empty()) return ::testing::AssertionFailure() << "launch alert: " << _alerts.front();
    osc = oscOutput->oscDistributor();
    flash = flashOutput->flashXMLDistributor();
    center = chain->distributionCenter();

    controller = std::make_unique<BVPreferencesController>(store, std::move(presenter));
    controller->addOutputGroups(BVBuiltInOutputs(), *chain);
    if (addGroups) addGroups(*controller);
    controller->showWindow();
    if (oscGroup() == nullptr || flashGroup() == nullptr)
        return ::testing::AssertionFailure() << "the OSC or the Flash XML group is missing";
    return ::testing::AssertionSuccess();
}

void PreferencesRig::stop() {
    // The controller was given *chain, so it goes while the chain still exists. The check below
    // lets stop() run without a start().
    controller.reset();
    if (chain) chain->stop();
    center.reset();
    osc.reset();
    flash.reset();
    chain.reset();
}

BVOSCPreferencesGroup* PreferencesRig::oscGroup() const {
    return controller ? controller->group<BVOSCPreferencesGroup>() : nullptr;
}

BVFlashXMLPreferencesGroup* PreferencesRig::flashGroup() const {
    return controller ? controller->group<BVFlashXMLPreferencesGroup>() : nullptr;
}

void PreferencesRig::pumpFrame() {
    if (!_label) _label = OVBlobLabel::labelWithInteger(1);
    _x += 10;
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(_x, 300));
    blob->setLabel(_label);
    // False for the first frame only: x goes 110, 120, 130 under one label, with isUpdate false,
    // true, true.
    blob->setIsUpdate(_pumped++ > 0);
    std::scoped_lock lock(center->lock());
    center->distributeTrackingDataForActiveBlobs({blob}, {});
}

} // namespace bridge_test
