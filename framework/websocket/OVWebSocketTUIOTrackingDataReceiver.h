#pragma once
// One browser (or other WebSocket) client of the WebSocket output. Frames do
// not pass through it: the distributor broadcasts each frame once to every
// client of its server. It stands for the client in the receiver table, and
// asking it to quit closes the client's connection.

#include "framework/distribution/OVTrackingDataReceiver.h"

#include <cstdint>
#include <memory>
#include <string>

class OVWebSocketTUIOTrackingDataReceiver;
using OVWebSocketTUIOTrackingDataReceiverRef = std::shared_ptr<OVWebSocketTUIOTrackingDataReceiver>;

class OVWebSocketTUIOTrackingDataReceiver : public OVTrackingDataReceiver {
public:
    // `clientID` is the server's id for the connection, `peer` "host:port".
    static OVWebSocketTUIOTrackingDataReceiverRef create(std::uint64_t clientID, const std::string& peer);
    static std::string receiverIDForPeer(const std::string& peer, std::uint64_t clientID);

    std::uint64_t clientID() const { return _clientID; }
    // "host:port" of the client.
    const std::string& peer() const { return _peer; }
    // Closes the connection through the owning distributor (main thread).
    void receiverShouldQuit() override;
    // Nothing to do: the distributor has sent the frame already.
    void consumeTrackingData(const std::any&) override {}
    // Marks the receiver as gone once its connection has ended.
    void markDisconnected() { setConnected(false); }

private:
    std::uint64_t _clientID = 0;
    std::string _peer;
};
