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
// Slow clients: OVSlowClientPolicy decides, per frame, between the frame
// built once for every client, a frame built for this client from what it
// held back, waiting, and the drop of a stalled client; OVStreamBacklog says
// whether the client is below the low-water mark. A held-back frame is
// retried from the main thread every kOVSlowClientRetrySeconds, so the final
// state arrives also when frames stop. Every write is one whole text, so no
// client sees a torn document.
//
// Lock order: `_socketGuard`, then the socket's lock (the receiver table's
// lock is never held around a call into a receiver).

#include "framework/distribution/OVSlowClientPolicy.h"
#include "framework/distribution/OVTrackingDataReceiver.h"
#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPTCPSocket.h"
#include "framework/net/OVStreamBacklog.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {
class OneShotTimer;
}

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
    std::shared_ptr<OVIPStreamSocket> socket() const;
    void consumeFrame(const OVFlashXMLTUIOFrame& frame);
    // Under _socketGuard: carries out the policy's decision; true for a drop.
    bool actLocked(OVSlowClientPolicy::Decision decision, const OVFlashXMLTUIOFrame* shared);
    void writeLocked(const char* bytes, std::size_t length);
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
    OVSlowClientPolicy _policy;
    OVStreamBacklog _backlog{kOVSlowClientLowWaterBytes};
    std::string _heldHost;       // the server address of the newest held-back frame
    std::uint16_t _heldPort = 0;
    std::string _heldSourceName;  // the source name of the newest held-back frame
    std::unique_ptr<OVFlashXMLTUIOFrameWriter> _ownWriter;   // made for the first frame built for it
    std::string _ownWriterSourceName;                        // the source name _ownWriter writes
    bool _retryScheduled = false;
    // Main thread only (the destructor hands it there).
    std::shared_ptr<platform::OneShotTimer> _retryTimer;
};
