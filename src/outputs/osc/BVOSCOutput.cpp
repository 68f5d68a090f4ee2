#include "src/outputs/osc/BVOSCOutput.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVSettings.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/BVTUIOOutputSettings.h"
#include "src/outputs/osc/BVOSCPreferencesGroup.h"

#include "framework/osc/OVTUIOOSCTargetLookup.h"

#include <algorithm>

BVOutputRegistration BVOSCOutput::registration() {
    return BVOutputRegistration{
        "osc",
        [](const BVOutputLaunchContext& context) { return std::make_unique<BVOSCOutput>(context); },
        [](const BVPreferencesGroupContext& context) -> std::unique_ptr<BVPreferencesGroup> {
            return std::make_unique<BVOSCPreferencesGroup>(context);
        },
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
    for (const BVSettings::OSCTarget& target : BVSettings::oscTargets(context.defaults)) {
        // A completion never runs after cancelPendingWork(), which the destructor calls.
        auto refuse = [this, alert](const std::string& description) {
            _launchFailure = BVLocalized("SetupTUIOTargetError");
            if (alert) alert("SetupTUIOTargetError", description);
        };
        const std::string unusable =
            BVLocalizedFormat("SetupTUIOTargetErrorDesc", {target.host, std::to_string(target.port)});
        if (const auto refusal = BVOSCTargetRefusal(target)) {
            refuse(*refusal);
            continue;
        }
        if (!BVSettings::isPlausibleHostName(target.host) || !BVSettings::isPort(target.port)) {
            refuse(unusable);
            continue;
        }
        _lookups.push_back(OVAddTUIOTargetAsync(
            _distributor, target, [refuse, unusable, target](const OVTUIOOSCTrackingDataReceiverRef& added,
                                                             const OVError& error) {
                if (added) return;
                refuse(error.code == OVErrorTUIOTargetAlreadyThere
                           ? BVLocalizedFormat("PrefOSCTargetDuplicate", {target.host, std::to_string(target.port)})
                           : unusable);
            }));
    }
}

std::optional<std::string> BVOSCTargetRefusal(const BVSettings::OSCTarget& target) {
    if (target.host.find("://") != std::string::npos)
        return BVLocalizedFormat("OSCTargetUnknownProtocol", {target.host});
    if (!OVTUIOOSCTrackingDataDistributor::canSendTo(target))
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
