/*
 * Converts TUIO targets between their written form and host, port, transport and profile. Parsing
 * trims the text, then branches on "://": without it the text is host and port only, with it the
 * scheme and optional path are matched against the same name functions that text() writes with. An
 * unknown scheme or profile rejects the whole target, while a bad port only becomes 0, so callers
 * must check the port themselves.
 */
#include "framework/tuio/OVTUIOTargetAddress.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>
#include <utility>

namespace {

constexpr std::string_view kSchemeSeparator = "://";

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for negative char values other than
               // EOF, which bytes above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // The last search cannot fail here, since a non-blank character was already found.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Digits only, saturating well above any port; anything else is 0.
std::int64_t portFromText(std::string_view text) {
    text = trimmed(text);
    // Nine digits give at most 999999999, so the sum below cannot overflow; a longer text yields
    // 0, even one with leading zeros.
    if (text.empty() || text.size() > 9) return 0;
    std::int64_t port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
    }
    return port;
}

// "HOST:PORT" at the last colon; without one, a host and port 0.
std::pair<std::string, std::int64_t> hostAndPort(std::string_view text) {
    // Searching from the end keeps colons inside the host: "[::1]:3333" gives "[::1]" and 3333.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return {std::string(text), 0};
    return {std::string(text.substr(0, colon)), portFromText(text.substr(colon + 1))};
}

} // namespace

std::string_view OVTUIOTransportScheme(OVTUIOTransport transport) {
    return transport == OVTUIOTransport::tcp ? "osc.tcp" : "osc.udp";
}

std::string_view OVTUIOProfileName(OVTUIOProfile profile) {
    switch (profile) {
    case OVTUIOProfile::cursorAndBlob2D: return "2Dcur+2Dblb";
    case OVTUIOProfile::tuio2: return "tuio2";
    case OVTUIOProfile::cursor2D: break;
    }
    return "2Dcur";
}

std::optional<OVTUIOProfile> OVTUIOProfileNamed(std::string_view name) {
    for (OVTUIOProfile profile : {OVTUIOProfile::cursor2D, OVTUIOProfile::cursorAndBlob2D, OVTUIOProfile::tuio2}) {
        if (sameLetters(name, OVTUIOProfileName(profile))) return profile;
    }
    return std::nullopt;
}

std::string OVTUIOTargetAddress::text() const {
    const std::string hostPort = host + ":" + std::to_string(port);
    // The short form drops nothing, because UDP and 2Dcur are the defaults parse() starts from.
    if (transport == OVTUIOTransport::udp && profile == OVTUIOProfile::cursor2D) return hostPort;
    return std::string(OVTUIOTransportScheme(transport)) + "://" + hostPort + "/" +
           std::string(OVTUIOProfileName(profile));
}

std::string OVTUIOTargetAddress::protocolText() const {
    return std::string(OVTUIOTransportScheme(transport)) + " " + std::string(OVTUIOProfileName(profile));
}

std::optional<OVTUIOTargetAddress> OVTUIOTargetAddress::parse(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::nullopt;
    OVTUIOTargetAddress target;
    const std::size_t separator = text.find(kSchemeSeparator);
    if (separator == std::string_view::npos) {
        // No path is recognised in this form: "host:3333/tuio2" gives port 0, since "3333/tuio2"
        // is not a number.
        std::tie(target.host, target.port) = hostAndPort(text);
        return target;
    }
    const std::string_view scheme = text.substr(0, separator);
    if (sameLetters(scheme, OVTUIOTransportScheme(OVTUIOTransport::udp))) target.transport = OVTUIOTransport::udp;
    else if (sameLetters(scheme, OVTUIOTransportScheme(OVTUIOTransport::tcp))) target.transport = OVTUIOTransport::tcp;
    else return std::nullopt;
    std::string_view rest = text.substr(separator + kSchemeSeparator.size());
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view path = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        // A bare trailing slash keeps the default profile, as a missing path does.
        if (!path.empty()) {
            const auto profile = OVTUIOProfileNamed(path);
            // Everything after the first slash must be the name, so "2Dcur/" is refused too.
            if (!profile) return std::nullopt;
            target.profile = *profile;
        }
    }
    std::tie(target.host, target.port) = hostAndPort(rest);
    return target;
}
