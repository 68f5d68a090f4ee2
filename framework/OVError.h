#pragma once
// The framework's error record: a domain, an integer code and user information
// whose one entry is the localised description. Failures are reported as
// results (false, nullptr, a negative count) plus an optional OVError*
// out-parameter; nothing throws.

#include <map>
#include <string>

inline const std::string kOVErrorDomain = "OVErrorDomain";
inline const std::string kOVLocalizedDescriptionKey = "NSLocalizedDescription";

struct OVError {
    std::string domain;
    int code = 0;
    std::map<std::string, std::string> userInfo;

    static OVError make(std::string domain, int code, const std::string& localizedDescription) {
        OVError error{std::move(domain), code, {}};
        error.userInfo[kOVLocalizedDescriptionKey] = localizedDescription;
        return error;
    }
    std::string localizedDescription() const {
        auto it = userInfo.find(kOVLocalizedDescriptionKey);
        return it == userInfo.end() ? std::string() : it->second;
    }
};

// A thread the system refused to start (a task limit, no memory).
inline constexpr int OVErrorCouldNotStartThread = 1060;

// Fills `*out` when the caller asked for the error.
inline void OVSetError(OVError* out, const OVError& error) {
    if (out != nullptr) *out = error;
}
