#include "framework/tuio/OVTUIOFrameSource.h"

std::string OVTUIOSourceNameForSource(std::string_view name, std::uint32_t number) {
    if (number == 0) return std::string(name);
    // The first "@" ends the name part: TUIO 1.1's "application@address",
    // whose address may itself hold another "@" only after it.
    const std::size_t at = name.find('@');
    const std::string_view head = name.substr(0, at);
    std::string result;
    result.reserve(name.size() + 11);
    result.append(head).append(":").append(std::to_string(number));
    if (at != std::string_view::npos) result.append(name.substr(at));
    return result;
}
