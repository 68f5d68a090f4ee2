#pragma once
// TUIO over OSC/UDP to the stored target ("OSCTargetHost", "OSCTargetPort").
// Launch: the distributor is started, given the initial threshold and bound to
// "PixelsForMotion", "KeepAliveInterval" and "OSCTimeTags"; the target is added once every output is in the center.
// Main thread.

#include "src/BVOutput.h"

#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"

class BVOSCOutput : public BVOutput {
public:
    static BVOutputRegistration registration();

    explicit BVOSCOutput(const BVOutputLaunchContext& context);
    BVOutputDistributorRef distributor() const override { return _distributor; }
    const OVTUIOOSCTrackingDataDistributorRef& oscDistributor() const { return _distributor; }
    void finishLaunch(const BVOutputLaunchContext& context) override;

private:
    OVTUIOOSCTrackingDataDistributorRef _distributor;
    platform::ObservationRef _motionThresholdBinding;
    platform::ObservationRef _keepAliveBinding;   // "KeepAliveInterval"
    platform::ObservationRef _timeTagsBinding;    // "OSCTimeTags"
};
