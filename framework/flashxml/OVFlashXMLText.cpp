#include "framework/flashxml/OVFlashXMLText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

void OVFlashXMLText::appendInt(std::string& text, std::int32_t value) {
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void OVFlashXMLText::appendUInt(std::string& text, std::uint64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void OVFlashXMLText::appendFloat(std::string& text, float value) {
    const auto wide = static_cast<double>(value);
    constexpr double kFixedPointLimit = 1.0e12;   // keeps value * 10^6 far below 2^64
    if (!std::isfinite(wide) || std::fabs(wide) >= kFixedPointLimit) {
        char buffer[64];
        int length = std::snprintf(buffer, sizeof buffer, "%f", wide);
        if (length > 0) text.append(buffer, static_cast<std::size_t>(length));
        return;
    }
    const auto scaled = static_cast<std::uint64_t>(std::nearbyint(std::fabs(wide) * 1.0e6));
    if (std::signbit(wide)) text.push_back('-');
    appendUInt(text, scaled / 1000000);
    char fraction[7] = {'.', '0', '0', '0', '0', '0', '0'};
    std::uint64_t rest = scaled % 1000000;
    for (int i = 6; i >= 1; --i) {
        fraction[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    text.append(fraction, sizeof fraction);
}
