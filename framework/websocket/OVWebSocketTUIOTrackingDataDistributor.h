#pragma once
// The WebSocket output: every frame becomes the same TUIO bundle the UDP
// output sends, and its bytes go to every WebSocket client as one binary
// message. The server also answers "GET /" with the live touch page.
//
// A client chooses its profile by the path it connects to: "/" (and
// "/2Dcur") 2Dcur, as the live page reads it; "/2Dcur+2Dblb"; "/tuio2". Any
// other path gets 2Dcur. Each profile in use is written once per frame.
//
// It encodes its own bundles: its motion filter, frame numbers and keep-alive
// are its own (the TUIO distributor base), and it sees frames only while a
// client is connected. So its bytes equal the UDP datagram of the same frame
// except for (1) the time tag, always OSC's "immediate" here, (2) the frame
// number, which counts only the frames sent while clients were connected,
// and (3) the first frame after a client joins, which sets every living
// touch rather than the moved ones.
//
// Threads and locks:
// - start, stop and changeServerPortTo() run under the distributor's own
//   lock; the server's own calls then run on the main thread (from another
//   thread the caller waits for it, so never call them from a thread the main
//   thread is waiting for).
// - Clients connect and disconnect on the main thread, where their receivers
//   are added to and removed from the table.
// - The distribution thread writes each frame's bundle (the writer's mutex
//   held) and posts a copy of the bytes, with the frame's living and moved
//   touches, to the main thread. There every client that can take a frame
//   gets the shared bytes; one over its backlog limit is held back: it keeps
//   the newest living touches and every touch that moved since its last
//   frame, and once it can take one again (the next frame, or the server's
//   ready call) it gets one bundle written for it, with the newest frame
//   number. The held-back table and its writer are main-thread only.
//   stop() gets the last frame (empty alive list) to every client before
//   it closes them: from another thread the frame is posted ahead of the
//   stop, on the main thread it is sent at once.
// - Sources: each TUIO source's frames carry its own source string; a client
//   holds back per source (so it catches up with every source's newest
//   state), and after a client joins, each source's next frame sets every
//   living touch of that source.

#include "framework/distribution/OVSlowClientPolicy.h"
#include "framework/osc/OVTUIOOSCSharedWriter.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "framework/websocket/OVWebSocketTUIOTrackingDataReceiver.h"
#include "platform/WebSocketServer.h"

#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <optional>
#include <vector>

inline constexpr std::uint16_t kOVWebSocketTUIODefaultPort = 3343;
// A server that cannot listen (the port taken, no permission).
inline constexpr int OVErrorCouldNotCreateTUIOWebSocketServer = 1054;

// The start configuration: the port to listen on, every address; 0 lets the
// system pick one (port() tells which).
struct OVWebSocketTUIOStartConfiguration {
    std::uint16_t port = kOVWebSocketTUIODefaultPort;
};

class OVWebSocketTUIOTrackingDataDistributor;
using OVWebSocketTUIOTrackingDataDistributorRef = std::shared_ptr<OVWebSocketTUIOTrackingDataDistributor>;

class OVWebSocketTUIOTrackingDataDistributor : public OVTUIOTrackingDataDistributor {
public:
    static OVWebSocketTUIOTrackingDataDistributorRef create(platform::WebSocketServer::Options options = {}) {
        return std::make_shared<OVWebSocketTUIOTrackingDataDistributor>(std::move(options));
    }
    explicit OVWebSocketTUIOTrackingDataDistributor(platform::WebSocketServer::Options options = {});
    ~OVWebSocketTUIOTrackingDataDistributor() override;

