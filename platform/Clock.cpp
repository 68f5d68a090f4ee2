/*
 * Reads the wall clock, shifted to the reference date, and the steady clock.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {

double now() {
    using namespace std::chrono;
    auto sinceEpoch = duration<double>(system_clock::now().time_since_epoch()).count();
    // Unix time 978307260 becomes 60.0; earlier dates than 2001 are negative.
    return sinceEpoch - kSecondsFrom1970To2001;
}

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace platform
