#include "src/outputs/flashxml/BVFlashXMLOutput.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"

BVOutputRegistration BVFlashXMLOutput::registration() {
    return BVOutputRegistration{
        "flashxml",
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVFlashXMLOutput>(context); },
        [](const BVPreferencesGroupContext& context) -> std::unique_ptr<BVPreferencesGroup> {
            return std::make_unique<BVFlashXMLPreferencesGroup>(context);
        },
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
    if (!started) _launchFailure = BVLocalized("SetupFlashXMLSocketError");
    if (!started && context.alert) {
        context.alert("SetupFlashXMLSocketError",
                      BVLocalizedFormat("SetupFlashXMLSocketErrorDesc", {std::to_string(port)}));
    }
}

// A port change in the Preferences window may start or move the server
// later; the state follows the server itself, not the stored port.
BVOutputState BVFlashXMLOutput::state() const {
    BVOutputState state;
    state.title = BVLocalized("OutputStateFlashTitle");
    state.framesSent = _distributor->framesDistributed();
    state.running = _distributor->server() != nullptr && _distributor->isRunning();
    if (state.running) {
        state.endpoints.push_back(BVLocalizedFormat("OutputStateTCPPort", {std::to_string(_distributor->port())}));
        state.clients = _distributor->receiverCount();
    }
    if (!state.running) state.reason = _launchFailure.empty() ? BVLocalized("OutputStateStopped") : _launchFailure;
    return state;
}