    // Listens (unless listening) on the configuration's port, then starts the
    // distribution thread. `object` is an OVWebSocketTUIOStartConfiguration,
    // or empty for the default port. False with an error record
    // (OVErrorCouldNotCreateTUIOWebSocketServer) when the port cannot be had;
    // nothing is started then.
    bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) override;
    // Closes every client (the delegate hears receiver-did-disconnect for
    // each), stops listening, then stops the distribution thread.
    void stopDistributor() override;
    bool canAskReceiversToQuit() const override { return true; }

    // Moves the listening port; clients stay connected. False with the error
    // record when the new port cannot be had: the old one keeps serving.
    // While stopped, the port is kept for the next start.
    bool changeServerPortTo(std::uint16_t port, OVError* error = nullptr);
    // The port listened on, or 0 while stopped.
    std::uint16_t port() const { return _server.port(); }
    // Closes one client's connection; its receiver is removed once closed.
    void disconnectClient(std::uint64_t clientID) { _server.disconnectClient(clientID); }
    const platform::WebSocketServer& server() const { return _server; }
    // As the UDP output's: OSC's "immediately" time tag instead of the time
    // of writing. Any thread.
    void setImmediateTimeTags(bool immediate) { _writer.setImmediateTimeTags(immediate); }
    bool immediateTimeTags() const { return _writer.immediateTimeTags(); }
    // Before the run starts: the catch-up writer belongs to the main thread.
    void setSourceName(const std::string& name) override;

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                             std::uint32_t frameNumber, const OVTUIOFrameSource& source) override;
    std::string distributionThreadName() const override { return "ws-out"; }
    // Keep-alives go out with fseq -1, the mark of a redundant bundle.
    void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& restingTouches,
                                                  std::uint32_t lastFrameNumber, const OVTUIOFrameSource& source) override;

private:
    void clientConnected(std::uint64_t clientID, const std::string& peer);
    void clientDisconnected(std::uint64_t clientID, bool died);
    OVWebSocketTUIOTrackingDataReceiverRef receiverForClient(std::uint64_t clientID) const;

    // One frame on its way to the main thread.
    struct PostedFrame {
        // The shared encoding in each profile in use when it was written
        // (empty for the others).
        std::array<std::vector<std::uint8_t>, kOVTUIOProfileCount> bytes;
        OVBlobArray living;
        OVBlobArray moved;
        std::uint32_t frameNumber = 0;  // a keep-alive's: the last frame's
        bool keepAlive = false;
        std::uint32_t source = 0;
    };
    struct SourcePolicy {
        std::uint32_t source;
        OVSlowClientPolicy policy;
    };
    struct Client {
        OVTUIOProfile profile = OVTUIOProfile::cursor2D;
        double stalledSeconds = kOVSlowClientStalledSeconds;
        std::vector<SourcePolicy> sources;   // made at each source's first frame
        SourcePolicy& policyFor(std::uint32_t source);
    };
    void sendFrame(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber, bool keepAlive,
                   std::uint32_t source);
    // Transport calls: whether a client joined since `source`'s last frame.
    bool clientJoinedSinceLastFrameOf(std::uint32_t source);
    void noteProfilesInUse();
    void deliverOnMainThread(const PostedFrame& frame);
    void deliverHeldBack(std::uint64_t clientID);
    // Main thread: carries out one client's decision.
    void act(std::uint64_t clientID, Client& client, SourcePolicy& entry, OVSlowClientPolicy::Decision decision,
             const PostedFrame* shared);

    std::uint16_t _nextPort = kOVWebSocketTUIODefaultPort;  // under lock(): the port of a later start
    // One more on the main thread when a client joins; each source's next
    // frame (transport calls) sees it and sets every living touch.
    std::atomic<std::uint64_t> _clientsJoined{0};
    std::mutex _joinSeenGuard;   // leaf: guards _joinSeen
    std::vector<std::pair<std::uint32_t, std::uint64_t>> _joinSeen;   // by source: _clientsJoined at its last frame
    platform::WebSocketServer _server;  // its callbacks run on the main thread
    OVTUIOOSCSharedWriter _writer;      // every frame's bytes, made once for all clients
    std::map<std::uint64_t, Client> _clients;    // main thread: one per connected client
    std::atomic<unsigned> _profilesInUse{0};     // bit per profile: set on the main thread, read by frames
    // Main thread: the bundles built for one client, one writer per source and profile.
    OVTUIOSourceWriters _catchUpWriters;
    std::optional<std::string> _catchUpSourceName;   // main thread; unset: the application's
};
