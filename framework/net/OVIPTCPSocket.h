#pragma once
// The concrete TCP socket.

#include "framework/net/OVIPStreamSocket.h"

class OVIPTCPSocket : public OVIPStreamSocket {
public:
    // A new, unopened TCP socket.
    static std::shared_ptr<OVIPTCPSocket> socket();

    // TCP no-delay: each write leaves at once instead of being coalesced.
    bool setTCPNoDelay(bool noDelay);

protected:
    OVIPTCPSocket();
    std::shared_ptr<OVIPStreamSocket> newSocketOfSameClass() const override;
};

using OVIPTCPSocketRef = std::shared_ptr<OVIPTCPSocket>;
