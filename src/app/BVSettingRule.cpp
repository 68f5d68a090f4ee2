/*
 * Makes the checks that setting rules carry: each takes a stored or typed value and answers the
 * value to use, or nothing. Numbers take the same path through numberOf() whether they arrive as
 * text or as numbers, then leave as a double or, for ports, as a 64-bit integer. Bounds and words
 * are captured by value, so a check does not depend on the call that made it.
 */
#include "src/app/BVSettingRule.h"

#include "src/app/BVSettings.h"

#include <cmath>

namespace {

std::optional<double> numberOf(const platform::DefaultsValue& value, double minimum, double maximum) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Typed text: a number and nothing else around it but blanks.
        const std::size_t first = text->find_first_not_of(" \t");
        // Blank text ends here, so the search for the last non-blank below always finds one.
        if (first == std::string::npos) return std::nullopt;
        const std::string trimmed = text->substr(first, text->find_last_not_of(" \t") - first + 1);
        // Decimal only: no hexadecimal, no "inf" or "nan".
        if (trimmed.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
        std::size_t used = 0;
        double number = 0;
        try {
            // Throws for text without a number, such as "e", and for one too large for a double,
            // such as "1e999"; both count as unusable.
            number = std::stod(trimmed, &used);
        } catch (...) {
            return std::nullopt;
        }
        // stod() stops at the first character it cannot use: "1.2.3" reads as 1.2 with 3 of 5
        // characters used, and is refused.
        if (used != trimmed.size()) return std::nullopt;
        return BVSettings::numberInRange(number, minimum, maximum);
    }
    return BVSettings::numberInRange(value, minimum, maximum);
}

BVSettingRule::Check wholeNumber(double minimum) {
    return [minimum](const platform::DefaultsValue& value) -> std::optional<platform::DefaultsValue> {
        auto number = numberOf(value, minimum, 65535);
        // "8e3" passes as 8000; 80.5 is refused because its floor is 80.
        if (!number || *number != std::floor(*number)) return std::nullopt;
        return static_cast<std::int64_t>(*number);
    };
}

} // namespace

BVSettingRule::Check BVSettingRule::port() { return wholeNumber(1); }
BVSettingRule::Check BVSettingRule::portOrOff() { return wholeNumber(0); }

BVSettingRule::Check BVSettingRule::number(double minimum, double maximum) {
    return [=](const platform::DefaultsValue& value) -> std::optional<platform::DefaultsValue> {
        auto number = numberOf(value, minimum, maximum);
        if (!number) return std::nullopt;
        return *number;
    };
}

BVSettingRule::Check BVSettingRule::word(std::vector<std::string> words) {
    return [words = std::move(words)](const platform::DefaultsValue& value) -> std::optional<platform::DefaultsValue> {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) return std::nullopt;
        for (const std::string& word : words) {
            // The match is exact: "Auto" or "auto " does not match "auto", as words are not
            // trimmed the way numbers are.
            if (*text == word) return word;
        }
        return std::nullopt;
    };
}

BVSettingRule::Check BVSettingRule::text() {
    return [](const platform::DefaultsValue& value) -> std::optional<platform::DefaultsValue> {
        const auto* text = std::get_if<std::string>(&value);
        // Blanks are looked at only to refuse empty or blank text; those around a usable text are
        // kept.
        if (text == nullptr || text->find_first_not_of(" \t") == std::string::npos) return std::nullopt;
        return *text;
    };
}
