#pragma once
// Which TUIO source a frame belongs to, as the transports get it: the
// frame's source number (OVTrackingData::source; 0 is the output's one
// source) and the TUIO 1.1 source string it goes out with.
//
// The string of source N >= 1 is the output's name with ":N" after the name
// part, before any "@" ("wall-left@10.0.0.5" -> "wall-left:2@10.0.0.5",
// "Brenvo" -> "Brenvo:2"), so that a client that keeps sources apart by
// their string shows every touch screen as a source of its own.
//
// Plain values; the name is valid during the transport call only.

#include <cstdint>
#include <string>
#include <string_view>

struct OVTUIOFrameSource {
    std::uint32_t number = 0;
    const std::string& name;
};

// The source string of source `number` of an output named `name` (the wire
// name: the application's own when none is set). Source 0 is `name` itself.
std::string OVTUIOSourceNameForSource(std::string_view name, std::uint32_t number);
