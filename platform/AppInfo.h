#pragma once
// The application information record, filled from the project's name and
// version at build time. Keys: "CFBundleDisplayName", "CFBundleName",
// "CFBundleShortVersionString", "CFBundleVersion". Any thread.

#include <map>
#include <string>

namespace platform {

const std::map<std::string, std::string>& infoDictionary();
// The value for `key`, or an empty string.
std::string infoValue(const std::string& key);

} // namespace platform
