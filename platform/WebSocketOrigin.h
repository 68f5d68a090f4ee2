#pragma once
// Which web pages may open the WebSocket server's stream of touches. A browser
// sends the page's origin with every WebSocket handshake and lets any page
// connect anywhere, so without this check any site a user visits could read
// where they touch. Allowed:
// - no Origin at all (native and Node clients, which send none);
// - "null" (a page opened from a file);
// - loopback origins on any port and either scheme (http://127.0.0.1:8080,
//   http://localhost:3000, http://[::1]:5173);
// - the live page's own origin: the request's Host, when that host is an IP
//   address literal or this machine's name, alone or with a domain (a DNS
//   name an attacker controls could be pointed at this machine, and the
//   attacker's page would then be "its own": DNS rebinding);
// - every entry of the allowed list, compared without regard to case and a
//   trailing '/'; "*" in the list allows every origin.
// Pure functions, any thread.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `origin` and `host` are the header values as sent (empty when absent);
// `hasOrigin` tells an absent Origin header from an empty one.
bool isAllowedWebSocketOrigin(bool hasOrigin, std::string_view origin, std::string_view host,
                              const std::vector<std::string>& allowed, std::string_view machineName);

// The origin as it may be written into a log line: printable ASCII kept,
// every other byte as \xNN, cut after 200 bytes.
std::string printableOrigin(std::string_view origin);

} // namespace platform
