#pragma once
// TUIO as Flash XML text to every client of a TCP server on the stored port
// ("FlashXMLServerPort") on any local address. A server that cannot start is
// reported and the distributor still joins the chain (a later port change in
// the Preferences window can start it). Main thread.

#include "src/outputs/BVOutput.h"

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"

class BVFlashXMLOutput : public BVOutput {
public:
    static BVOutputRegistration registration();

    explicit BVFlashXMLOutput(const BVOutputLaunchContext& context);
    BVOutputDistributorRef distributor() const override { return _distributor; }
    const OVFlashXMLTUIOTrackingDataDistributorRef& flashXMLDistributor() const { return _distributor; }
    // Running while its server listens: the port, the clients, the frames sent.
    BVOutputState state() const override;

private:
    OVFlashXMLTUIOTrackingDataDistributorRef _distributor;
    platform::ObservationRef _motionThresholdBinding;
    std::string _launchFailure;  // the launch alert's words, if it had one
    bool _off = false;           // "FlashXMLServerPort" 0 at launch

    platform::ObservationRef _keepAliveBinding;   // "KeepAliveInterval"
};
