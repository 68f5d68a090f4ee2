#pragma once
// The clock. Times are a double count of seconds since 2001-01-01 00:00:00 UTC,
// the system's reference date. Any thread.

namespace platform {

// Seconds from the Unix epoch (1970-01-01) to the reference date.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Wall-clock time now, in seconds since the reference date.
double now();

// A date earlier than any real date (the start of year 1 AD).
inline constexpr double kDistantPast = -63114076800.0;
inline constexpr double distantPast() { return kDistantPast; }

// Seconds on a steady clock, for measuring intervals (not a date).
double monotonicSeconds();

} // namespace platform
