#pragma once
// TUIO for browsers: the WebSocket server and live touch page on the stored
// port ("WebSocketServerPort") on every local address. Port 0 turns the
// output off: the distributor still joins the chain, stopped, so that the
// Preferences window can turn it on. A port that cannot be had at launch is
// reported and the output stays off until its port is changed successfully.
// With --verbose, clients coming and going are logged.
//
// Threads: every operation on the main thread. The delegate calls (a client
// connected or went) come on the main thread too, where the server lives.

#include "src/outputs/BVOutput.h"

#include "framework/OVError.h"
#include "framework/websocket/OVWebSocketTUIOTrackingDataDistributor.h"

#include <cstdint>

class BVWebSocketOutput : public BVOutput,
                          public OVTrackingDataDistributorReceiverDidConnectDelegate,
                          public OVTrackingDataDistributorReceiverDidDisconnectDelegate,
                          public OVTrackingDataDistributorReceiverDidDieDelegate {
public:
    static BVOutputRegistration registration();

    explicit BVWebSocketOutput(const BVOutputLaunchContext& context);
    ~BVWebSocketOutput() override;
    BVOutputDistributorRef distributor() const override { return _distributor; }
    BVOutputState state() const override;
    const OVWebSocketTUIOTrackingDataDistributorRef& webSocketDistributor() const { return _distributor; }

    // Whether the server listens (and frames go out to its clients).
    bool isServing() const;
    // The port listened on, or 0 while off.
    std::uint16_t port() const { return _distributor->port(); }
    // Moves the server to `port`, starts it when it was off (or failed at
    // launch), or turns it off for 0. False with the server's error record
    // when the port cannot be had: a running server keeps its old port.
    // Clients stay connected across a move. The store is not written here.
    bool changePort(std::uint16_t port, OVError* error);

    void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor*,
                                                   const OVTrackingDataReceiverRef& receiver) override;
    void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor*,
                                                      const OVTrackingDataReceiverRef& receiver) override;
    void trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor*,
                                               const OVTrackingDataReceiverRef& receiver) override;

private:
    bool start(std::uint16_t port, OVError* error);

    OVWebSocketTUIOTrackingDataDistributorRef _distributor;
    platform::ObservationRef _motionThresholdBinding;
    platform::ObservationRef _keepAliveBinding;  // "KeepAliveInterval"
    std::string _launchFailure;  // the launch alert's message; empty once a port change succeeded
};
