#pragma once
// The TUIO/OSC output: every frame becomes one TUIO bundle per profile in
// use (2Dcur, 2Dcur+2Dblb, tuio2: each target names its own), whose bytes are
// made once and sent through one OSC/TUIO server (one UDP socket) to the
// endpoint of every target of that profile.
//
// Threading and locks:
// - start/stop run under the distributor's own lock (the center holds it; any
//   other caller takes lock() first). stop() invalidates the server before it
//   touches the target table, so a frame being sent at that moment reaches a
//   server without socket and sends nothing.
// - addTUIOClientAtHost() and removeTUIOClient() may run on any thread; the
//   base's add-if-absent and remove-if-present make each one step.
// - stop() sends the last frame (empty alive list) to every target first.
// - The distribution thread writes each frame with the writer's mutex held,
//   sends it under the target table's lock, and each send takes the UDP
//   socket object's lock: writer, table, then the socket. `_serverGuard` only protects the `_server` pointer and is never
//   held while another lock is taken.

#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/osc/OVTUIOOSCSharedWriter.h"
#include "framework/osc/OVTUIOOSCTrackingDataReceiver.h"
#include "framework/stream/OVStreamClientReceiver.h"
#include "framework/tcp/OVTUIOTCPTargetReceiver.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class OVTUIOOSCTrackingDataDistributor;
using OVTUIOOSCTrackingDataDistributorRef = std::shared_ptr<OVTUIOOSCTrackingDataDistributor>;

class OVTUIOOSCTrackingDataDistributor : public OVTUIOTrackingDataDistributor, public OVStreamClientOwner {
public:
    static OVTUIOOSCTrackingDataDistributorRef create() { return std::make_shared<OVTUIOOSCTrackingDataDistributor>(); }
    OVTUIOOSCTrackingDataDistributor() = default;
    // Frames go to UDP targets (OVTUIOOSCTrackingDataReceiver) as datagrams and
    // to osc.tcp targets (OVTUIOTCPTargetReceiver) after their length; each
    // profile in use is written once, and framed once for the TCP targets.
    ~OVTUIOOSCTrackingDataDistributor() override;

    // Makes the server (one opened UDP socket) if there is none, then starts
    // the distribution thread. False when the socket cannot be opened; `error`
    // is left untouched then. `object` is not used.
    bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) override;
    // Invalidates the server, removes every target (the delegate hears each
    // removal), then stops the distribution thread.
    void stopDistributor() override;
    bool canAskReceiversToQuit() const override { return true; }

    // True when a target was added. False for an absent host, port 0, a host
    // that does not resolve, or a target with the same id (host text and
    // port). `error` is never filled.
    bool addTUIOClientAtHost(const std::optional<std::string>& host, std::uint16_t port, OVError* error = nullptr);
    // Adds a target made already (nothing blocks); false for null or when a
    // target with the same id is there. Any thread.
    bool addTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& receiver);
    // Nothing happens for a target of another distributor or one already gone.
    void removeTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& client);
    // An osc.tcp target: added (false when one of that id is there), then
    // connecting; removed through its receiverShouldQuit() or the stop. Any thread.
    bool addTUIOTCPTarget(const OVTUIOTCPTargetReceiverRef& target);

    // The TCP targets' owner.
    void deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) override;
    void disconnectStreamClient(const OVStreamClientReceiverRef& receiver, bool connectionDied) override;

    // Sends one packet through the server when both are present (a target's
    // consumeTrackingData(); frames do not go this way). Answers the error
    // code of a datagram the system refused, else 0.
    int sendTUIOPacket(const LWOSCPacketRef& packet, const OVEndpoint& sockAddr);

    // The current server, or null while stopped.
    OVTUIOOSCServerRef server() const;

    // True: bundles carry OSC's "immediately" time tag instead of the time
    // they were written (for receivers that hold bundles until their time
    // tag and whose clock differs). Any thread.
    void setImmediateTimeTags(bool immediate) { _writer.setImmediateTimeTags(immediate); }
    bool immediateTimeTags() const { return _writer.immediateTimeTags(); }

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                             std::uint32_t frameNumber) override;
    // Keep-alives go out with fseq -1, the mark of a redundant bundle.
    void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& restingTouches,
                                                  std::uint32_t lastFrameNumber) override;
    std::string distributionThreadName() const override { return "osc-out"; }

private:
    // Every profile in use written once, each to its own targets; a
    // keep-alive carries `frameNumber` of the last frame.
    void sendFrame(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, bool keepAlive);

    mutable std::mutex _serverGuard;  // leaf lock: guards `_server`
    OVTUIOOSCServerRef _server;
    OVTUIOOSCSharedWriter _writer;  // every frame's bytes, made once for all targets
    LWOSCData _framed;              // under the writer's mutex: a frame as the TCP targets get it
};
