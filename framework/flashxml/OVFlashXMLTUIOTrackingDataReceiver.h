#pragma once
// One connected Flash client: each frame's text is written to its socket as a
// zero-terminated string; whatever the client sends is read and thrown away;
// when the client goes away the receiver takes itself out of its distributor.
//
// Threading: consumeTrackingData() runs on the distribution thread; the socket
// events (data, disconnection, finishing partial writes) on the main thread;
// receiverShouldQuit() on either, or on whichever thread stops the output.
// `_socketGuard` guards the `_socket` and `_socketThread` pointers and is held
// around each write and the close, so a close never interleaves with a write
// made through this receiver. It is recursive: a write that finds the
// connection broken removes the receiver on that same thread.
//
// Slow clients: a client takes a frame only while the bytes it has not sent
// yet (the kernel's unsent bytes, capped by TCP_NOTSENT_LOWAT, plus the
// socket's own out-buffer) are below kOVFlashXMLClientLowWaterBytes, so a
// slow link holds a frame or two of old data at most. A frame it cannot take
// is held back: it keeps the newest alive list and every touch that moved
// since the last frame it got, and gets them as one frame built for it as soon
// as it can take one (at the next frame, or from a main-thread retry every
// kOVFlashXMLClientRetrySeconds, so the final state arrives also when frames
// stop). Every write is one whole text, so no client sees a torn document. A
// client held back for kOVFlashXMLClientStalledSeconds is taken as gone.
// The kernel is asked for its unsent count only when it matters: the last
// count it gave plus everything written since bounds what it can still hold
// (it only ever lowers its count), so while that bound is below the mark a
// frame is written without a system call.
//
// Lock order: `_socketGuard`, then the socket's lock (the receiver table's
// lock is never held around a call into a receiver).

#include "framework/distribution/OVTrackingDataReceiver.h"
#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPTCPSocket.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace platform {
class OneShotTimer;
}

inline constexpr int kOVFlashXMLClientLowWaterBytes = 16 * 1024;
inline constexpr double kOVFlashXMLClientRetrySeconds = 0.02;
inline constexpr double kOVFlashXMLClientStalledSeconds = 5.0;

class OVFlashXMLTUIOTrackingDataReceiver;
using OVFlashXMLTUIOTrackingDataReceiverRef = std::shared_ptr<OVFlashXMLTUIOTrackingDataReceiver>;

// One frame as the distributor hands it to every client (distribution
// thread): its text with the terminating zero byte, built once for all, and
// what a client that missed frames needs to build one of its own. The views
// and arrays are valid only during consumeTrackingData().
struct OVFlashXMLTUIOFrame {
    std::string_view bytesWithTerminator;
    const OVBlobArray* living = nullptr;
    const OVBlobArray* moved = nullptr;
    std::string_view host;
    std::uint16_t port = 0;
    std::uint32_t frameNumber = 0;
    double timeStamp = 0;
    std::string_view sourceName;   // as the frame's text carries it
};

class OVFlashXMLTUIOTrackingDataReceiver : public OVTrackingDataReceiver,
                                           public OVSocketDataIsAvailableDelegate,
                                           public OVSocketGotDisconnectedDelegate {
public:
    // No receiver for a socket that is not
    // connected. Becomes the socket's delegate, switches TCP no-delay on and
    // starts the socket thread.
    static OVFlashXMLTUIOTrackingDataReceiverRef create(const std::shared_ptr<OVIPStreamSocket>& socket);
    ~OVFlashXMLTUIOTrackingDataReceiver() override;

    // "<peer address>:<peer port>:TUIO:FLASH:XML-SOCKET"
    static std::string receiverIDForPeer(const std::string& peerNameString);

    // An OVFlashXMLTUIOFrame is written (or held back, see above); a string
    // is written followed by one zero byte; anything else is ignored.
    void consumeTrackingData(const std::any& data) override;
    // Ends the connection and, unless the client went away by itself, has the
    // owning distributor remove this receiver.
    void receiverShouldQuit() override;
    // The first half of receiverShouldQuit(): cancels the socket thread, clears
    // the socket's delegate and closes the socket. Idempotent.
    void closeConnection();

    bool connectionDidDie() const { return _connectionDidDie; }
    // Frames this client could not take when they came (any thread).
    std::uint64_t framesHeldBack() const { return _framesHeldBack; }
    // Main thread, while this client is in its distributor's table (the owning
    // distributor's deliverHeldBackFrameOf() calls it): the held-back frame, if the client
    // can take it now; otherwise another retry, or the drop of a stalled client.
    void retryHeldBack();

    // Socket delegate (main thread).
    void socketDataIsAvailableWithLength(OVSocket* socket, unsigned dataLength) override;
    void socketGotDisconnected(OVIPStreamSocket* socket) override;

    OVFlashXMLTUIOTrackingDataReceiver() = default;

private:
    // A frame this client has not had yet: the newest state, built for it.
    struct HeldBackFrame {
        OVBlobArray living;
        std::unordered_set<std::int32_t> moved;   // label numbers since the last frame it got
        std::string host;
        std::uint16_t port = 0;
        std::uint32_t frameNumber = 0;
        double timeStamp = 0;
        std::string sourceName;
        double since = 0;                          // when it first could not take a frame
    };

    std::shared_ptr<OVIPStreamSocket> socket() const;
    void consumeFrame(const OVFlashXMLTUIOFrame& frame);
    void holdBack(const OVFlashXMLTUIOFrame& frame);
    bool canTakeFrameLocked();
    void writeLocked(const char* bytes, std::size_t length);
    bool deliverHeldBackLocked();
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
    std::unique_ptr<HeldBackFrame> _heldBack;
    std::unique_ptr<OVFlashXMLTUIOFrameWriter> _ownWriter;   // made for the first frame built for it
    std::string _ownWriterSourceName;                        // the source name _ownWriter writes
    std::size_t _kernelUnsentBound = 0;   // at least what the kernel holds unsent (see the header comment)
    bool _retryScheduled = false;
    // Main thread only (the destructor hands it there).
    std::shared_ptr<platform::OneShotTimer> _retryTimer;
};
