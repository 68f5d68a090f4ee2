#pragma once
// One client of a stream output (the Flash XML server, the TUIO/TCP server):
// each frame is written to its socket whole, under the one slow-client policy
// (OVSlowClientPolicy); whatever the client sends is read and thrown away;
// when the client goes away the receiver has its owner take it out.
//
// A subclass names the client (id, information) and builds the frame of a
// client that was held back in its own encoding (writeBuiltFrame()).
//
// Threading: consumeTrackingData() runs on the distribution thread; the socket
// events (data, disconnection, finishing partial writes) on the main thread;
// receiverShouldQuit() on either, or on whichever thread stops the output.
// `_socketGuard` guards the socket, the thread pointers, the policy and the
// backlog, and is held around each write and the close, so a close never
// interleaves with a write. It is recursive: a write that finds the
// connection broken removes the receiver on that same thread.
//
// Sources: every TUIO source of the output's frames (OVTUIOFrameSource) has
// a policy of its own here, so a client held back catches up with each
// source's newest state, in a frame of that source.
//
// Slow clients: the policy decides per frame between the frame built once for
// every client, a frame built for this one from what it held back, waiting,
// and the drop of a stalled client; OVStreamBacklog says whether the client is
// below the low-water mark. A held-back frame is retried from the main thread
// every kOVSlowClientRetrySeconds (through the owner, whose table lock comes
// first), so the final state arrives also when frames stop.
//
// Lock order: the receiver table's lock, `_socketGuard`, the socket's lock.

#include "framework/distribution/OVSlowClientPolicy.h"
#include "framework/distribution/OVTrackingDataReceiver.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPTCPSocket.h"
#include "framework/net/OVStreamBacklog.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace platform {
class OneShotTimer;
}

class OVStreamClientReceiver;
using OVStreamClientReceiverRef = std::shared_ptr<OVStreamClientReceiver>;

// One frame as a stream output hands it to every client (distribution
// thread): its bytes as they go on the stream, built once for all, and the
// state a held-back client builds its own from. Valid only during
// consumeTrackingData().
struct OVStreamClientFrame {
    std::span<const std::uint8_t> bytes;
    const OVBlobArray* living = nullptr;
    const OVBlobArray* moved = nullptr;
    std::uint32_t frameNumber = 0;   // a keep-alive's: the last frame's
    double timeStamp = 0;
    bool redundant = false;          // a keep-alive
    std::uint32_t source = 0;        // the frame's TUIO source number
};

// What a stream output does for its clients. Both may run on any thread.
struct OVStreamClientOwner {
    virtual ~OVStreamClientOwner() = default;
    // Under the receiver table's lock: receiver->retryHeldBack(), if it is
    // still a client.
    virtual void deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) = 0;
    // Removes the client, closing its connection first; the delegate hears
    // receiver-did-die (`connectionDied`) or receiver-did-disconnect.
    virtual void disconnectStreamClient(const OVStreamClientReceiverRef& receiver, bool connectionDied) = 0;
};

