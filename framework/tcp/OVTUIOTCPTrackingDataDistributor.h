#pragma once
// TUIO over TCP: a listening TCP socket whose every client gets each frame's
// bundle, in one profile (2Dcur unless the start configuration names
// another), preceded by its 4-byte big-endian length; and the osc.tcp targets
// (OVTUIOTCPTargetReceiver), connections this output makes to receivers, each
// in its own profile. Each profile in use is written once per frame and
// framed once for all; slow clients and targets are served under the stream
// clients' one slow-client policy (OVStreamClientReceiver). Without a port to
// listen on (`listen` false) the output serves its targets only.
//
// Threading and locks:
// - start and stop run under the distributor's own lock (the center holds it
//   around stop; other callers have it taken here).
// - Accepted connections and client disconnections arrive on the main
//   thread; a write on the distribution thread that finds a client gone
//   removes it on that thread.
// - Lock order: the distributor's own lock, the run's transport guard, the
//   frame writer's mutex, the receiver table's lock, a client's socket guard,
//   the socket object's lock. `_serverGuard` is a leaf lock.
// - Keep-alives carry fseq -1 (TUIO 1.1) or the last frame id (TUIO 2.0).
// - Each TUIO source's frames carry its own source string, from writers kept
//   per source and profile; clients and targets hold back per source.

#include "framework/flashxml/OVFlashXMLTUIOServer.h"
#include "framework/osc/OVTUIOOSCSharedWriter.h"
#include "framework/stream/OVStreamClientReceiver.h"
#include "framework/tcp/OVTUIOTCPTargetReceiver.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>

// A server that cannot listen (the port taken, no permission).
inline constexpr int OVErrorCouldNotCreateTUIOTCPServer = 1055;

// The start configuration, carried in the std::any of
// startDistributorWithObject(); any other object (or none) means the defaults.
struct OVTUIOTCPStartConfiguration {
    std::uint16_t port = 0;   // every address; 0 lets the system pick one (port() tells which)
    OVTUIOProfile profile = OVTUIOProfile::cursor2D;   // of the server's clients
    bool listen = true;       // false: no server, targets only
};

class OVTUIOTCPTrackingDataDistributor;
using OVTUIOTCPTrackingDataDistributorRef = std::shared_ptr<OVTUIOTCPTrackingDataDistributor>;

class OVTUIOTCPTrackingDataDistributor : public OVTUIOTrackingDataDistributor,
                                         public OVFlashXMLTUIOServerAcceptDelegate,
                                         public OVStreamClientOwner {
public:
    static OVTUIOTCPTrackingDataDistributorRef create() { return std::make_shared<OVTUIOTCPTrackingDataDistributor>(); }
    OVTUIOTCPTrackingDataDistributor() = default;
    ~OVTUIOTCPTrackingDataDistributor() override;

    // Listens (unless listening) and starts the distribution thread. False with
    // an error record (OVErrorCouldNotCreateTUIOTCPServer) when the port
    // cannot be had; nothing is started then.
    bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) override;
    // Sends the last frame, closes every client (the delegate hears
    // receiver-did-disconnect for each), stops listening, then stops the run.
    void stopDistributor() override;
    bool canAskReceiversToQuit() const override { return true; }

    // An osc.tcp target: added (false when one of that id is there), then
    // connecting; removed through its receiverShouldQuit() or the stop. Any thread.
    bool addTUIOTCPTarget(const OVTUIOTCPTargetReceiverRef& target);

    // The port listened on, or 0 while stopped or not listening. Any thread.
    std::uint16_t port() const;
    OVTUIOProfile profile() const { return _profile; }
    void setImmediateTimeTags(bool immediate) { _writer.setImmediateTimeTags(immediate); }
    // Before the run starts: every frame of every client and target carries it.
    void setSourceName(const std::string& name) override;

    // The listening server's delegate (main thread).
    void flashXmlTuioServerDidAcceptConnectionWithSocket(const std::shared_ptr<OVIPStreamSocket>& socket) override;
    // Stream client owner.
    void deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) override;
    void disconnectStreamClient(const OVStreamClientReceiverRef& receiver, bool connectionDied) override;

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& living, const OVBlobArray& moved,
                                             std::uint32_t frameNumber, const OVTUIOFrameSource& source) override;
    void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& living, const OVBlobArray& resting,
                                                  std::uint32_t lastFrameNumber, const OVTUIOFrameSource& source) override;
    std::string distributionThreadName() const override { return "tcp-out"; }

private:
    void sendFrame(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, bool keepAlive,
                   std::uint32_t source);
    OVFlashXMLTUIOServerRef server() const;
    void dropServer();
    OVTUIOProfile profileOf(const OVTrackingDataReceiver& receiver) const;

    mutable std::mutex _serverGuard;  // leaf: guards `_server`
    OVFlashXMLTUIOServerRef _server;
    OVTUIOProfile _profile = OVTUIOProfile::cursor2D;  // under lock(); read by frames of a run it started
    OVTUIOOSCSharedWriter _writer;
    LWOSCData _framed;   // under the writer's mutex: the frame as it goes on the stream
};
