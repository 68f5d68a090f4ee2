#pragma once
// Byte encodings of single OSC 1.0 values: big-endian 32-bit integers and
// floats, NUL-padded strings, size-prefixed blobs and 64-bit NTP time tags,
// with a decoder for each. Class-level operations only; no state, any thread.
//
// Strings: the encoder exchanges ASCII only. Text handed in is UTF-8; every
// character outside ASCII (one UTF-8 sequence, or one stray byte that is not
// valid UTF-8) becomes one '?'. Decoded bytes above 0x7F also read as '?'.
//
// Dates are double seconds since 2001-01-01 00:00:00 UTC.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using LWOSCData = std::vector<std::uint8_t>;
using LWOSCBytes = std::span<const std::uint8_t>;

// Seconds from 1900-01-01 (NTP epoch) to 2001-01-01: 36890 days.
inline constexpr std::uint32_t kLWOSCSecondsFrom1900To2001 = 3187296000u;
// The date the immediate time tag decodes to: earlier than any real date
// (the start of year 1 AD, seconds since 2001-01-01).
inline constexpr double kLWOSCDistantPast = -63114076800.0;
// Seconds 0, fraction 1: "dispatch at once".
inline constexpr std::uint64_t kLWOSCImmediateTimeTag = 1;

class LWOSCDataUtilities {
public:
    // Encoders; each answers a new buffer.
    static LWOSCData dataBlockFromInt(std::int32_t anInt);
    static LWOSCData dataBlockFromUInt(std::uint32_t anInt);
    static LWOSCData dataBlockFromFloat(float aFloat);
    static LWOSCData dataBlockFromString(std::string_view aString);
    static LWOSCData dataBlockFromBlob(LWOSCBytes someData);
    // The OSC string rule: a copy followed by 1 to 4 NUL bytes.
    static LWOSCData paddedDataFromData(LWOSCBytes someData);
    static LWOSCData ntpTimestampForImmediate();
    static LWOSCData ntpTimestampFromNSDate(double aDate);

    // Decoders; each reads from the start of the buffer; short input gives 0,
    // 0.0 or no blob.
    static std::int32_t intFromDataBlock(LWOSCBytes someData);
    static std::uint32_t uIntFromDataBlock(LWOSCBytes someData);
    static float floatFromDataBlock(LWOSCBytes someData);
    static std::string stringFromDataBlock(LWOSCBytes someData);
    static std::optional<LWOSCData> blobFromDataBlock(LWOSCBytes someData);
    static double dateFromNTPTimestamp(LWOSCBytes someData);

    // Building blocks for encoding in place (the packet classes write one
    // buffer sized up front).
    static std::uint64_t ntpTimeTagFromDate(double aDate);
    static std::string asciiFromUTF8(std::string_view text);
    static bool isASCII(std::string_view text);
    // Bytes of an OSC string of `length` characters: terminator and padding.
    static constexpr std::size_t paddedStringSize(std::size_t length) { return (length / 4 + 1) * 4; }
    static constexpr std::size_t paddedBlobSize(std::size_t length) { return 4 + (length + 3) / 4 * 4; }
    static std::uint8_t* writeUInt32(std::uint8_t* out, std::uint32_t value) {
        out[0] = static_cast<std::uint8_t>(value >> 24);
        out[1] = static_cast<std::uint8_t>(value >> 16);
        out[2] = static_cast<std::uint8_t>(value >> 8);
        out[3] = static_cast<std::uint8_t>(value);
        return out + 4;
    }
    static std::uint8_t* writeUInt64(std::uint8_t* out, std::uint64_t value) {
        writeUInt32(out, static_cast<std::uint32_t>(value >> 32));
        return writeUInt32(out + 4, static_cast<std::uint32_t>(value));
    }
    // Copies `length` bytes and pads with NULs to paddedStringSize(length).
    static std::uint8_t* writePaddedString(std::uint8_t* out, const char* text, std::size_t length) {
        std::size_t total = paddedStringSize(length);
        std::memcpy(out, text, length);
        std::memset(out + length, 0, total - length);
        return out + total;
    }
};
