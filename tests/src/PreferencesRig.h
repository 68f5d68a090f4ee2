#pragma once
// The Preferences window on the running outputs, built as launch builds them:
// the chain's center and every built-in output started from `store` (the OSC
// targets it names looked up, the Flash XML server on its stored port of any
// address), and a Preferences controller with each output's group. Main
// thread only.

#include "framework/blob/OVBlobLabel.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "src/chain/BVBridgeChain.h"
#include "src/ui/BVPreferencesController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BVFlashXMLPreferencesGroup;
class BVOSCPreferencesGroup;

namespace bridge_test {

class PreferencesRig {
public:
    // Fails when an output gave a launch alert (a target that did not
    // resolve, a port that is taken). A WebSocket port that `store` does not
    // hold is 0 here (off), so that runs side by side never meet on the
    // fallback port.
    ::testing::AssertionResult start(platform::UserDefaults& store, BVAlertPresenterRef presenter);
    // Closes the window, then stops the chain (the center and every output).
    void stop();
    // Hands the center one frame of one touch that moves 10 pixels every time.
    void pumpFrame();

    BVOSCPreferencesGroup* oscGroup() const;
    BVFlashXMLPreferencesGroup* flashGroup() const;

    std::unique_ptr<BVBridgeChain> chain;
    OVTUIOOSCTrackingDataDistributorRef osc;
    OVFlashXMLTUIOTrackingDataDistributorRef flash;
    OVTrackingDataDistributionCenterRef center;
    std::unique_ptr<BVPreferencesController> controller;
    // Called by start() once the output groups are added, before the window
    // is shown: more groups join it here (the touch screen group).
    std::function<void(BVPreferencesController&)> addGroups;

private:
    std::vector<std::string> _alerts;
    OVBlobLabelRef _label;
    float _x = 100;
    int _pumped = 0;
};

} // namespace bridge_test
