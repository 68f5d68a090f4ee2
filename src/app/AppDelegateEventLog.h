#pragma once
// The shell's log of output and client events: receivers joining and leaving
// an output (Flash XML clients connecting and going away, OSC targets added
// and removed) as info lines when the log is verbose, and each output's
// launch (started or failed) as one line always. Nothing per frame.
//
// Threads: the distributors call it on whichever thread changes their table
// (the main thread for the servers' accepts and the targets, a distributor's
// own thread for a client that dies); it only logs, which any thread may.

#include "framework/distribution/OVTrackingDataDistributor.h"

#include <string>

class BVBridgeChain;
struct BVOutputRegistration;

class AppDelegateEventLog : public OVTrackingDataDistributorReceiverDidConnectDelegate,
                            public OVTrackingDataDistributorReceiverDidDisconnectDelegate,
                            public OVTrackingDataDistributorReceiverDidDieDelegate {
public:
    // Main thread, after the outputs launched: one line per output, and this
    // log becomes the delegate of each running output's distributor.
    void watchOutputs(BVBridgeChain& chain, const std::vector<BVOutputRegistration>& outputs);
    // Main thread, before the outputs are stopped: no more delegate calls.
    void unwatch(BVBridgeChain& chain, const std::vector<BVOutputRegistration>& outputs);

    void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor* distributor,
                                                   const OVTrackingDataReceiverRef& receiver) override;
    void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor* distributor,
                                                      const OVTrackingDataReceiverRef& receiver) override;
    void trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor* distributor,
                                               const OVTrackingDataReceiverRef& receiver) override;

    // "Flash XML client 127.0.0.1:40112": the receiver's readable name, else its id.
    static std::string receiverName(const OVTrackingDataReceiverRef& receiver);
};
