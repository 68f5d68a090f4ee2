/*
 * Converts single values between C++ types and their big-endian, 4-byte-aligned OSC form. The
 * encoders size a buffer with the padding helpers and fill it with the write helpers; the decoders
 * check the length before they read. Signed integers and floats pass through the unsigned 32-bit
 * routines, so byte order is settled in one place. Time tags hold 32 bits of seconds and 32 bits
 * of fraction, and most of the care here goes into wrap-around and rounding.
 */
#include "LWOSC/LWOSCDataUtilities.h"

#include <bit>
#include <cmath>

namespace {

constexpr double kTwoTo32 = 4294967296.0;

// Length of the UTF-8 sequence that `lead` starts, or 0 when `lead` cannot
// start one.
std::size_t utf8SequenceLength(std::uint8_t lead) {
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would lie beyond
    // U+10FFFF, so neither range is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

} // namespace

LWOSCData LWOSCDataUtilities::dataBlockFromInt(std::int32_t anInt) {
    return dataBlockFromUInt(static_cast<std::uint32_t>(anInt));
}

LWOSCData LWOSCDataUtilities::dataBlockFromUInt(std::uint32_t anInt) {
    LWOSCData out(4);
    writeUInt32(out.data(), anInt);
    return out;
}

LWOSCData LWOSCDataUtilities::dataBlockFromFloat(float aFloat) {
    // The bit pattern is kept, not the numeric value: 1.0f is 0x3F800000 and goes out as 3F 80 00
    // 00.
    return dataBlockFromUInt(std::bit_cast<std::uint32_t>(aFloat));
}

LWOSCData LWOSCDataUtilities::dataBlockFromString(std::string_view aString) {
    // ASCII text is written straight from the caller's view, without a temporary string. Other
    // text must be converted first, because the size depends on the result: a two-byte "é" becomes
    // one "?" and fills 4 bytes in all.
    if (isASCII(aString)) {
        LWOSCData out(paddedStringSize(aString.size()));
        writePaddedString(out.data(), aString.data(), aString.size());
        return out;
    }
    std::string ascii = asciiFromUTF8(aString);
    LWOSCData out(paddedStringSize(ascii.size()));
    writePaddedString(out.data(), ascii.data(), ascii.size());
    return out;
}

LWOSCData LWOSCDataUtilities::dataBlockFromBlob(LWOSCBytes someData) {
    // The prefix holds the unpadded count, and the zero fill supplies the padding: 5 bytes of data
    // give 4 + 8 = 12, with 5 in the prefix. Unlike strings, blobs whose length is a multiple of
    // four get no padding.
    LWOSCData out(paddedBlobSize(someData.size()), 0);
    writeUInt32(out.data(), static_cast<std::uint32_t>(someData.size()));
    if (!someData.empty()) std::memcpy(out.data() + 4, someData.data(), someData.size());
    return out;
}

LWOSCData LWOSCDataUtilities::paddedDataFromData(LWOSCBytes someData) {
    LWOSCData out(paddedStringSize(someData.size()), 0);
    if (!someData.empty()) std::memcpy(out.data(), someData.data(), someData.size());
    return out;
}

LWOSCData LWOSCDataUtilities::ntpTimestampForImmediate() {
    LWOSCData out(8);
    writeUInt64(out.data(), kLWOSCImmediateTimeTag);
    return out;
}

LWOSCData LWOSCDataUtilities::ntpTimestampFromNSDate(double aDate) {
    LWOSCData out(8);
    writeUInt64(out.data(), ntpTimeTagFromDate(aDate));
    return out;
}

// Floors the date so that the fraction is never negative: -0.5 gives 3187295999 seconds and
// fraction 0x80000000. NaN and infinity have no such split and become the immediate tag.
std::uint64_t LWOSCDataUtilities::ntpTimeTagFromDate(double aDate) {
    if (!std::isfinite(aDate)) return kLWOSCImmediateTimeTag;
    double whole = std::floor(aDate);
    std::uint32_t seconds;
    // Just below the int64 limit of about 9.22e18, so the cast under this test cannot overflow.
    // Larger dates take the fmod path.
    constexpr double kInt64Safe = 9.0e18;
    if (std::fabs(whole) < kInt64Safe) {
        // Two's complement wrap-around is the reduction modulo 2^32.
        seconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) +
                                             kLWOSCSecondsFrom1900To2001);
    } else {
        double wrapped = std::fmod(whole + kLWOSCSecondsFrom1900To2001, kTwoTo32);
        // fmod keeps the sign of its dividend, so a negative result is moved up into the unsigned
        // range.
        if (wrapped < 0) wrapped += kTwoTo32;
        seconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(wrapped));
    }
    double fraction = (aDate - whole) * kTwoTo32;
    // A tiny negative date such as -1e-20 floors to -1, and the difference rounds to exactly 1.0.
    // Its fraction would then be 2^32, which does not fit 32 bits, so it is capped.
    auto fractionBits = fraction >= kTwoTo32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(fraction);
    return (static_cast<std::uint64_t>(seconds) << 32) | fractionBits;
}

