#pragma once
// Numbers for XML text without printf or streams, exactly as the printf
// conversions the Flash XML format is defined by would write them. Each comes
// twice: appended to a string, and written at a pointer into a buffer the
// caller has sized with the k...Chars bounds (the frame writer's form).

#include <cstddef>
#include <cstdint>
#include <string>

class OVFlashXMLText {
public:
    // Most characters the write...() functions write for one value.
    static constexpr std::size_t kMaxIntChars = 11;      // "-2147483648"
    static constexpr std::size_t kMaxUIntChars = 20;     // 2^64 - 1
    static constexpr std::size_t kMaxFloatChars = 48;    // "-3.40...e38" written out in full, "%f"

    // "%d", "%u" and "%qu".
    static void appendInt(std::string& text, std::int32_t value);
    static void appendUInt(std::string& text, std::uint64_t value);
    // "%f" of the float widened to double: six digits after the point, a
    // leading '-' for negative values (also -0.0), "nan"/"inf" as printf.
    //
    // A float times 10^6 is exact in double (24 + 14 significant bits), so
    // rounding that product to an integer in the default rounding mode gives
    // the digits printf gives, ties to even included. Values too large for
    // 64-bit fixed point, and non-finite ones, go through snprintf.
    static void appendFloat(std::string& text, float value);

    // The same at `out`; each answers the end of what it wrote.
    static char* writeInt(char* out, std::int32_t value);
    static char* writeUInt(char* out, std::uint64_t value);
    static char* writeFloat(char* out, float value);
};
