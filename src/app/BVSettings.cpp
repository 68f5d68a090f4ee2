/*
 * Turns raw store values into settings that stay within their limits. Numbers pass through
 * numberInRange, and numberOrFallback tries the given value, then the registered default, then a
 * constant. Word settings take the same route through choiceIndex, which ends at the first word
 * instead. OSC targets are parsed leniently: an entry with a bad port or form stays in the list
 * instead of being replaced. The functions keep no state besides one constant word list, so each
 * call reads the store afresh, and setOSCTargets is the one that writes to it.
 */
#include "src/app/BVSettings.h"

#include "src/app/BVPreferenceKeys.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<double> BVSettings::numberInRange(const platform::DefaultsValue& value, double minimum, double maximum) {
    // A bool is refused before the conversion, so that true cannot pass as the number 1.
    if (std::holds_alternative<bool>(value)) return std::nullopt;
    auto number = platform::UserDefaults::numberFromValue(value);
    // Both bounds are inclusive. The finite test is needed for NaN, which compares false with both
    // bounds and would otherwise get through.
    if (!number || !std::isfinite(*number) || *number < minimum || *number > maximum) return std::nullopt;
    return number;
}

// The registered default has to pass the same range test as the value, so a bad default cannot
// slip in. Only builtIn is returned untested, so callers must pass one that is acceptable. With a
// range of 0.1 to 1000, a value of 5000 and a default of 30, the answer is 30; with a default of 0
// as well, it is builtIn.
double BVSettings::numberOrFallback(const platform::UserDefaults& defaults, const std::string& key,
                                    const std::optional<platform::DefaultsValue>& value, double minimum,
                                    double maximum, double builtIn) {
    if (value) {
        if (auto number = numberInRange(*value, minimum, maximum)) return *number;
    }
    if (auto fallback = defaults.registeredDefault(key)) {
        if (auto number = numberInRange(*fallback, minimum, maximum)) return *number;
    }
    return builtIn;
}

// Takes the value from the caller rather than the store, and consults the store only for the
// registered default when that value is unusable.
float BVSettings::pixelsForMotion(const platform::DefaultsValue& value, const platform::UserDefaults& defaults) {
    return static_cast<float>(numberOrFallback(defaults, PrefKeyPixelsForMotion, value, kMinPixelsForMotion,
                                               kMaxPixelsForMotion, kBuiltInPixelsForMotion));
}

float BVSettings::pixelsForMotion(const platform::UserDefaults& defaults) {
    return static_cast<float>(numberOrFallback(defaults, PrefKeyPixelsForMotion,
                                               defaults.objectForKey(PrefKeyPixelsForMotion), kMinPixelsForMotion,
                                               kMaxPixelsForMotion, kBuiltInPixelsForMotion));
}

double BVSettings::framesPerSecond(const platform::UserDefaults& defaults) {
    return numberOrFallback(defaults, PrefKeyFPS, defaults.objectForKey(PrefKeyFPS), kMinFramesPerSecond,
                            kMaxFramesPerSecond, kBuiltInFramesPerSecond);
}

// Has no fallback, unlike framesPerSecond, so the caller can tell a refused value from an accepted
// one.
std::optional<double> BVSettings::usableFramesPerSecond(const platform::DefaultsValue& value) {
    return numberInRange(value, kMinFramesPerSecond, kMaxFramesPerSecond);
}

std::uint16_t BVSettings::portOrFallback(const platform::UserDefaults& defaults, const std::string& key,
                                         double minimum, std::uint16_t builtIn) {
    const double port = numberOrFallback(defaults, key, defaults.objectForKey(key), minimum, 65535, builtIn);
    return port == std::floor(port) ? static_cast<std::uint16_t>(port) : builtIn;
}

// The minimum is 0 rather than 1, so a stored 0 is kept as off and not replaced by the built-in
// port.
std::uint16_t BVSettings::flashXMLServerPort(const platform::UserDefaults& defaults) {
    return portOrFallback(defaults, PrefKeyFlashXMLServerPort, 0, kBuiltInFlashXMLServerPort);
}

std::uint16_t BVSettings::tuioTCPServerPort(const platform::UserDefaults& defaults) {
    return portOrFallback(defaults, PrefKeyTUIOTCPServerPort, 0, 0);
}

std::uint16_t BVSettings::webSocketServerPort(const platform::UserDefaults& defaults) {
    return portOrFallback(defaults, PrefKeyWebSocketServerPort, 0, kBuiltInWebSocketServerPort);
}

