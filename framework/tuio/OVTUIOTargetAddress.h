#pragma once
// Where a TUIO target is and what it is sent, written in liblo's URL
// convention: "HOST:PORT" (UDP, the 2Dcur profile), or
// "osc.udp://HOST:PORT/PROFILE" and "osc.tcp://HOST:PORT/PROFILE", where
// PROFILE is "2Dcur" (also when left out), "2Dcur+2Dblb" or "tuio2".
//
// A profile is a writer of one frame and a transport a sender; a target pairs
// one of each. Which pairs an output can send is the output's business (see
// OVTUIOOSCTrackingDataDistributor::canSendTo()); this type only names them.
//
// A value type; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class OVTUIOTransport { udp, tcp };
enum class OVTUIOProfile { cursor2D, cursorAndBlob2D, tuio2 };

// "osc.udp", "osc.tcp".
std::string_view OVTUIOTransportScheme(OVTUIOTransport transport);
// "2Dcur", "2Dcur+2Dblb", "tuio2".
std::string_view OVTUIOProfileName(OVTUIOProfile profile);
// The profile of a name as above (letter case aside), or none.
std::optional<OVTUIOProfile> OVTUIOProfileNamed(std::string_view name);

struct OVTUIOTargetAddress {
    std::string host;
    std::int64_t port = 0;   // as written: not checked here (a table row may hold anything)
    OVTUIOTransport transport = OVTUIOTransport::udp;
    OVTUIOProfile profile = OVTUIOProfile::cursor2D;

    bool operator==(const OVTUIOTargetAddress&) const = default;

    // "HOST:PORT" for UDP with 2Dcur, the URL otherwise.
    std::string text() const;
    // "osc.udp" and the profile's name: "osc.udp 2Dcur".
    std::string protocolText() const;

    // One target as written (blanks around it aside). A URL needs a known
    // scheme and, when it names one, a known profile; "HOST:PORT" splits at
    // the last colon, and a text without a colon is a host without port (0).
    // The port is read as digits; anything else there is port 0. No target
    // for a URL of another scheme or profile, or an empty text.
    static std::optional<OVTUIOTargetAddress> parse(std::string_view text);
};
