// The stand-in touch library's scenario reader on arbitrary text: it answers a
// scenario whose every value is inside the documented ranges, or a refusal
// naming the file and the line (or the file, when it holds nothing), and never
// crashes.
#include "nwsim/NWSimScenario.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool validSetup(const NWSimDeviceSetup& setup) {
    return setup.rate > 0 && setup.rate <= 10000 && setup.id != 0xFFFFFFFFu;
}

bool validEvent(const NWSimScenarioEvent& event) {
    using Kind = NWSimScenarioEvent::Kind;
    if (!std::isfinite(event.time) || event.time < 0) return false;
    switch (event.kind) {
    case Kind::Loop: return event.time > 0;
    case Kind::Plug: return validSetup(event.setup) && event.device == event.setup.id;
    case Kind::Down:
    case Kind::Move:
        return event.slot <= 31 && std::isfinite(event.x) && std::isfinite(event.y) && std::isfinite(event.over) &&
               event.over >= 0;
    case Kind::Up: return event.slot <= 31;
    case Kind::Unplug: return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto scenario = NWSimScenario::parse(text, "fuzz.nwsim", &error);
    if (!scenario) {
        // A refusal names the file and the line, or says the file holds nothing.
        if (error.rfind("fuzz.nwsim, line ", 0) != 0 && error.rfind("fuzz.nwsim: the scenario is empty", 0) != 0)
            __builtin_trap();
        return 0;
    }
    if (scenario->display && !(scenario->display->first > 0 && scenario->display->second > 0)) __builtin_trap();
    if (!std::all_of(scenario->devices.begin(), scenario->devices.end(), validSetup)) __builtin_trap();
    if (!std::all_of(scenario->events.begin(), scenario->events.end(), validEvent)) __builtin_trap();
    auto byTime = [](const NWSimScenarioEvent& a, const NWSimScenarioEvent& b) { return a.time < b.time; };
    if (!std::is_sorted(scenario->events.begin(), scenario->events.end(), byTime)) __builtin_trap();
    return 0;
}
