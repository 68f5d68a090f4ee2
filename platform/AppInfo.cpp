#include "platform/AppInfo.h"

namespace platform {

const std::map<std::string, std::string>& infoDictionary() {
    // Filled from the project's name and version by the build.
    static const std::map<std::string, std::string> info{
        {"CFBundleDisplayName", BRENVO_DISPLAY_NAME},
        {"CFBundleName", BRENVO_DISPLAY_NAME},
        {"CFBundleShortVersionString", BRENVO_SHORT_VERSION},
        {"CFBundleVersion", BRENVO_VERSION},
    };
    return info;
}

std::string infoValue(const std::string& key) {
    const auto& info = infoDictionary();
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second;
}

} // namespace platform
