#pragma once
// The two outputs behind a distribution center, with a Preferences window on
// them, wired as launch wires them: OSC to 127.0.0.1 at the given port, the
// Flash XML server on the given port of any address. Main thread only.

#include "framework/blob/OVBlobLabel.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "src/BVPreferencesController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace bridge_test {

class PreferencesRig {
public:
    ::testing::AssertionResult start(platform::UserDefaults& store, BVAlertPresenterRef presenter,
                                     std::uint16_t oscPort, std::uint16_t flashPort);
    // Closes the window, then stops and invalidates the center under its lock.
    void stop();
    // Hands the center one frame of one touch that moves 10 pixels every time.
    void pumpFrame();

    OVTUIOOSCTrackingDataDistributorRef osc;
    OVFlashXMLTUIOTrackingDataDistributorRef flash;
    OVTrackingDataDistributionCenterRef center;
    std::unique_ptr<BVPreferencesController> controller;

private:
    OVBlobLabelRef _label;
    float _x = 100;
    int _pumped = 0;
};

} // namespace bridge_test
