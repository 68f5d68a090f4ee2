#pragma once
// The TUIO/TCP server output: a listening TCP socket whose every client gets
// each frame's bundle, in one profile (2Dcur unless the start configuration
// names another), preceded by its 4-byte big-endian length. The bundle is
// written once per frame and framed once for all clients; slow clients are
// served under the stream clients' one slow-client policy
// (OVStreamClientReceiver).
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

#include "framework/flashxml/OVFlashXMLTUIOServer.h"
#include "framework/osc/OVTUIOOSCSharedWriter.h"
#include "framework/stream/OVStreamClientReceiver.h"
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
    OVTUIOProfile profile = OVTUIOProfile::cursor2D;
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

    // The port listened on, or 0 while stopped. Any thread.
    std::uint16_t port() const;
    OVTUIOProfile profile() const { return _profile; }
    void setImmediateTimeTags(bool immediate) { _writer.setImmediateTimeTags(immediate); }

    // The listening server's delegate (main thread).
    void flashXmlTuioServerDidAcceptConnectionWithSocket(const std::shared_ptr<OVIPStreamSocket>& socket) override;
    // Stream client owner.
    void deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) override;
    void disconnectStreamClient(const OVStreamClientReceiverRef& receiver, bool connectionDied) override;

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& living, const OVBlobArray& moved,
                                             std::uint32_t frameNumber) override;
    void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& living, const OVBlobArray& resting,
                                                  std::uint32_t lastFrameNumber) override;
    std::string distributionThreadName() const override { return "tcp-out"; }

private:
    void sendFrame(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, bool keepAlive);
    OVFlashXMLTUIOServerRef server() const;
    void dropServer();

    mutable std::mutex _serverGuard;  // leaf: guards `_server`
    OVFlashXMLTUIOServerRef _server;
    OVTUIOProfile _profile = OVTUIOProfile::cursor2D;  // under lock(); read by frames of a run it started
    OVTUIOOSCSharedWriter _writer;
    LWOSCData _framed;   // under the writer's mutex: the frame as it goes on the stream
};
