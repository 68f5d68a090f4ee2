#include "framework/flashxml/OVFlashXMLText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "00" to "99".
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void writeDigitPair(char* out, std::uint32_t value) { std::memcpy(out, &kDigitPairs[2 * value], 2); }

// nearbyint() of a value that is not negative, in the default rounding mode
// (ties to even). Below 2^52, adding and taking away 2^52 leaves exactly that
// integer, since the spacing of doubles from 2^52 up is 1; no library call.
double roundToInteger(double value) {
    constexpr double kTwoTo52 = 4503599627370496.0;
    if (value >= kTwoTo52) return value;   // already an integer
    return (value + kTwoTo52) - kTwoTo52;
}

} // namespace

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
    const auto scaled = static_cast<std::uint64_t>(roundToInteger(std::fabs(wide) * 1.0e6));
    if (std::signbit(wide)) *out++ = '-';
    const std::uint64_t whole = scaled / 1000000;
    const auto fraction = static_cast<std::uint32_t>(scaled - whole * 1000000);
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);   // most TUIO values: positions 0 to 1
    } else {
        out = writeUInt(out, whole);
    }
    // Three independent pairs of digits rather than a chain of six divisions.
    out[0] = '.';
    writeDigitPair(out + 1, fraction / 10000);
    writeDigitPair(out + 3, fraction / 100 % 100);
    writeDigitPair(out + 5, fraction % 100);
    return out + 7;
}
