#include "src/outputs/osc/BVOSCOutput.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/BVTUIOOutputSettings.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"

#include "framework/osc/OVTUIOOSCTargetLookup.h"

#include <algorithm>

namespace {

// HOST:PORT or a liblo URL (osc.udp://HOST:PORT/PROFILE) that this output
// sends: a plausible host and a port from 1 to 65535.
std::optional<BVSettings::OSCTarget> oscTarget(const std::string& text) {
    const auto target = OVTUIOTargetAddress::parse(text);
    if (!target || BVOSCTargetRefusal(*target) || !BVSettings::isPlausibleHostName(target->host) ||
        !BVSettings::isPort(target->port)) {
        return std::nullopt;
    }
    return target;
}

std::optional<platform::DefaultsValue> targetValue(const platform::DefaultsValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr || !oscTarget(*text)) return std::nullopt;
    return *text;
}

// --osc a:1 --osc b:2: the list as the settings file shows a list, and the
// first target also under the older single-target keys.
void overrideTargets(const std::vector<platform::DefaultsValue>& values, platform::DefaultsDictionary* overrides) {
    std::string list;
    for (const platform::DefaultsValue& value : values) list += (list.empty() ? "" : ", ") + std::get<std::string>(value);
    (*overrides)[PrefKeyOSCTargets] = list;
    const BVSettings::OSCTarget first = *oscTarget(std::get<std::string>(values.front()));
    (*overrides)[PrefKeyOSCTargetHost] = first.host;
    (*overrides)[PrefKeyOSCTargetPort] = first.port;
}

