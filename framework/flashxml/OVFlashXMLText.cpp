#include "framework/flashxml/OVFlashXMLText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

void OVFlashXMLText::appendInt(std::string& text, std::int32_t value) {
    char digits[kMaxIntChars];
    text.append(digits, writeInt(digits, value));
}

void OVFlashXMLText::appendUInt(std::string& text, std::uint64_t value) {
    char digits[kMaxUIntChars];
    text.append(digits, writeUInt(digits, value));
}

void OVFlashXMLText::appendFloat(std::string& text, float value) {
    char digits[kMaxFloatChars];
    text.append(digits, writeFloat(digits, value));
}

char* OVFlashXMLText::writeInt(char* out, std::int32_t value) {
    return std::to_chars(out, out + kMaxIntChars, value).ptr;
}

char* OVFlashXMLText::writeUInt(char* out, std::uint64_t value) {
    return std::to_chars(out, out + kMaxUIntChars, value).ptr;
}

char* OVFlashXMLText::writeFloat(char* out, float value) {
    const auto wide = static_cast<double>(value);
    constexpr double kFixedPointLimit = 1.0e12;   // keeps value * 10^6 far below 2^64
    if (!std::isfinite(wide) || std::fabs(wide) >= kFixedPointLimit) {
        char buffer[64];
        int length = std::snprintf(buffer, sizeof buffer, "%f", wide);
        if (length <= 0) return out;
        const auto count = std::min(static_cast<std::size_t>(length), kMaxFloatChars);
        std::memcpy(out, buffer, count);
        return out + count;
    }
    const auto scaled = static_cast<std::uint64_t>(std::nearbyint(std::fabs(wide) * 1.0e6));
    if (std::signbit(wide)) *out++ = '-';
    out = writeUInt(out, scaled / 1000000);
    out[0] = '.';
    std::uint64_t rest = scaled % 1000000;
    for (int i = 6; i >= 1; --i) {
        out[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return out + 7;
}
