#pragma once
// The TUIO 1.0 words that both TUIO encodings (OSC and Flash XML) use, and
// the TUIO source name of this application.

#include <map>
#include <string>
#include <string_view>

// The profile: address of every TUIO message.
inline constexpr std::string_view kOVTUIOProfileAddressString = "/tuio/2Dcur";
// First arguments of the source, frame-sequence, alive and set messages.
inline constexpr std::string_view kOVTUIOSourceArgumentName = "source";
inline constexpr std::string_view kOVTUIOFrameSequenceNumberArgumentName = "fseq";
inline constexpr std::string_view kOVTUIOAliveArgumentName = "alive";
inline constexpr std::string_view kOVTUIOSetArgumentName = "set";

// The application's name and version from its information record, in 7-bit
// ASCII ('?' for every other character). Computed once, on the first call,
// from whichever thread makes it; the same string afterwards. Any thread.
const std::string& OVTUIOConstantsSourceName();

// The rule behind OVTUIOConstantsSourceName(), for any information record:
// display name, else name, else "<unknown>"; then " " and the short version,
// else the build version, if there is one.
std::string OVTUIOSourceNameFromInfo(const std::map<std::string, std::string>& info);
