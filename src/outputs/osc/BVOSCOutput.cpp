#include "src/outputs/osc/BVOSCOutput.h"

#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"

BVOutputRegistration BVOSCOutput::registration() {
    return BVOutputRegistration{
        "osc",
        {PrefKeyOSCTargetHost, PrefKeyOSCTargetPort},
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVOSCOutput>(context); },
        [](const platform::UserDefaults& defaults) {
            return BVLocalizedFormat("MainWindowOutputSummaryOSC",
                                     {defaults.stringForKey(PrefKeyOSCTargetHost),
                                      std::to_string(defaults.integerForKey(PrefKeyOSCTargetPort))});
        },
        nullptr,  // its group is part of the Preferences window's own layout
    };
}

// The threshold is set before the binding takes the stored one, so that the
// distributor never runs on the framework's own default.
BVOSCOutput::BVOSCOutput(const BVOutputLaunchContext& context)
    : _distributor(OVTUIOOSCTrackingDataDistributor::create()) {
    // Before the start, so that an idle run sends keep-alives from the first interval on.
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    {
        std::scoped_lock guard(_distributor->lock());
        _distributor->startDistributorWithObject(std::any{}, nullptr);
    }
    _distributor->setMotionThreshold(BVSettings::kBuiltInPixelsForMotion);
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    _timeTagsBinding = BVBindOSCTimeTags(context.defaults, _distributor);
}

// A port outside 1-65535 is refused here rather than truncated to another
// port, and a host that cannot name an IPv4 host is refused without asking
// the resolver; both get the alert, like any other refusal.
void BVOSCOutput::finishLaunch(const BVOutputLaunchContext& context) {
    const std::string host = context.defaults.stringForKey(PrefKeyOSCTargetHost);
    const std::int64_t port = context.defaults.integerForKey(PrefKeyOSCTargetPort);
    bool added = false;
    if (BVSettings::isPlausibleHostName(host) && BVSettings::isPort(port)) {
        added = _distributor->addTUIOClientAtHost(host, static_cast<std::uint16_t>(port), nullptr);
    }
    if (!added && context.alert) {
        context.alert("SetupTUIOTargetError", BVLocalizedFormat("SetupTUIOTargetErrorDesc", {host, std::to_string(port)}));
    }
}