// Runs of separators count as one, so no empty entry is produced. For "a, b" the first pass takes
// "a" and stops at 1, the next starts at 3 and takes "b" up to 4, and the search from 4 finds
// nothing.
std::vector<std::string> BVSettings::webSocketAllowedOrigins(const platform::UserDefaults& defaults) {
    std::vector<std::string> origins;
    const std::string text = defaults.stringForKey(PrefKeyWebSocketAllowedOrigins);
    std::size_t start = 0;
    while ((start = text.find_first_not_of(", \t", start)) != std::string::npos) {
        // Without a further separator the search gives npos, the largest size_t, and min turns
        // that into the end of the text.
        const std::size_t end = std::min(text.find_first_of(", \t", start), text.size());
        origins.push_back(text.substr(start, end - start));
        start = end;
    }
    return origins;
}

double BVSettings::keepAliveInterval(const platform::UserDefaults& defaults) {
    return numberOrFallback(defaults, PrefKeyKeepAliveInterval, defaults.objectForKey(PrefKeyKeepAliveInterval),
                            kMinKeepAliveInterval, kMaxKeepAliveInterval, kBuiltInKeepAliveInterval);
}

// Matching is exact, including case, and a value that is not a string counts as no match. A result
// of 0 can mean either the first word or no match at all, so the first word must be the wanted
// default.
std::size_t BVSettings::choiceIndex(const platform::UserDefaults& defaults, const std::string& key,
                                    const std::vector<std::string>& words) {
    auto indexOf = [&](const std::optional<platform::DefaultsValue>& value) -> std::optional<std::size_t> {
        if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
        std::size_t index = 0;
        for (const std::string& word : words) {
            if (std::get<std::string>(*value) == word) return index;
            ++index;
        }
        return std::nullopt;
    };
    if (auto index = indexOf(defaults.objectForKey(key))) return *index;
    if (auto index = indexOf(defaults.registeredDefault(key))) return *index;
    return 0;
}

BVSettings::FramePacing BVSettings::framePacing(const platform::UserDefaults& defaults) {
    return choiceIndex(defaults, PrefKeyFramePacing, {"reports", "fixed"}) == 0 ? FramePacing::reports
                                                                                 : FramePacing::fixed;
}

BVSettings::OSCTimeTags BVSettings::oscTimeTags(const platform::UserDefaults& defaults) {
    return choiceIndex(defaults, PrefKeyOSCTimeTags, {"frame", "immediate"}) == 0 ? OSCTimeTags::frame
                                                                                  : OSCTimeTags::immediate;
}

const std::vector<std::string>& BVSettings::touchScreensWords() {
    static const std::vector<std::string> words{"first", "desktop", "sources"};
    return words;
}

BVSettings::TouchScreens BVSettings::touchScreens(const platform::UserDefaults& defaults) {
    // The index is cast straight to the enum, so touchScreensWords and TouchScreens must keep the
    // same order: "desktop" is index 1 and so TouchScreens::desktop.
    return static_cast<TouchScreens>(choiceIndex(defaults, PrefKeyMultipleTouchScreens, touchScreensWords()));
}

std::string BVSettings::touchSource(const platform::UserDefaults& defaults, const std::vector<std::string>& words) {
    // choiceIndex answers 0 even for an empty list, and words[0] would then read past its end.
    if (words.empty()) return "auto";
    return words[choiceIndex(defaults, PrefKeyTouchSource, words)];
}

std::string BVSettings::touchDevice(const platform::UserDefaults& defaults) {
    auto value = defaults.objectForKey(PrefKeyTouchDevice);
    if (value && std::holds_alternative<std::string>(*value)) return std::get<std::string>(*value);
    return {};
}

std::string BVSettings::tuioSourceName(const platform::UserDefaults& defaults) {
    auto value = defaults.objectForKey(PrefKeyTUIOSourceName);
    if (!value || !std::holds_alternative<std::string>(*value)) return {};
    const std::string& name = std::get<std::string>(*value);
    return isUsableSourceName(name) ? name : std::string();
}

bool BVSettings::isUsableSourceName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name) {
        // Bytes of 0x80 and above fail either way: they are negative where char is signed, and
        // above 0x7E where it is not. Text with accented letters in UTF-8 is therefore refused.
        if (c < 0x20 || c > 0x7E || c == '<' || c == '>' || c == '&' || c == '"') return false;
    }
    return true;
}

