#pragma once
// A parsed scenario file: devices present from the start, the primary display
// and the timed events, sorted by time (lines with equal times keep their order).
// Any thread; plain values.

#include "nwsim/NWMultiTouch.h"

#include <optional>
#include <string>
#include <vector>

struct NWSimDeviceSetup {
    uint32_t id = 0;
    NWDeviceInfo info{};
    double rate = 100.0;  // reports per second while touched
    // "reports=recorded": a report at the time of each of the device's events
    // (a recording's own reports) instead of every 1/rate seconds.
    bool recordedReports = false;
    // "surface=<w>x<h>": the device's own display, in whose pixels its
    // positions are; none: the scenario's display.
    std::optional<std::pair<float, float>> surface;
    // "name=<text>" (%XX escapes a byte): who the device is, beside its numbers.
    std::string name;
};

struct NWSimScenarioEvent {
    enum class Kind { Plug, Unplug, Down, Move, Up, Loop };
    double time = 0;  // seconds since the scenario (or its current loop) started
    Kind kind = Kind::Loop;
    uint32_t device = 0;
    uint32_t slot = 0;
    float x = 0, y = 0;
    double over = 0;      // Move: glide duration, 0 jumps
    NWSimDeviceSetup setup; // Plug
};

struct NWSimScenario {
    std::optional<std::pair<float, float>> display;  // width, height
    std::vector<NWSimDeviceSetup> devices;
    std::vector<NWSimScenarioEvent> events;

    // Parses `text`; on the first malformed line answers nothing and sets
    // `error` to "<name>, line <n>: <reason>" (control characters escaped
    // as \xNN). Times are 0 to 86400 s
    // (a day), a loop lasts at least 1 ms; a text without a display, device or
    // timed line is refused as empty.
    static std::optional<NWSimScenario> parse(const std::string& text, const std::string& name, std::string* error);
    static std::optional<NWSimScenario> parseFile(const std::string& path, std::string* error);
};
