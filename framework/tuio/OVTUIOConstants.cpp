/*
 * Builds the application's default TUIO source string from its information record, taking the
 * first non-empty name and version, and keeps the result for later calls.
 */
#include "framework/tuio/OVTUIOConstants.h"

#include "LWOSC/LWOSCDataUtilities.h"
#include "platform/AppInfo.h"

namespace {

std::string firstDeclared(const std::map<std::string, std::string>& info, const char* key, const char* fallbackKey) {
    for (const char* k : {key, fallbackKey}) {
        auto it = info.find(k);
        // An empty value counts as missing, so a blank display name still gives way to the
        // fallback key.
        if (it != info.end() && !it->second.empty()) return it->second;
    }
    return {};
}

} // namespace

std::string OVTUIOSourceNameFromInfo(const std::map<std::string, std::string>& info) {
    std::string name = firstDeclared(info, "CFBundleDisplayName", "CFBundleName");
    if (name.empty()) name = "<unknown>";
    std::string version = firstDeclared(info, "CFBundleShortVersionString", "CFBundleVersion");
    // Without a version, the name stays free of a trailing space.
    if (!version.empty()) name += " " + version;
    return LWOSCDataUtilities::asciiFromUTF8(name);
}

const std::string& OVTUIOConstantsSourceName() {
    // Function-local static: initialised exactly once, thread-safely.
    static const std::string name = OVTUIOSourceNameFromInfo(platform::infoDictionary());
    return name;
}