class OVStreamClientReceiver : public OVTrackingDataReceiver,
                               public OVSocketDataIsAvailableDelegate,
                               public OVSocketGotDisconnectedDelegate {
public:
    ~OVStreamClientReceiver() override;

    // An OVStreamClientFrame is written (or held back); anything else is ignored.
    void consumeTrackingData(const std::any& data) override;
    // Ends the connection and, unless the client went away by itself, has the
    // owner remove this receiver.
    void receiverShouldQuit() override;
    // Cancels the socket thread, clears the socket's delegate and closes the
    // socket. Idempotent.
    void closeConnection();

    bool connectionDidDie() const { return _connectionDidDie; }
    // Frames this client could not take when they came (any thread).
    std::uint64_t framesHeldBack() const { return _framesHeldBack; }
    // Main thread, under the receiver table's lock (the owner's
    // deliverHeldBackFrameOf()): the held-back frame, if the client can take
    // it now; otherwise another retry, or the drop of a stalled client.
    void retryHeldBack();

    // Socket delegate (main thread).
    void socketDataIsAvailableWithLength(OVSocket* socket, unsigned dataLength) override;
    void socketGotDisconnected(OVIPStreamSocket* socket) override;

protected:
    OVStreamClientReceiver() = default;
    // Takes a connected socket: becomes its delegate, switches TCP no-delay
    // and the low-water mark on and starts the socket thread (`threadName`).
    // The client's first frame of each source sets every living touch (it
    // joined after their positions went out).
    // False when the system refused the thread: the socket is closed then,
    // with one log line per run of refusals naming `clientKind`.
    bool adoptSocket(const std::shared_ptr<OVIPStreamSocket>& socket, const char* threadName,
                     const std::string& clientKind);
    // The socket thread of a socket not adopted yet (a connection being made),
    // or null when the system refused it (logged as above; the socket is
    // left alone).
    static std::unique_ptr<platform::Thread> startSocketThread(const std::shared_ptr<OVIPStreamSocket>& socket,
                                                               const char* threadName, const std::string& clientKind);
    // Takes a connected socket whose thread runs already: becomes its
    // delegate, switches TCP no-delay and the low-water mark on, and starts
    // the policy afresh (nothing held back). With `everyTouchFirst`, the
    // first frame of each source is built for this connection with every
    // living touch set (a peer that connects again knows no resting touch).
    void adoptConnectedSocket(const std::shared_ptr<OVIPStreamSocket>& socket, std::unique_ptr<platform::Thread> thread,
                              bool everyTouchFirst = false);
    // The connection broke (`died`) or the client stalled: by default the
    // owner removes this receiver. Main thread or the thread that noticed.
    virtual void connectionEnded(bool died);
    // Under the socket guard: the bytes of one frame of TUIO source `source`
    // built for this client (valid until the next call).
    virtual std::span<const std::uint8_t> writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& frame,
                                                          std::uint32_t source) = 0;
    // Under the socket guard: bytes that are not a frame (written whole).
    void writeLocked(const void* bytes, std::size_t length);
    std::recursive_mutex& socketGuard() const { return _socketGuard; }
    bool hasSocketLocked() const { return _socket != nullptr; }

private:
    std::shared_ptr<OVIPStreamSocket> socket() const;
    std::shared_ptr<OVStreamClientOwner> owner();
    // What this client holds for one TUIO source.
    struct SourcePolicy {
        std::uint32_t source = 0;
        OVSlowClientPolicy policy;
        bool everyTouchNext = false;
    };
    // Under _socketGuard: the source's entry, made at its first frame.
    SourcePolicy& sourcePolicyLocked(std::uint32_t source);
    // Under _socketGuard: carries out the policy's decision; true for a drop.
    bool actLocked(OVSlowClientPolicy::Decision decision, const OVStreamClientFrame* shared, SourcePolicy& entry);
    void scheduleRetryLocked();
    void dropAsStalled();

    mutable std::recursive_mutex _socketGuard;  // see the header comment
    std::shared_ptr<OVIPStreamSocket> _socket;
    std::unique_ptr<platform::Thread> _socketThread;
    // Cancelled threads wait here to be joined by the destructor, which never
    // runs on a thread that a socket callback is blocking.
    std::unique_ptr<platform::Thread> _retiredThread;
    std::atomic<bool> _connectionDidDie{false};
    std::atomic<std::uint64_t> _framesHeldBack{0};
    // Under `_socketGuard`.
    std::vector<SourcePolicy> _sources;   // a handful: looked through
    OVStreamBacklog _backlog{kOVSlowClientLowWaterBytes};
    bool _retryScheduled = false;
    bool _everyTouchFirst = false;   // a new source's first frame sets every living touch
    // Main thread only (the destructor hands it there).
    std::shared_ptr<platform::OneShotTimer> _retryTimer;
};
