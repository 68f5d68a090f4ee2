#pragma once
// TUIO over TCP: the TUIO/TCP server on the stored port ("TUIOTCPServerPort",
// every local address), off while it is 0 (the default), whose every client
// gets each frame's 2Dcur bundle after its 4-byte length (what liblo's
// osc.tcp and the reference TUIO library read); and the osc.tcp targets of
// "OSCTargets" (--osc osc.tcp://HOST:PORT/PROFILE), looked up at launch off
// the main thread and connected to, each in its own profile. A port that
// cannot be had, or a target that does not resolve, is reported; the other
// outputs go on.
//
// Threads: every operation on the main thread.

#include "src/outputs/BVOutput.h"

#include "framework/net/OVNameResolver.h"
#include "framework/tcp/OVTUIOTCPTrackingDataDistributor.h"

#include <vector>

class BVTUIOTCPOutput : public BVOutput {
public:
    static BVOutputRegistration registration();

    explicit BVTUIOTCPOutput(const BVOutputLaunchContext& context);
    ~BVTUIOTCPOutput() override;
    // The osc.tcp targets: looked up, then added and connecting.
    void finishLaunch(const BVOutputLaunchContext& context) override;
    void cancelPendingWork() override;
    BVOutputDistributorRef distributor() const override { return _distributor; }
    // Running while it listens: its port and clients.
    BVOutputState state() const override;
    const OVTUIOTCPTrackingDataDistributorRef& tcpDistributor() const { return _distributor; }

private:
    OVTUIOTCPTrackingDataDistributorRef _distributor;
    platform::ObservationRef _motionThresholdBinding;
    platform::ObservationRef _keepAliveBinding;   // "KeepAliveInterval"
    platform::ObservationRef _timeTagsBinding;    // "OSCTimeTags"
    std::string _launchFailure;  // the launch alert's words, if it had one
    std::vector<OVNameLookupRef> _lookups;
};
