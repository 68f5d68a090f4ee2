#pragma once
// TUIO over OSC/UDP to the stored target ("OSCTargetHost", "OSCTargetPort").
// Launch: the distributor is started, given the initial threshold and bound to
// "PixelsForMotion"; the target is added once every output is in the center.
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
    // Running while it has a target: each target, and the frames sent.
    BVOutputState state() const override;

private:
    OVTUIOOSCTrackingDataDistributorRef _distributor;
    platform::ObservationRef _motionThresholdBinding;
    std::string _launchFailure;  // the launch alert's words, if it had one
};
