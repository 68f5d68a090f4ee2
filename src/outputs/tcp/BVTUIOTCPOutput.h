#pragma once
// TUIO over TCP for clients that connect: the TUIO/TCP server on the stored
// port ("TUIOTCPServerPort", every local address), off while it is 0 (the
// default). Every client gets each frame's 2Dcur bundle after its 4-byte
// length (what liblo's osc.tcp and the reference TUIO library read). A port
// that cannot be had at launch is reported; the other outputs go on.
//
// Threads: every operation on the main thread.

#include "src/outputs/BVOutput.h"

#include "framework/tcp/OVTUIOTCPTrackingDataDistributor.h"

class BVTUIOTCPOutput : public BVOutput {
public:
    static BVOutputRegistration registration();

    explicit BVTUIOTCPOutput(const BVOutputLaunchContext& context);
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
};