std::int32_t LWOSCDataUtilities::intFromDataBlock(LWOSCBytes someData) {
    return static_cast<std::int32_t>(uIntFromDataBlock(someData));
}

std::uint32_t LWOSCDataUtilities::uIntFromDataBlock(LWOSCBytes someData) {
    if (someData.size() < 4) return 0;
    return (std::uint32_t{someData[0]} << 24) | (std::uint32_t{someData[1]} << 16) |
           (std::uint32_t{someData[2]} << 8) | std::uint32_t{someData[3]};
}

float LWOSCDataUtilities::floatFromDataBlock(LWOSCBytes someData) {
    if (someData.size() < 4) return 0.0f;
    return std::bit_cast<float>(uIntFromDataBlock(someData));
}

std::string LWOSCDataUtilities::stringFromDataBlock(LWOSCBytes someData) {
    // Zero bytes are trimmed from both ends, so the padding goes; zeros inside the text stay. An
    // all-zero block gives an empty string.
    std::size_t begin = 0, end = someData.size();
    while (begin < end && someData[begin] == 0) ++begin;
    while (end > begin && someData[end - 1] == 0) --end;
    std::string text;
    text.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i)
        text.push_back(someData[i] < 0x80 ? static_cast<char>(someData[i]) : '?');
    return text;
}

std::optional<LWOSCData> LWOSCDataUtilities::blobFromDataBlock(LWOSCBytes someData) {
    if (someData.size() < 4) return std::nullopt;
    std::int32_t count = intFromDataBlock(someData);
    // Subtracting 4 from the size, already known to be at least 4, avoids overflow in the
    // comparison. Missing padding after the data is accepted.
    if (count < 0 || someData.size() - 4 < static_cast<std::size_t>(count)) return std::nullopt;
    return LWOSCData(someData.begin() + 4, someData.begin() + 4 + count);
}

double LWOSCDataUtilities::dateFromNTPTimestamp(LWOSCBytes someData) {
    std::uint32_t seconds = uIntFromDataBlock(someData);
    std::uint32_t fraction = someData.size() > 4 ? uIntFromDataBlock(someData.subspan(4)) : 0;
    if (seconds == 0 && fraction == 1) return kLWOSCDistantPast;
    // Reading the wrapped difference as signed picks the date within about 68 years of 2001.
    // Seconds 0 with fraction 0 therefore decodes to 1107671296, in February 2036, not to 1900.
    auto offset = static_cast<std::int32_t>(seconds - kLWOSCSecondsFrom1900To2001);
    return static_cast<double>(offset) + static_cast<double>(fraction) / kTwoTo32;
}

bool LWOSCDataUtilities::isASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string LWOSCDataUtilities::asciiFromUTF8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        // A sequence counts as whole only if all its continuation bytes are present. Otherwise
        // just the lead is consumed and scanning resumes at the next byte: C3 A9 gives "?", while
        // C3 41 gives "?A".
        std::size_t length = utf8SequenceLength(byte);
        bool whole = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = isContinuation(static_cast<std::uint8_t>(text[i + k]));
        out.push_back('?');
        i += whole ? length : 1;
    }
    return out;
}
