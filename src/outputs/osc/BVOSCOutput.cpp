#include "src/outputs/osc/BVOSCOutput.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"

#include "framework/osc/OVTUIOOSCTargetLookup.h"

#include <algorithm>

namespace {

// "host:port" as --osc takes it: a plausible host and a port from 1 to 65535.
std::optional<platform::DefaultsValue> hostAndPort(const platform::DefaultsValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return std::nullopt;
    const std::size_t colon = text->rfind(':');
    if (colon == std::string::npos || colon == 0 || !BVSettings::isPlausibleHostName(text->substr(0, colon)) ||
        !BVSettingRule::port()(text->substr(colon + 1))) {
        return std::nullopt;
    }
    return *text;
}

// --osc a:1 --osc b:2: the list as the settings file shows a list, and the
// first target also under the older single-target keys.
void overrideTargets(const std::vector<platform::DefaultsValue>& values, platform::DefaultsDictionary* overrides) {
    std::string list;
    for (const platform::DefaultsValue& value : values) list += (list.empty() ? "" : ", ") + std::get<std::string>(value);
    (*overrides)[PrefKeyOSCTargets] = list;
    const std::string& first = std::get<std::string>(values.front());
    const std::size_t colon = first.rfind(':');
    (*overrides)[PrefKeyOSCTargetHost] = first.substr(0, colon);
    (*overrides)[PrefKeyOSCTargetPort] = *BVSettingRule::port()(first.substr(colon + 1));
}

BVSettingRules oscSettings() {
    // A bad target is said by the output's own alert, naming host and port.
    BVSettingRule targets{PrefKeyOSCTargets, hostAndPort};
    targets.withOption("osc", "HOST:PORT", "CLIHelpOsc", "CLIFormHostPort");
    targets.apply = overrideTargets;
    targets.checkedAtLaunch = false;
    return {std::move(targets), BVSettingRule{PrefKeyOSCTargetPort, BVSettingRule::port()},
            BVSettingRule{PrefKeyOSCTimeTags, BVSettingRule::word({"frame", "immediate"})}};
}

} // namespace

BVOutputRegistration BVOSCOutput::registration() {
    return BVOutputRegistration{
        "osc",
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVOSCOutput>(context); },
        [](const BVPreferencesGroupContext& context) -> std::unique_ptr<BVPreferencesGroup> {
            return std::make_unique<BVOSCPreferencesGroup>(context);
        },
        oscSettings(),
        "OutputStateOSCTitle",
    };
}

BVOSCOutput::BVOSCOutput(const BVOutputLaunchContext& context)
    : _distributor(OVTUIOOSCTrackingDataDistributor::create()) {
    // A datagram never waits, so the polling thread sends it itself: no
    // hand-over to the distribution thread while it is free.
    _distributor->setSendsOnCallersThread(true);
    // Before the start, so that an idle run sends keep-alives from the first interval on.
    _keepAliveBinding = BVBindKeepAliveInterval(context.defaults, _distributor);
    {
        std::scoped_lock guard(_distributor->lock());
        _distributor->startDistributorWithObject(std::any{}, nullptr);
    }
    _motionThresholdBinding = BVBindMotionThreshold(context.defaults, _distributor);
    _timeTagsBinding = BVBindOSCTimeTags(context.defaults, _distributor);
}

BVOSCOutput::~BVOSCOutput() { cancelPendingWork(); }

// A port outside 1-65535 is refused here rather than truncated to another
// port, and a host that cannot name an IPv4 host is refused without asking
// the resolver; both get the alert, like a host that does not resolve. Each
// target is on its own: one that fails leaves the others alone.
void BVOSCOutput::finishLaunch(const BVOutputLaunchContext& context) {
    auto alert = context.alert;
    // What to do about it in this mode: the window, or the option and the setting.
    const std::string remedy = context.showsWindows
                                   ? BVLocalized("SetupTUIOTargetRemedyWindow")
                                   : BVLocalizedFormat("SetupTUIOTargetRemedyHeadless", {context.defaults.path()});
    for (const BVSettings::OSCTarget& target : BVSettings::oscTargets(context.defaults)) {
        // A completion never runs after cancelPendingWork(), which the destructor calls.
        auto refuse = [this, alert, target, remedy](const std::string& reason) {
            _launchFailure = reason;
            if (alert) {
                alert("SetupTUIOTargetError", BVLocalizedFormat("SetupTUIOTargetErrorDesc",
                                                                {target.host, std::to_string(target.port), reason}) +
                                                  " " + remedy);
            }
        };
        if (!BVSettings::isPlausibleHostName(target.host)) {
            refuse(BVLocalizedFormat("SetupTUIOTargetBadHost", {target.host}));
            continue;
        }
        if (!BVSettings::isPort(target.port)) {
            refuse(BVLocalizedFormat("SetupTUIOTargetBadPort", {std::to_string(target.port)}));
            continue;
        }
        _lookups.push_back(OVAddTUIOClientAtHostAsync(
            _distributor, target.host, static_cast<std::uint16_t>(target.port),
            [refuse](const OVTUIOOSCTrackingDataReceiverRef& added, const OVError& error) {
                if (!added) refuse(error.localizedDescription());
            }));
    }
}

bool BVOSCOutput::isLookingUp() const {
    return std::any_of(_lookups.begin(), _lookups.end(), [](const OVNameLookupRef& l) { return l && !l->isFinished(); });
}

void BVOSCOutput::cancelPendingWork() {
    for (const OVNameLookupRef& lookup : _lookups) {
        if (lookup) lookup->cancel();
    }
    _lookups.clear();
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
        // Started, but with no target it sends nothing: say so, and why.
        state.notSending = _distributor->isRunning();
        if (isLookingUp()) state.reason = BVLocalized("OutputStateLookingUp");
        else state.reason = !_launchFailure.empty() ? _launchFailure : BVLocalized("OutputStateNoTarget");
    }
    return state;
}