// 0 (by destination) or a bundle size the setting takes.
std::optional<platform::DefaultsValue> bundleSize(const platform::DefaultsValue& value) {
    const auto number = BVSettingRule::number(0, static_cast<double>(BVSettings::kMaxOSCMaxBundleSize))(value);
    if (!number) return std::nullopt;
    const double bytes = *platform::UserDefaults::numberFromValue(*number);
    if (bytes != static_cast<double>(static_cast<std::int64_t>(bytes)) || !BVSettings::isOSCMaxBundleSize(bytes))
        return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

std::optional<platform::DefaultsValue> multicastTTL(const platform::DefaultsValue& value) {
    const auto number = BVSettingRule::number(0, 255)(value);
    if (!number) return std::nullopt;
    const double ttl = *platform::UserDefaults::numberFromValue(*number);
    if (ttl != static_cast<double>(static_cast<std::int64_t>(ttl))) return std::nullopt;
    return static_cast<std::int64_t>(ttl);
}

BVSettingRules oscSettings() {
    // A bad target is said by the output's own alert, naming host and port.
    BVSettingRule targets{PrefKeyOSCTargets, targetValue};
    targets.withOption("osc", "HOST:PORT", "CLIHelpOsc", "CLIFormOscTarget");
    targets.apply = overrideTargets;
    targets.checkedAtLaunch = false;
    return {std::move(targets),
            BVSettingRule{PrefKeyOSCTargetPort, BVSettingRule::port()},
            BVSettingRule{PrefKeyOSCTimeTags, BVSettingRule::word({"frame", "immediate"})},
            BVSettingRule{PrefKeyOSCMaxBundleSize, bundleSize}.withOption("osc-bundle-size", "BYTES",
                                                                          "CLIHelpOscBundleSize", "CLIFormOscBundleSize"),
            BVSettingRule{PrefKeyOSCMulticastTTL, multicastTTL}.withOption("osc-ttl", "N", "CLIHelpOscTTL",
                                                                           "CLIFormOscTTL")};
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

namespace {

// Sets `apply(distributor, store)` now and after every change of `key`; the
// distributor is held weakly.
platform::ObservationRef bindOSCSetting(
    platform::UserDefaults& defaults, const std::string& key, const OVTUIOOSCTrackingDataDistributorRef& distributor,
    void (*apply)(OVTUIOOSCTrackingDataDistributor&, const platform::UserDefaults&)) {
    std::weak_ptr<OVTUIOOSCTrackingDataDistributor> target = distributor;
    platform::UserDefaults* store = &defaults;
    auto update = [target, store, apply] {
        if (auto strong = target.lock()) apply(*strong, *store);
    };
    update();
    return defaults.observe(key, [update](const std::string&, const platform::DefaultsValue&) { update(); });
}

} // namespace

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
    _maxBundleSizeBinding = bindOSCSetting(context.defaults, PrefKeyOSCMaxBundleSize, _distributor,
                                           [](OVTUIOOSCTrackingDataDistributor& d, const platform::UserDefaults& store) {
                                               d.setMaxBundleSize(BVSettings::oscMaxBundleSize(store));
                                           });
    _multicastTTLBinding = bindOSCSetting(context.defaults, PrefKeyOSCMulticastTTL, _distributor,
                                          [](OVTUIOOSCTrackingDataDistributor& d, const platform::UserDefaults& store) {
                                              d.setMulticastTTL(BVSettings::oscMulticastTTL(store));
                                          });
}

BVOSCOutput::~BVOSCOutput() { cancelPendingWork(); }

// A port outside 1-65535 is refused here rather than truncated to another
// port, and a host that cannot name an IPv4 host is refused without asking
// the resolver; both get the alert, like a host that does not resolve. A
// target of a protocol this build cannot send, or one whose address and port
// are a target already, gets an alert that says so. Each target is on its
// own: one that fails leaves the others alone.
void BVOSCOutput::finishLaunch(const BVOutputLaunchContext& context) {
    auto alert = context.alert;
    // What to do about it in this mode: the window, or the option and the setting.
    const std::string remedy = context.showsWindows
                                   ? BVLocalized("SetupTUIOTargetRemedyWindow")
                                   : BVLocalizedFormat("SetupTUIOTargetRemedyHeadless", {context.defaults.path()});
    for (const BVSettings::OSCTarget& target : BVSettings::oscTargets(context.defaults)) {
        // A completion never runs after cancelPendingWork(), which the destructor calls.
        // A target this output cannot send, or a second name for one that is
        // there, is said in its own words; a bad host or port and a host that
        // does not resolve name the target, the reason and what to do.
        auto refuseAs = [this, alert](const std::string& description) {
            _launchFailure = description;
            if (alert) alert("SetupTUIOTargetError", description);
        };
        auto refuse = [this, alert, target, remedy](const std::string& reason) {
            _launchFailure = reason;
            if (alert) {
                alert("SetupTUIOTargetError", BVLocalizedFormat("SetupTUIOTargetErrorDesc",
                                                                {target.host, std::to_string(target.port), reason}) +
                                                  " " + remedy);
            }
        };
        if (const auto refusal = BVOSCTargetRefusal(target)) {
            refuseAs(*refusal);
            continue;
        }
        if (target.transport == OVTUIOTransport::tcp) continue;   // the TUIO/TCP output's
        if (!BVSettings::isPlausibleHostName(target.host)) {
            refuse(BVLocalizedFormat("SetupTUIOTargetBadHost", {target.host}));
            continue;
        }
        if (!BVSettings::isPort(target.port)) {
            refuse(BVLocalizedFormat("SetupTUIOTargetBadPort", {std::to_string(target.port)}));
            continue;
        }
        _lookups.push_back(OVAddTUIOTargetAsync(
            _distributor, target, [refuse, refuseAs, target](const OVTUIOOSCTrackingDataReceiverRef& added,
                                                             const OVError& error) {
                if (added) return;
                if (error.code == OVErrorTUIOTargetAlreadyThere)
                    refuseAs(BVLocalizedFormat("PrefOSCTargetDuplicate", {target.host, std::to_string(target.port)}));
                else
                    refuse(error.localizedDescription());
            }));
    }
}

std::optional<std::string> BVOSCTargetRefusal(const BVSettings::OSCTarget& target) {
    if (target.host.find("://") != std::string::npos)
        return BVLocalizedFormat("OSCTargetUnknownProtocol", {target.host});
    // osc.tcp targets go to the TUIO/TCP output (at launch).
    if (target.transport != OVTUIOTransport::tcp && !OVTUIOOSCTrackingDataDistributor::canSendTo(target))
        return BVLocalizedFormat("OSCTargetProtocolNotAvailable", {target.text(), target.protocolText()});
    return std::nullopt;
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

// A target as "<host> port <port>", the host as it was given.
std::string targetLine(const OVTrackingDataReceiverRef& receiver) {
    const auto* target = dynamic_cast<const OVTUIOOSCTrackingDataReceiver*>(receiver.get());
    if (target == nullptr) return receiver->receiverID();
    return BVLocalizedFormat("OutputStateHostPort", {target->target().host, std::to_string(target->target().port)});
}

} // namespace

BVOutputState BVOSCOutput::state() const {
    BVOutputState state;
    state.title = BVLocalized("OutputStateOSCTitle");
    state.framesSent = _distributor->framesDistributed();
    for (const OVTrackingDataReceiverRef& receiver : _distributor->receivers())
        state.endpoints.push_back(targetLine(receiver));
    state.running = _distributor->isRunning() && !state.endpoints.empty();
    if (!state.running) {
        // Started, but with no target it sends nothing: say so, and why.
        state.notSending = _distributor->isRunning();
        if (isLookingUp()) state.reason = BVLocalized("OutputStateLookingUp");
        else state.reason = !_launchFailure.empty() ? _launchFailure : BVLocalized("OutputStateNoTarget");
    }
    return state;
}