// Reading stops at the first character that is not a digit and keeps what came before: " -42x"
// gives -42, "80a" gives 80 and "abc" gives 0. The result is not limited to port numbers; isPort
// tests that.
std::int64_t BVSettings::integerFromFieldText(const std::string& text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tests before multiplying, because signed overflow is undefined. The limit is divided by
        // 10 after taking off the digit, so the largest int64 itself is still read exactly.
        if (value > (kMax - digit) / 10) {
            value = kMax;
            break;
        }
        value = value * 10 + digit;
    }
    // Negating cannot overflow, since value is at most kMax; a huge negative text therefore ends
    // at -kMax, one above the smallest int64.
    return negative ? -value : value;
}

bool BVSettings::isPlausibleHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (unsigned char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::vector<BVSettings::OSCTarget> BVSettings::oscTargets(const platform::UserDefaults& defaults) {
    // Asks whether the list was ever set, not whether it is empty, so a list deliberately saved
    // without targets does not bring the older single target back.
    if (!defaults.hasStoredValue(PrefKeyOSCTargets) && !defaults.hasOverride(PrefKeyOSCTargets)) {
        return {OSCTarget{defaults.stringForKey(PrefKeyOSCTargetHost), defaults.integerForKey(PrefKeyOSCTargetPort)}};
    }
    std::vector<OSCTarget> targets;
    const std::string text = defaults.stringForKey(PrefKeyOSCTargets);
    std::size_t start = 0;
    // The comparison includes the size so that a text ending in a comma gets one last, empty
    // entry, which is skipped. After the final entry start is size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        const std::size_t first = entry.find_first_not_of(" \t");
        const std::size_t last = entry.find_last_not_of(" \t");
        entry = first == std::string::npos ? std::string() : entry.substr(first, last - first + 1);
        // The URL test comes first, because splitting at the last colon would cut a URL in the
        // wrong place.
        if (entry.find("://") != std::string::npos) {
            const auto target = OVTUIOTargetAddress::parse(entry);
            targets.push_back(target ? *target : OSCTarget{entry, 0});
        } else if (!entry.empty()) {
            // The port follows the last colon; an entry without one has no port.
            const std::size_t colon = entry.rfind(':');
            if (colon == std::string::npos) targets.push_back(OSCTarget{entry, 0});
            else targets.push_back(OSCTarget{entry.substr(0, colon), integerFromFieldText(entry.substr(colon + 1))});
        }
        start = end + 1;
    }
    return targets;
}

std::string BVSettings::oscTargetsText(const std::vector<OSCTarget>& targets) {
    std::string text;
    for (const OSCTarget& target : targets) {
        if (!text.empty()) text += ", ";
        text += target.text();
    }
    return text;
}

// An empty list leaves the two older keys as they were. The older keys hold just host and port, so
// the first target's other details are in the list alone.
bool BVSettings::setOSCTargets(platform::UserDefaults& defaults, const std::vector<OSCTarget>& targets) {
    bool saved = defaults.setString(PrefKeyOSCTargets, oscTargetsText(targets));
    if (!targets.empty()) {
        // The write stands before "&& saved" so that it still happens when an earlier one failed.
        saved = defaults.setString(PrefKeyOSCTargetHost, targets.front().host) && saved;
        saved = defaults.setInteger(PrefKeyOSCTargetPort, targets.front().port) && saved;
    }
    return saved;
}

bool BVSettings::isOSCMaxBundleSize(double value) {
    return value == 0 || (value >= kMinOSCMaxBundleSize && value <= kMaxOSCMaxBundleSize && value == std::floor(value));
}

std::size_t BVSettings::oscMaxBundleSize(const platform::UserDefaults& defaults) {
    for (const auto& value : {defaults.objectForKey(PrefKeyOSCMaxBundleSize), defaults.registeredDefault(PrefKeyOSCMaxBundleSize)}) {
        if (!value) continue;
        // The range from 0 only rejects what is not a usable number; the gap from 1 to 547 is
        // closed by isOSCMaxBundleSize. A stored 500 passes here, fails there, and the registered
        // default is tried next.
        const auto number = numberInRange(*value, 0, kMaxOSCMaxBundleSize);
        if (number && isOSCMaxBundleSize(*number)) return static_cast<std::size_t>(*number);
    }
    return 0;
}

int BVSettings::oscMulticastTTL(const platform::UserDefaults& defaults) {
    for (const auto& value : {defaults.objectForKey(PrefKeyOSCMulticastTTL), defaults.registeredDefault(PrefKeyOSCMulticastTTL)}) {
        if (!value) continue;
        const auto number = numberInRange(*value, 0, 255);
        // A fraction such as 1.5 is passed over in favour of the next candidate instead of being
        // cut to 1.
        if (number && *number == std::floor(*number)) return static_cast<int>(*number);
    }
    return kBuiltInOSCMulticastTTL;
}
