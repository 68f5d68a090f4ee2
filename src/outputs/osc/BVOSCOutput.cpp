#include "src/outputs/osc/BVOSCOutput.h"

#include "src/BVLocalized.h"
#include "src/BVPreferenceKeys.h"
#include "src/BVSettings.h"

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
    {
        std::scoped_lock guard(_distributor->lock());
        _distributor->startDistributorWithObject(std::any{}, nullptr);
    }
    _distributor->setMotionThreshold(BVSettings::kBuiltInPixelsForMotion);
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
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
    if (!added) _launchFailure = BVLocalized("SetupTUIOTargetError");
    if (!added && context.alert) {
        context.alert("SetupTUIOTargetError", BVLocalizedFormat("SetupTUIOTargetErrorDesc", {host, std::to_string(port)}));
    }
}

namespace {

// "<host>:<port>:TUIO:OSC:UDP" as "<host> port <port>".
std::string targetLine(const std::string& receiverID) {
    std::string address = receiverID.substr(0, receiverID.rfind(":TUIO:OSC:UDP"));
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) return address;
    return BVLocalizedFormat("OutputStateHostPort", {address.substr(0, colon), address.substr(colon + 1)});
}

} // namespace

BVOutputState BVOSCOutput::state() const {
    BVOutputState state;
    state.title = BVLocalized("OutputStateOSCTitle");
    state.framesSent = _distributor->framesDistributed();
    for (const OVTrackingDataReceiverRef& receiver : _distributor->receivers())
        state.endpoints.push_back(targetLine(receiver->receiverID()));
    state.running = _distributor->isRunning() && !state.endpoints.empty();
    if (!state.running) {
        state.reason = !_launchFailure.empty() && state.endpoints.empty() ? _launchFailure
                                                                           : BVLocalized("OutputStateNoTarget");
    }
    return state;
}
