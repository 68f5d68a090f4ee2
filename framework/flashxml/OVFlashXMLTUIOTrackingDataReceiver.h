#pragma once
// One connected Flash client: each frame's text is written to its socket as a
// zero-terminated string, under the stream clients' slow-client policy (see
// OVStreamClientReceiver); a client that was held back gets a text built for
// it with the newest state. Every write is one whole text, so no client sees
// a torn document.
//
// Threading: as OVStreamClientReceiver.

#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/stream/OVStreamClientReceiver.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class OVFlashXMLTUIOTrackingDataReceiver;
using OVFlashXMLTUIOTrackingDataReceiverRef = std::shared_ptr<OVFlashXMLTUIOTrackingDataReceiver>;

class OVFlashXMLTUIOTrackingDataReceiver : public OVStreamClientReceiver {
public:
    // No receiver for a socket that is not connected, or when the system
    // refuses the client's socket thread (the socket is closed then).
    static OVFlashXMLTUIOTrackingDataReceiverRef create(const std::shared_ptr<OVIPStreamSocket>& socket);

    // "<peer address>:<peer port>:TUIO:FLASH:XML-SOCKET"
    static std::string receiverIDForPeer(const std::string& peerNameString);

    // An OVStreamClientFrame (the text with its terminating zero byte) is
    // written or held back; a string is written followed by one zero byte;
    // anything else is ignored.
    void consumeTrackingData(const std::any& data) override;

    OVFlashXMLTUIOTrackingDataReceiver() = default;

protected:
    std::span<const std::uint8_t> writeBuiltFrame(const OVSlowClientPolicy::BuiltFrame& frame,
                                                  std::uint32_t source) override;

private:
    // Under the socket guard: by source string, made for the first frame of
    // that source built for it.
    std::vector<std::pair<std::string, std::unique_ptr<OVFlashXMLTUIOFrameWriter>>> _ownWriters;
};
