#pragma once
// One client of the TUIO/TCP server: every frame's bundle goes to it with a
// 4-byte big-endian length before it (OSC 1.0 stream framing, as liblo and
// the reference TUIO library read it), under the stream clients' slow-client
// policy (OVStreamClientReceiver); a client that was held back gets a bundle
// built for it with the newest state, in the server's profile.
//
// Threading: as OVStreamClientReceiver.

#include "framework/osc/OVTUIOFrameWriter.h"
#include "framework/stream/OVStreamClientReceiver.h"

#include <memory>
#include <string>

class OVTUIOTCPTrackingDataReceiver;
using OVTUIOTCPTrackingDataReceiverRef = std::shared_ptr<OVTUIOTCPTrackingDataReceiver>;

class OVTUIOTCPTrackingDataReceiver : public OVStreamClientReceiver {
public:
    // No receiver for a socket that is not connected, or when the system
    // refuses the client's socket thread (the socket is closed then).
    static OVTUIOTCPTrackingDataReceiverRef create(const std::shared_ptr<OVIPStreamSocket>& socket,
                                                   OVTUIOProfile profile);
    // "<peer address>:<peer port>:TUIO:OSC:TCP-CLIENT"
    static std::string receiverIDForPeer(const std::string& peerNameString);

    // `framed` holds the 4-byte length, then `bundle`'s bytes.
    static void frame(const LWOSCData& bundle, LWOSCData& framed);
    // A frame built for a client that was held back (a server's client or a
    // target), written in `profile` for `source` under the source name of
    // `owner` (an output), into `framed`; `writers` keeps one writer per source.
    static std::span<const std::uint8_t> writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& built,
                                                         std::uint32_t source, OVTUIOProfile profile,
                                                         const std::shared_ptr<OVTrackingDataDistributor>& owner,
                                                         OVTUIOSourceWriters& writers, LWOSCData& framed);

    OVTUIOTCPTrackingDataReceiver() = default;

protected:
    std::span<const std::uint8_t> writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& frame,
                                                  std::uint32_t source) override;

private:
    OVTUIOProfile _profile = OVTUIOProfile::cursor2D;
    // Under the socket guard: one per source, made for its first frame built for it.
    OVTUIOSourceWriters _ownWriters;
    LWOSCData _framed;
};
