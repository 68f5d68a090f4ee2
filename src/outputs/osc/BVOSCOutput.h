#pragma once
// TUIO over OSC/UDP to every stored target ("OSCTargets", made from
// "OSCTargetHost"/"OSCTargetPort" in older settings); the same bundle bytes go
// to each. Launch: the distributor is started, given the initial threshold and
// bound to "PixelsForMotion", "KeepAliveInterval", "OSCTimeTags", "OSCMaxBundleSize"
// and "OSCMulticastTTL"; once every output is in the center each target's
// host is looked up off the main thread and added when it resolves, so the
// other outputs and the window never wait for a name server.
//
// Main thread. Destroying the output (quitting) cancels every lookup still
// running: nothing waits for a resolver, and no alert comes afterwards.

#include "src/outputs/BVOutput.h"
#include "src/app/BVSettings.h"

#include "framework/net/OVNameResolver.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

#include <optional>
#include <string>
#include <vector>

class BVOSCOutput : public BVOutput {
public:
    static BVOutputRegistration registration();

    explicit BVOSCOutput(const BVOutputLaunchContext& context);
    ~BVOSCOutput() override;
    BVOutputDistributorRef distributor() const override { return _distributor; }
    const OVTUIOOSCTrackingDataDistributorRef& oscDistributor() const { return _distributor; }
    void finishLaunch(const BVOutputLaunchContext& context) override;
    // Running while it has a target: each target, and the frames sent.
    BVOutputState state() const override;
    // True while a launch lookup has not answered yet.
    bool isLookingUp() const;
    void cancelPendingWork() override;  // the launch lookups

private:
    OVTUIOOSCTrackingDataDistributorRef _distributor;
    platform::ObservationRef _motionThresholdBinding;
    std::string _launchFailure;  // the launch alert's words, if it had one
    std::vector<OVNameLookupRef> _lookups;
    platform::ObservationRef _keepAliveBinding;   // "KeepAliveInterval"
    platform::ObservationRef _timeTagsBinding;    // "OSCTimeTags"
    platform::ObservationRef _maxBundleSizeBinding;   // "OSCMaxBundleSize"
    platform::ObservationRef _multicastTTLBinding;    // "OSCMulticastTTL"
};

// Why a stored target cannot be sent, in the user's words: a URL of a scheme
// or profile nobody knows, or a transport and profile this build has no
// sender and writer for (TCP, 2Dcur+2Dblb, TUIO 2.0). None for a target in a
// form the output takes (its host and port are checked apart). Any thread.
std::optional<std::string> BVOSCTargetRefusal(const BVSettings::OSCTarget& target);
