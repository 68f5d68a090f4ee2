/*
 * Turns a connected stream socket into a receiver of Flash XML text. create() names the receiver
 * after its peer and hands the socket to the base class. From then on data comes in through
 * consumeTrackingData(), which writes strings itself and leaves other data to the base class, or
 * through writeBuiltFrame(), which makes a text for this one client from a frame's state. The
 * writers for such texts are kept by source name in _ownWriters and reused from frame to frame.
 */
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataReceiver.h"

#include "framework/tuio/OVTUIOConstants.h"
#include "framework/tuio/OVTUIOFrameSource.h"

#include "framework/OVLocalizedFormat.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/net/OVStringEncoding.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"

namespace {

OVReceiverInfo clientInfo(const std::string& receiverID, const std::string& peer) {
    std::string version = platform::infoValue("CFBundleShortVersionString");
    if (version.empty()) version = platform::localizedString("unknown", "unknown");
    return OVReceiverInfo{
        {kOrvaneTrackingReceiverInfoName, receiverID},
        {kOrvaneTrackingReceiverInfoHumanReadableName,
         OVLocalizedFormat("OVTUIOXMLFlashClientName", "Flash XML client %1", {peer})},
        {kOrvaneTrackingReceiverInfoVersion, version},
        {kOrvaneTrackingReceiverInfoIcon, platform::Image::named("flash-image")},
    };
}

} // namespace

std::string OVFlashXMLTUIOTrackingDataReceiver::receiverIDForPeer(const std::string& peerNameString) {
    return peerNameString + ":TUIO:FLASH:XML-SOCKET";
}

OVFlashXMLTUIOTrackingDataReceiverRef OVFlashXMLTUIOTrackingDataReceiver::create(
    const std::shared_ptr<OVIPStreamSocket>& socket) {
    if (!socket || !socket->isConnected()) return nullptr;
    auto receiver = std::make_shared<OVFlashXMLTUIOTrackingDataReceiver>();
    receiver->setConnected(true);
    std::string peer = socket->peerNameString().value_or(std::string());
    // Set before the info dictionary, which reads the ID back. A socket without a peer name gets
    // the bare suffix as its ID.
    receiver->setReceiverID(receiverIDForPeer(peer));
    receiver->setInfoDictionary(clientInfo(receiver->receiverID(), peer));
    if (!receiver->adoptSocket(socket, "xml-client", "Flash XML client")) return nullptr;
    return receiver;
}

void OVFlashXMLTUIOTrackingDataReceiver::consumeTrackingData(const std::any& data) {
    // The pointer form of any_cast answers null for another type instead of throwing.
    if (auto* text = std::any_cast<std::string>(&data)) {
        std::optional<std::vector<std::uint8_t>> bytes = OVStringEncode(*text, OVStringEncoding::UTF8);
        if (!bytes) return;
        bytes->push_back(0);   // the string and its zero byte
        std::scoped_lock guard(socketGuard());
        writeLocked(bytes->data(), bytes->size());
        return;
    }
    OVStreamClientReceiver::consumeTrackingData(data);
}

// Under the socket guard: the text of the newest state, naming the address
// the server listens on now.
std::span<const std::uint8_t> OVFlashXMLTUIOTrackingDataReceiver::writeBuiltFrame(
    const OVSlowClientPolicy::BuiltFrame& frame, std::uint32_t source) {
    std::string host;
    std::uint16_t port = 0;
    std::string sourceName = OVTUIOConstantsSourceName();
    // Without such a distributor the frame still gets written, with an empty host, port 0 and the
    // default source name.
    if (auto owner = std::dynamic_pointer_cast<OVFlashXMLTUIOTrackingDataDistributor>(owningDistributor())) {
        host = owner->localAddress();
        port = owner->port();
        sourceName = owner->sourceName();
    }
    sourceName = OVTUIOSourceNameForSource(sourceName, source);
    OVFlashXMLTUIOFrameWriter* writer = nullptr;
    for (auto& [name, made] : _ownWriters)
        if (name == sourceName) writer = made.get();
    if (!writer) {
        auto made = std::make_unique<OVFlashXMLTUIOFrameWriter>(sourceName);
        // Taken before the move below; the writer lives on the heap, so the pointer stays good
        // when the vector grows.
        writer = made.get();
        _ownWriters.emplace_back(std::move(sourceName), std::move(made));
    }
    writer->writeFrame(frame.living, frame.moved, host, port, frame.frameNumber, frame.timeStamp);
    const std::string_view text = writer->textWithTerminator();
    // A view, not a copy: it holds only until this writer builds its next text.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
