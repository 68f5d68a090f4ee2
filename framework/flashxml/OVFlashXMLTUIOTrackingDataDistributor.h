#pragma once
// The Flash XML output: a TCP server whose every client gets each frame as one
// zero-terminated XML text.
//
// Threading and locks:
// - start, stop and changeServerPortTo() come from the main thread in this
//   program and run under the distributor's own lock (the center holds it
//   around stop; other callers have it taken here).
// - Accepted connections and client disconnections arrive on the main thread;
//   a write on the distribution thread that finds a client gone removes it on
//   that thread.
// - Lock order: the distributor's own lock, `_writerGuard` (the frame
//   writer), a receiver's socket guard, then the socket object's lock. The
//   receiver table's lock is a leaf: a frame is written to every client over
//   a copy of the table with no table lock held, so a slow fan-out never
//   holds up the polling thread or a client connecting. The base's
//   add-if-absent and remove-if-present make a client's arrival and removal
//   one step each. `_addressGuard` guards `_localAddr`/`_port` and is a leaf
//   lock.
// - Each TUIO source's frames carry its own source string ("name:N").
// - A client that reads more slowly than frames come gets fewer frames, each
//   built for it with the newest state (see OVFlashXMLTUIOTrackingDataReceiver).

#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/flashxml/OVFlashXMLTUIOServer.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataReceiver.h"
#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint16_t kOVFlashXMLTUIODefaultPort = 3000;

// The start configuration, carried in the std::any of
// startDistributorWithObject(); any other object (or none) means the defaults.
struct OVFlashXMLTUIOStartConfiguration {
    // The local address to listen on; none: any address.
    std::optional<std::string> localAddress;
    // The TCP port, 1 to 65535; 0 lets the system pick a free one.
    std::uint16_t port = kOVFlashXMLTUIODefaultPort;
};

class OVFlashXMLTUIOTrackingDataDistributor;
using OVFlashXMLTUIOTrackingDataDistributorRef = std::shared_ptr<OVFlashXMLTUIOTrackingDataDistributor>;

class OVFlashXMLTUIOTrackingDataDistributor : public OVTUIOTrackingDataDistributor,
                                              public OVFlashXMLTUIOServerAcceptDelegate,
                                              public OVStreamClientOwner {
public:
    static OVFlashXMLTUIOTrackingDataDistributorRef create() {
        return std::make_shared<OVFlashXMLTUIOTrackingDataDistributor>();
    }
    OVFlashXMLTUIOTrackingDataDistributor() = default;
    ~OVFlashXMLTUIOTrackingDataDistributor() override;

    // The configuration `object` holds, or the defaults for anything else.
    static OVFlashXMLTUIOStartConfiguration listenConfigurationFromObject(const std::any& object);

    // Starts the server (if there is none) and the distribution thread. False
    // with the server's error record (code 1053) when it cannot listen; no
    // distribution thread is started then.
    bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) override;
    // Invalidates the server, disconnects every client (the delegate hears
    // receiver-did-disconnect for each), then stops the distribution thread.
    void stopDistributor() override;
    bool canAskReceiversToQuit() const override { return true; }
    void setSourceName(const std::string& name) override;

    // Moves the server to `port` on `localAddress` (any when absent); clients
    // stay connected. False with the error record when the new server cannot
    // listen; the old server then keeps serving, or, when the same port was
    // asked for, a server on the old port and any address is made again.
    bool changeServerPortTo(std::uint16_t port, const std::optional<std::string>& localAddress,
                            OVError* error = nullptr);

    // Removes `receiver` from the table, closes its connection and tells the
    // delegate receiver-did-die (`connectionDied`) or receiver-did-disconnect.
    // Nothing happens for a receiver of another distributor or one already gone.
    void disconnectTUIOReceiver(const OVFlashXMLTUIOTrackingDataReceiverRef& receiver, bool connectionDied);

    // Main thread (a receiver's retry): `receiver`'s held-back frame, under the
    // receiver table's lock, if it is still one of this distributor's clients.
    void deliverHeldBackFrameOf(const OVStreamClientReceiverRef& receiver) override;
    void disconnectStreamClient(const OVStreamClientReceiverRef& receiver, bool connectionDied) override;

    // The server's delegate (main thread).
    void flashXmlTuioServerDidAcceptConnectionWithSocket(const std::shared_ptr<OVIPStreamSocket>& socket) override;

    // The address and port written into every frame.
    std::string localAddress() const;
    std::uint16_t port() const;
    // The current server, or null.
    OVFlashXMLTUIOServerRef server() const;

protected:
    void distributeTUIODataWithLivingTouches(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                             std::uint32_t frameNumber, const OVTUIOFrameSource& source) override;
    std::string distributionThreadName() const override { return "xml-out"; }

private:
    void adoptServer(const OVFlashXMLTUIOServerRef& server, bool takeAddress);
    void dropServer();

    OVFlashXMLTUIOServerRef _server;  // under the distributor's own lock

    // The frame text, kept from frame to frame, one writer per TUIO source
    // (each with its source string). Two runs may briefly send at once (a
    // stop does not wait), so the writers have a guard of their own.
    std::mutex _writerGuard;
    struct SourceWriter {
        std::uint32_t source;
        std::string name;   // the source string it writes
        std::unique_ptr<OVFlashXMLTUIOFrameWriter> writer;
    };
    std::vector<SourceWriter> _writers;   // under _writerGuard; made at a source's first frame

    mutable std::mutex _addressGuard;  // leaf lock: guards the two fields below
    std::string _localAddr;
    std::uint16_t _port = 0;
};
