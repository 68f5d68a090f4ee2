#include "src/outputs/flashxml/BVFlashXMLOutput.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"
#include "src/outputs/flashxml/BVFlashXMLPreferencesGroup.h"

#include "platform/Log.h"

BVOutputRegistration BVFlashXMLOutput::registration() {
    return BVOutputRegistration{
        "flashxml",
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVFlashXMLOutput>(context); },
        [](const BVPreferencesGroupContext& context) -> std::unique_ptr<BVPreferencesGroup> {
            return std::make_unique<BVFlashXMLPreferencesGroup>(context);
        },
        {BVSettingRule{PrefKeyFlashXMLServerPort, BVSettingRule::portOrOff()}.withOption(
            "xml-port", "N", "CLIHelpXmlPort", "CLIFormPortOrOff")},
        "OutputStateFlashTitle",
    };
}

// A stored port that is not a port (text, negative, above 65535) is not
// used: the registered fallback is, and the store keeps what it holds. Port 0
// turns the output off: the distributor joins the chain stopped, and the
// Preferences window can start it with a port.
BVFlashXMLOutput::BVFlashXMLOutput(const BVOutputLaunchContext& context)
    : _distributor(OVFlashXMLTUIOTrackingDataDistributor::create()) {
    // Before the start, so that an idle run sends keep-alives from the first interval on.
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    const std::uint16_t port = context.serverAddressOverride ? 0 : BVSettings::flashXMLServerPort(context.defaults);
    if (port == 0 && !context.serverAddressOverride) {
        _off = true;
        return;
    }
    const OVFlashXMLTUIOStartConfiguration configuration{context.serverAddressOverride, port};
    bool started = false;
    OVError error;
    {
        std::scoped_lock guard(_distributor->lock());
        started = _distributor->startDistributorWithObject(configuration, &error);
    }
    if (started) {
        // Said only once the server listens (a failed start has its alert).
        if (platform::isVerboseLogging()) {
            platform::log(platform::LogLevel::Info,
                          "Flash XML server on TCP port " + std::to_string(_distributor->port()));
        }
        return;
    }
    _launchFailure = BVLocalized("SetupFlashXMLSocketError");
    if (!context.alert) return;
    // A thread the system refused is not a port in use.
    context.alert("SetupFlashXMLSocketError",
                  error.code == OVErrorCouldNotStartThread
                      ? BVLocalizedFormat("SetupOutputThreadRefusedDesc", {BVLocalized("OutputStateFlashTitle")})
                      : BVLocalizedFormat("SetupFlashXMLSocketErrorDesc",
                                          {error.localizedDescription(),
                                           BVPortRemedy(context, "--xml-port N", PrefKeyFlashXMLServerPort)}));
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
    if (!state.running) {
        state.off = _off && _launchFailure.empty();
        state.reason = state.off                  ? BVLocalized("OutputStateFlashOff")
                       : _launchFailure.empty() ? BVLocalized("OutputStateStopped")
                                                : _launchFailure;
    }
    return state;
}
