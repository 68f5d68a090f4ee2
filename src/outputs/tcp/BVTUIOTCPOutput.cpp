#include "src/outputs/tcp/BVTUIOTCPOutput.h"

#include "src/app/BVPreferenceKeys.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"

#include "platform/Log.h"

#include <mutex>

BVOutputRegistration BVTUIOTCPOutput::registration() {
    return BVOutputRegistration{
        "tcp",
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVTUIOTCPOutput>(context); },
        {},
        {BVSettingRule{PrefKeyTUIOTCPServerPort, BVSettingRule::portOrOff()}.withOption(
            "tcp-port", "N", "CLIHelpTcpPort", "CLIFormPortOrOff")},
        "OutputStateTUIOTCPTitle",
    };
}

// Benchmarks and tests that ask for system-picked ports get one here too,
// but only where the setting turns the server on.
BVTUIOTCPOutput::BVTUIOTCPOutput(const BVOutputLaunchContext& context)
    : _distributor(OVTUIOTCPTrackingDataDistributor::create()) {
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    _timeTagsBinding = BVBindOSCTimeTags(context.defaults, _distributor);
    const std::uint16_t stored = BVSettings::tuioTCPServerPort(context.defaults);
    if (stored == 0) return;
    const std::uint16_t port = context.serverAddressOverride ? 0 : stored;
    bool started = false;
    {
        std::scoped_lock guard(_distributor->lock());
        started = _distributor->startDistributorWithObject(OVTUIOTCPStartConfiguration{port}, nullptr);
    }
    if (started) {
        if (platform::isVerboseLogging())
            platform::log(platform::LogLevel::Info,
                          "TUIO/TCP server on TCP port " + std::to_string(_distributor->port()) + ", any address");
        return;
    }
    _launchFailure = BVLocalized("SetupTUIOTCPServerError");
    if (context.alert) {
        context.alert("SetupTUIOTCPServerError", BVLocalizedFormat("SetupTUIOTCPServerErrorDesc", {std::to_string(port)}));
    }
}

BVOutputState BVTUIOTCPOutput::state() const {
    BVOutputState state;
    state.title = BVLocalized("OutputStateTUIOTCPTitle");
    state.framesSent = _distributor->framesDistributed();
    state.running = _distributor->isRunning() && _distributor->port() != 0;
    if (state.running) {
        state.endpoints.push_back(BVLocalizedFormat("OutputStateTUIOTCPPort", {std::to_string(_distributor->port())}));
        state.clients = _distributor->receiverCount();
    } else {
        state.reason = _launchFailure.empty() ? BVLocalized("OutputStateTUIOTCPOff") : _launchFailure;
    }
    return state;
}
