#pragma once
// Appending numbers to XML text without printf or streams, exactly as the
// printf conversions the Flash XML format is defined by would write them.

#include <cstdint>
#include <string>

class OVFlashXMLText {
public:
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
};
