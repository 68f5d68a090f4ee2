/*
 * Looks texts up by key and fills their numbered places in one pass from left to right. Inserted
 * text is not scanned again, so an argument that contains "%1" appears as it is.
 */
#include "src/app/BVLocalized.h"

#include "platform/Localization.h"

std::string BVLocalized(const std::string& key) { return platform::localizedString(key); }

std::string BVLocalizedFormat(const std::string& key, const std::vector<std::string>& arguments) {
    return BVFillFormat(platform::localizedString(key), arguments);
}

std::string BVFillFormat(const std::string& format, const std::vector<std::string>& arguments) {
    std::string result;
    result.reserve(format.size() + 16 * arguments.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            char next = format[i + 1];
            if (next == '%') {
                result += '%';
                ++i;
                continue;
            }
            // Only one digit counts: "%12" is argument 1 followed by "2". With two arguments "%3"
            // stays in the text unchanged.
            if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < arguments.size()) {
                result += arguments[static_cast<std::size_t>(next - '1')];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}
