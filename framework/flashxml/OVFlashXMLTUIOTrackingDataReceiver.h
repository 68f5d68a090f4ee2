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

#include "framework/distribution/OVTrackingDataReceiver.h"
#include "framework/net/OVIPStreamSocketDelegate.h"
#include "framework/net/OVIPTCPSocket.h"
#include "platform/Thread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class OVFlashXMLTUIOTrackingDataReceiver;
using OVFlashXMLTUIOTrackingDataReceiverRef = std::shared_ptr<OVFlashXMLTUIOTrackingDataReceiver>;

// A frame's text with its terminating zero byte: the distributor builds it
// once per frame and hands it to every client instead of the bare string.
struct OVFlashXMLTUIOEncodedFrame {
    std::string bytesWithTerminator;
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

    // A string (or an OVFlashXMLTUIOEncodedFrame) is written, followed by one
    // zero byte; anything else is ignored.
    void consumeTrackingData(const std::any& data) override;
    // Ends the connection and, unless the client went away by itself, has the
    // owning distributor remove this receiver.
    void receiverShouldQuit() override;
    // The first half of receiverShouldQuit(): cancels the socket thread, clears
    // the socket's delegate and closes the socket. Idempotent.
    void closeConnection();

    bool connectionDidDie() const { return _connectionDidDie; }

    // Socket delegate (main thread).
    void socketDataIsAvailableWithLength(OVSocket* socket, unsigned dataLength) override;
    void socketGotDisconnected(OVIPStreamSocket* socket) override;

    OVFlashXMLTUIOTrackingDataReceiver() = default;

private:
    std::shared_ptr<OVIPStreamSocket> socket() const;

    mutable std::recursive_mutex _socketGuard;  // see the header comment
    std::shared_ptr<OVIPStreamSocket> _socket;
    std::unique_ptr<platform::Thread> _socketThread;
    // Cancelled threads wait here to be joined by the destructor, which never
    // runs on a thread that a socket callback is blocking.
    std::unique_ptr<platform::Thread> _retiredThread;
    std::atomic<bool> _connectionDidDie{false};
};
