/*
 * Builds the receiver-table entry for one WebSocket client and turns a request to quit into
 * closing that client's connection. The client id given at creation links the two: it goes into
 * the receiver ID and later tells the distributor which connection to drop.
 */
#include "framework/websocket/OVWebSocketTUIOTrackingDataReceiver.h"

#include "framework/OVLocalizedFormat.h"
#include "framework/websocket/OVWebSocketTUIOTrackingDataDistributor.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"

std::string OVWebSocketTUIOTrackingDataReceiver::receiverIDForPeer(const std::string& peer, std::uint64_t clientID) {
    // The peer's port already tells clients apart; the id keeps a reused port
    // from naming two connections alike.
    return peer + "#" + std::to_string(clientID) + ":TUIO:WEBSOCKET";
}

OVWebSocketTUIOTrackingDataReceiverRef OVWebSocketTUIOTrackingDataReceiver::create(std::uint64_t clientID,
                                                                                   const std::string& peer) {
    auto receiver = std::make_shared<OVWebSocketTUIOTrackingDataReceiver>();
    receiver->_clientID = clientID;
    receiver->_peer = peer;
    receiver->setConnected(true);
    // The ID must be set before the info dictionary is built, because the dictionary's name entry
    // reads it back through receiverID().
    receiver->setReceiverID(receiverIDForPeer(peer, clientID));
    std::string version = platform::infoValue("CFBundleShortVersionString");
    // Without a bundle version the entry shows the localized word for unknown, not an empty text.
    if (version.empty()) version = platform::localizedString("unknown", "unknown");
    receiver->setInfoDictionary(OVReceiverInfo{
        {kOrvaneTrackingReceiverInfoName, receiver->receiverID()},
        {kOrvaneTrackingReceiverInfoHumanReadableName,
         OVLocalizedFormat("OVTUIOWebSocketClientName", "WebSocket client %1", {peer})},
        {kOrvaneTrackingReceiverInfoVersion, version},
        {kOrvaneTrackingReceiverInfoIcon, platform::Image::named("tuio-image")},
    });
    return receiver;
}

void OVWebSocketTUIOTrackingDataReceiver::receiverShouldQuit() {
    // The cast gives null when there is no owner or it is another kind of distributor; the request
    // then does nothing.
    auto owner = std::dynamic_pointer_cast<OVWebSocketTUIOTrackingDataDistributor>(owningDistributor());
    if (owner) owner->disconnectClient(_clientID);
}
