#pragma once
// The TUIO/OSC output: every frame becomes one TUIO bundle per profile in
// use (2Dcur, 2Dcur+2Dblb, tuio2: each target names its own), whose bytes are
// made once and sent through one OSC/TUIO server (one UDP socket) to the
// endpoint of every target of that profile.
//
// Sources: each TUIO source's frames go out with its own source string (and,
// in tuio2, its own frm source), from writers kept per source and profile.
//
// Big frames: a frame larger than a target's bundle limit goes to it as
// several bundles, each with the source, the whole alive list, some of the
// sets (as evenly as they divide) and the same fseq, which TUIO 1.1 clients
// accept as parts of one frame. The limit is setMaxBundleSize() when set,
// else 4,096 bytes for a target on this machine (the reference client's
// receive buffer) and 1,472 for other hosts (the largest UDP payload that
// does not fragment on Ethernet).
//
// Targets: one per resolved address and port (a second name for the same
// endpoint is refused). A broadcast target allows broadcasts on the socket
// (SO_BROADCAST); multicast targets go out with setMulticastTTL()'s TTL.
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
//   sends it under the target table's lock to every target at once (one
//   sendmmsg() per batch of targets, under the UDP socket object's lock):
//   writer, table, then the socket. A target whose datagram the system
//   refuses is told apart by its own error code. `_serverGuard` only protects the `_server` pointer and is never
//   held while another lock is taken.

#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/osc/OVTUIOOSCSharedWriter.h"
#include "framework/osc/OVTUIOOSCTrackingDataReceiver.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class OVTUIOOSCTrackingDataDistributor;
using OVTUIOOSCTrackingDataDistributorRef = std::shared_ptr<OVTUIOOSCTrackingDataDistributor>;

class OVTUIOOSCTrackingDataDistributor : public OVTUIOTrackingDataDistributor {
public:
    static OVTUIOOSCTrackingDataDistributorRef create() { return std::make_shared<OVTUIOOSCTrackingDataDistributor>(); }
    OVTUIOOSCTrackingDataDistributor() = default;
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
    // that does not resolve, a target with the same id (host text and port)
    // or the same resolved address and port. `error` is never filled.
    bool addTUIOClientAtHost(const std::optional<std::string>& host, std::uint16_t port, OVError* error = nullptr);
    // Adds a target made already (nothing blocks); false for null, a target
    // this output cannot send (canSendTo()), or when a target with the same
    // id or the same endpoint (address, port and transport) is there. Any thread.
    bool addTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& receiver);
    // Whether this output has a writer for the target's profile and a sender
    // for its transport: UDP, in every profile (TCP targets have an output of
    // their own).
    static bool canSendTo(const OVTUIOTargetAddress& target);

    // The bundle limit of every target in bytes; 0 (the default): by
    // destination, 4,096 on this machine and 1,472 elsewhere. Any thread.
    static constexpr std::size_t kLocalMaxBundleSize = 4096;
    static constexpr std::size_t kRemoteMaxBundleSize = 1472;
    void setMaxBundleSize(std::size_t bytes) { _maxBundleSize.store(bytes, std::memory_order_relaxed); }
    std::size_t maxBundleSize() const { return _maxBundleSize.load(std::memory_order_relaxed); }
    // The limit a target's bundles keep to.
    std::size_t bundleLimitFor(const OVTUIOOSCTrackingDataReceiver& target) const;
    // The TTL of multicast datagrams (0-255, 1 by default); takes effect at
    // once on a running server. Any thread.
    void setMulticastTTL(int ttl);
    int multicastTTL() const { return _multicastTTL.load(std::memory_order_relaxed); }
    // Nothing happens for a target of another distributor or one already gone.
    void removeTUIOClient(const OVTUIOOSCTrackingDataReceiverRef& client);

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
    void setSourceName(const std::string& name) override;

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                             std::uint32_t frameNumber, const OVTUIOFrameSource& source) override;
    // Keep-alives go out with fseq -1, the mark of a redundant bundle.
    void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& restingTouches,
                                                  std::uint32_t lastFrameNumber, const OVTUIOFrameSource& source) override;
    std::string distributionThreadName() const override { return "osc-out"; }

private:
    // Sets the socket options `target` needs on the server's socket (SO_BROADCAST).
    static void prepareSocketFor(const OVTUIOOSCServer& server, const OVTUIOOSCTrackingDataReceiver& target);
    // Every profile in use written once (by the writer of the frame's
    // source), each to its own targets; a keep-alive carries `frameNumber` of
    // the last frame.
    void sendFrame(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, bool keepAlive,
                   std::uint32_t source);
    // Under the writer's mutex: one profile's frame to its targets, whole to
    // each it fits, in parts to the others.
    void sendInProfile(OVTUIOOSCServer& server, OVTUIOFrameWriter& writer, OVTUIOProfile profile,
                       const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber,
                       std::uint64_t timeTag, std::size_t configured);
    // Under the writer's mutex: the parts of a frame of `wholeSize` bytes
    // that is over `limit`, to every target of the profile whose limit that is.
    void sendInParts(OVTUIOOSCServer& server, OVTUIOFrameWriter& writer, OVTUIOProfile profile,
                     const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber,
                     std::uint64_t timeTag, std::size_t wholeSize, std::size_t limit, std::size_t configured);
    // A target's limit under the setting `configured` (0: by destination).
    static std::size_t limitFor(const OVTUIOOSCTrackingDataReceiver& target, std::size_t configured);

    std::atomic<std::size_t> _maxBundleSize{0};
    std::atomic<int> _multicastTTL{1};
    mutable std::mutex _serverGuard;  // leaf lock: guards `_server`
    OVTUIOOSCServerRef _server;
    OVTUIOOSCSharedWriter _writer;  // every frame's bytes, made once for all targets
    // Scratch of one frame's sends, guarded by the writer's mutex (used only
    // inside its withWriter()), kept for its storage. It holds the targets
    // themselves: the walk's snapshot may be the last holder of a target
    // removed meanwhile.
    struct SendScratch {
        void add(const OVTrackingDataReceiverRef& target);
        void sendToEach(OVTUIOOSCServer& server, const LWOSCData& bytes);
        std::vector<OVTrackingDataReceiverRef> targets;
        std::vector<const OVEndpoint*> endpoints;
        std::vector<int> errors;
    };
    SendScratch _send;
};
