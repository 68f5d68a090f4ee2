/*
 * Runs the TUIO over TCP output: one distributor that serves clients connecting to the stored port
 * and also sends to the stored osc.tcp targets. The constructor binds the settings and starts the
 * distributor when a port is set or a TCP target is stored; finishLaunch then resolves each
 * target's host and adds the target once its address is known. Refusals leave their text in
 * _launchFailure, which state() gives as the reason when nothing runs. Pending lookups are held in
 * _lookups and cancelled by the destructor, because their completions use this object.
 */
#include "src/outputs/tcp/BVTUIOTCPOutput.h"

#include "src/app/BVPreferenceKeys.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"

#include "platform/Log.h"

#include <algorithm>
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
    // Bound before the early return below, so a distributor that stays stopped has its settings
    // too.
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    _timeTagsBinding = BVBindOSCTimeTags(context.defaults, _distributor);
    // Running also without a server when there are osc.tcp targets; with
    // neither, it stays stopped and costs the frames nothing.
    const std::uint16_t stored = BVSettings::tuioTCPServerPort(context.defaults);
    const std::vector<BVSettings::OSCTarget> targets = BVSettings::oscTargets(context.defaults);
    const bool hasTargets = std::any_of(targets.begin(), targets.end(), [](const BVSettings::OSCTarget& target) {
        return target.transport == OVTUIOTransport::tcp;
    });
    if (stored == 0 && !hasTargets) return;
    // Port 0 has two meanings here, so the last field of the start configuration says whether a
    // server is wanted. A stored 5000 with the override gives port 0 and true, a port the system
    // picks; a stored 0 with a TCP target gives port 0 and false, targets only.
    const std::uint16_t port = context.serverAddressOverride ? 0 : stored;
    bool started = false;
    {
        std::scoped_lock guard(_distributor->lock());
        started = _distributor->startDistributorWithObject(
            OVTUIOTCPStartConfiguration{port, OVTUIOProfile::cursor2D, stored != 0}, nullptr);
    }
    // The log line and the alert below both speak of the server's port, so a start for targets
    // alone ends here.
    if (stored == 0) return;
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

BVTUIOTCPOutput::~BVTUIOTCPOutput() { cancelPendingWork(); }

// As the OSC output's targets: a host that cannot name an IPv4 host, a port
// outside 1-65535 or a host that does not resolve gets the alert; each target
// is on its own.
void BVTUIOTCPOutput::finishLaunch(const BVOutputLaunchContext& context) {
    // Copied, because a lookup can end after this call has returned, when the context may be gone.
    auto alert = context.alert;
    for (const BVSettings::OSCTarget& target : BVSettings::oscTargets(context.defaults)) {
        if (target.transport != OVTUIOTransport::tcp) continue;
        // A completion never runs after cancelPendingWork(), which the destructor calls.
        auto refuse = [this, alert, target] {
            // A later refusal overwrites an earlier one, so state() can name only the last, while
            // each refused target raises its own alert.
            _launchFailure = BVLocalized("SetupTUIOTargetError");
            if (alert) {
                alert("SetupTUIOTargetError",
                      BVLocalizedFormat("SetupTUIOTargetErrorDesc", {target.host, std::to_string(target.port)}));
            }
        };
        // Must come before the cast to 16 bits: a stored port of 70000 would otherwise turn into
        // 4464 and look valid.
        if (!BVSettings::isPlausibleHostName(target.host) || !BVSettings::isPort(target.port)) {
            refuse();
            continue;
        }
        const auto port = static_cast<std::uint16_t>(target.port);
        // Held weakly, so that a slow lookup does not keep the distributor alive.
        std::weak_ptr<OVTUIOTCPTrackingDataDistributor> distributor = _distributor;
        _lookups.push_back(OVResolveNameAsync(target.host, [distributor, target, port, refuse](
                                                               std::optional<std::uint32_t> address, bool) {
            auto owner = distributor.lock();
            if (!owner) return;
            // No address and a failed create both give null, so one test sends them, and a target
            // the distributor does not take, to the same refusal.
            auto made = address ? OVTUIOTCPTargetReceiver::create(target.host, port, *address, target.profile) : nullptr;
            if (!made || !owner->addTUIOTCPTarget(made)) refuse();
        }));
    }
}

// Empties the list as well, so a second call finds nothing to cancel.
void BVTUIOTCPOutput::cancelPendingWork() {
    for (const OVNameLookupRef& lookup : _lookups)
        if (lookup) lookup->cancel();
    _lookups.clear();
}

BVOutputState BVTUIOTCPOutput::state() const {
    BVOutputState state;
    state.title = BVLocalized("OutputStateTUIOTCPTitle");
    state.framesSent = _distributor->framesDistributed();
    std::size_t clients = 0;
    for (const OVTrackingDataReceiverRef& receiver : _distributor->receivers()) {
        // Targets and connected clients share one receiver list; whatever is not a target receiver
        // counts as a client.
        auto* target = dynamic_cast<const OVTUIOTCPTargetReceiver*>(receiver.get());
        if (!target) {
            ++clients;
            continue;
        }
        state.endpoints.push_back(BVLocalizedFormat("OutputStateTUIOTCPTarget",
                                                    {target->host() + ":" + std::to_string(target->port()),
                                                     std::string(OVTUIOProfileName(target->profile())),
                                                     target->stateText()}));
    }
    const bool listening = _distributor->port() != 0;
    // A started distributor with neither a port nor a target does not count as running. With port
    // 0 and one target it runs with one endpoint and leaves the client count unset. _launchFailure
    // is read only when this is false.
    state.running = _distributor->isRunning() && (listening || !state.endpoints.empty());
    if (state.running) {
        if (listening) {
            // Put in front of the targets collected above, so that the server's own port is listed
            // first.
            state.endpoints.insert(state.endpoints.begin(),
                                   BVLocalizedFormat("OutputStateTUIOTCPPort", {std::to_string(_distributor->port())}));
            state.clients = clients;
        }
    } else {
        // Off by its setting (port 0, no osc.tcp target) is not a failure.
        state.off = _launchFailure.empty();
        state.reason = state.off ? BVLocalized("OutputStateTUIOTCPOff") : _launchFailure;
    }
    return state;
}
