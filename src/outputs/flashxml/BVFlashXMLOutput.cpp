#include "src/outputs/flashxml/BVFlashXMLOutput.h"

#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"

BVOutputRegistration BVFlashXMLOutput::registration() {
    return BVOutputRegistration{
        "flashxml",
        {PrefKeyFlashXMLServerPort},
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVFlashXMLOutput>(context); },
        [](const platform::UserDefaults& defaults) {
            return BVLocalizedFormat("MainWindowOutputSummaryFlash",
                                     {std::to_string(BVSettings::flashXMLServerPort(defaults))});
        },
        nullptr,  // its group is part of the Preferences window's own layout
    };
}

// A stored port that is not a port (text, 0, negative, above 65535) is not
// used: the registered fallback is, and the store keeps what it holds.
BVFlashXMLOutput::BVFlashXMLOutput(const BVOutputLaunchContext& context)
    : _distributor(OVFlashXMLTUIOTrackingDataDistributor::create()) {
    // Before the start, so that an idle run sends keep-alives from the first interval on.
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    const std::uint16_t port = context.serverAddressOverride ? 0 : BVSettings::flashXMLServerPort(context.defaults);
    const OVFlashXMLTUIOStartConfiguration configuration{context.serverAddressOverride, port};
    bool started = false;
    {
        std::scoped_lock guard(_distributor->lock());
        started = _distributor->startDistributorWithObject(configuration, nullptr);
    }
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    if (!started && context.alert) {
        context.alert("SetupFlashXMLSocketError",
                      BVLocalizedFormat("SetupFlashXMLSocketErrorDesc", {std::to_string(port)}));
    }
}
