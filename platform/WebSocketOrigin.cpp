/*
 * Decides whether a handshake's Origin may open the touch stream, and makes a refused origin
 * printable for the log. The decision runs from cheap text matches to parsing: the allowed list
 * and "null" are compared as whole text, then the origin is cut to its authority and that to a
 * bare host. A loopback host passes at once; another host must match the request's Host header and
 * also be an IP literal or this machine's name. An origin that cannot be parsed is refused.
 */
#include "platform/WebSocketOrigin.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '/')) text.remove_suffix(1);
    return text;
}

// "host" of "host", "host:port", "[v6]" or "[v6]:port"; empty when malformed.
std::string hostOfAuthority(std::string_view authority) {
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return {};
        // For "[::1]:5173", close is 4, so three characters from index 1 give "::1", the
        // bracketless form inet_pton() reads.
        return lower(authority.substr(1, close - 1));
    }
    return lower(authority.substr(0, authority.find(':')));
}

// The authority of "http://authority" or "https://authority", else empty.
std::string_view authorityOf(std::string_view origin, bool* secure = nullptr) {
    const std::string text = lower(origin.substr(0, 8));
    std::size_t skip = 0;
    if (text.starts_with("http://")) skip = 7;
    else if (text.starts_with("https://")) skip = 8;
    else return {};
    if (secure) *secure = skip == 8;
    std::string_view authority = origin.substr(skip);
    if (authority.find_first_of("/?#@ ") != std::string_view::npos) return {};
    return authority;
}

bool isIPv4Literal(const std::string& host) {
    in_addr address{};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool isIPv6Literal(const std::string& host) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// This machine's name, alone or with any domain ("box", "box.local",
// "box.lan"): an attacker's name pointed at this machine would have to
// begin with it.
bool isMachineName(const std::string& host, std::string_view machineName) {
    std::string name = lower(machineName);
    name = name.substr(0, name.find('.'));
    // With an empty name the prefix below would be ".", matching any host that begins with a dot.
    if (name.empty()) return false;
    return host == name || host.starts_with(name + ".");
}

} // namespace

bool isAllowedWebSocketOrigin(bool hasOrigin, std::string_view origin, std::string_view host,
                              const std::vector<std::string>& allowed, std::string_view machineName) {
    if (!hasOrigin) return true;
    const std::string_view wanted = trimmed(origin);
    const std::string wantedLower = lower(wanted);
    for (const std::string& entry : allowed) {
        const std::string_view each = trimmed(entry);
        // The empty check keeps a blank or "/" entry from matching an empty Origin header.
        if (each == "*" || (!each.empty() && lower(each) == wantedLower)) return true;
    }
    if (wantedLower == "null") return true;
    const std::string_view authority = authorityOf(wanted);
    if (authority.empty()) return false;
    const std::string originHost = hostOfAuthority(authority);
    if (originHost.empty()) return false;
    if (isLoopbackHost(originHost)) return true;
    // The page's own origin: the same authority the request was sent to.
    if (lower(trimmed(host)) != lower(authority)) return false;
    // The ports were already compared as part of the authority, so only the kind of host is left
    // to check.
    return isIPv4Literal(originHost) || isIPv6Literal(originHost) || isMachineName(originHost, machineName);
}

std::string printableOrigin(std::string_view origin) {
    constexpr std::size_t kMaxShown = 200;
    std::string out;
    for (std::size_t i = 0; i < origin.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(origin[i]);
        // The backslash is escaped too, so a literal "\x0a" in the origin cannot be mistaken for
        // an escaped newline.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    if (origin.size() > kMaxShown) out += "...";
    return out;
}

} // namespace platform
