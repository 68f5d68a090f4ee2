/*
 * Pins the conversions between plain values and OSC data blocks: big-endian numbers, zero-padded
 * strings, length-prefixed blobs and 8-byte NTP time tags. Encoders are compared with literal
 * bytes first, and decoders are then fed both encoder output and hand-made blocks. Short or
 * inconsistent input has to give zero, an empty string or no value.
 */
#include "LWOSC/LWOSCDataUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using U = LWOSCDataUtilities;

LWOSCData bytesOf(std::initializer_list<int> values) {
    LWOSCData data;
    for (int v : values) data.push_back(static_cast<std::uint8_t>(v));
    return data;
}

// Takes a std::string and copies by its length, so zeros inside the text survive.
LWOSCData textBytes(const std::string& text) { return LWOSCData(text.begin(), text.end()); }

struct EncodingCase {
    const char* name;
    LWOSCData encoded;
    LWOSCData expected;
};

TEST(LWOSCDataUtilities, EncodersGiveTheWireBytes) {
    // A string whose length is a multiple of four still gets a whole zero block as its terminator
    // ("fseq" takes 8 bytes), while a blob of 4 gets no padding. NTP seconds count from 1900,
    // which puts the 2001 reference date at 3187296000, or 0xbdfa4700. For -0.25 the seconds drop
    // by one and the fraction becomes 0.75, or 0xc0000000.
    const EncodingCase cases[] = {
        {"int -1", U::dataBlockFromInt(-1), bytesOf({0xff, 0xff, 0xff, 0xff})},
        {"int 5", U::dataBlockFromInt(5), bytesOf({0, 0, 0, 5})},
        {"uint 0x01020304", U::dataBlockFromUInt(0x01020304u), bytesOf({1, 2, 3, 4})},
        {"float 0.25", U::dataBlockFromFloat(0.25f), bytesOf({0x3e, 0x80, 0, 0})},
        {"float 1.0", U::dataBlockFromFloat(1.0f), bytesOf({0x3f, 0x80, 0, 0})},
        {"string #bundle", U::dataBlockFromString("#bundle"), bytesOf({'#', 'b', 'u', 'n', 'd', 'l', 'e', 0})},
        {"string fseq", U::dataBlockFromString("fseq"), bytesOf({'f', 's', 'e', 'q', 0, 0, 0, 0})},
        {"string empty", U::dataBlockFromString(""), bytesOf({0, 0, 0, 0})},
        {"string non-ASCII", U::dataBlockFromString("a\xc3\xa9" "b"), bytesOf({'a', '?', 'b', 0})},
        {"string stray byte", U::dataBlockFromString("\xff\xe2\x82"), bytesOf({'?', '?', '?', 0})},
        {"string 4-byte UTF-8", U::dataBlockFromString("\xf0\x9f\x98\x80x"), bytesOf({'?', 'x', 0, 0})},
        {"padded empty", U::paddedDataFromData({}), bytesOf({0, 0, 0, 0})},
        {"padded 5", U::paddedDataFromData(bytesOf({1, 2, 3, 4, 5})), bytesOf({1, 2, 3, 4, 5, 0, 0, 0})},
        {"blob 4", U::dataBlockFromBlob(bytesOf({1, 2, 3, 4})), bytesOf({0, 0, 0, 4, 1, 2, 3, 4})},
        {"blob 5", U::dataBlockFromBlob(bytesOf({1, 2, 3, 4, 5})), bytesOf({0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0})},
        {"blob empty", U::dataBlockFromBlob({}), bytesOf({0, 0, 0, 0})},
        {"immediate", U::ntpTimestampForImmediate(), bytesOf({0, 0, 0, 0, 0, 0, 0, 1})},
        {"reference date", U::ntpTimestampFromNSDate(0.0), bytesOf({0xbd, 0xfa, 0x47, 0, 0, 0, 0, 0})},
        {"half a second", U::ntpTimestampFromNSDate(0.5), bytesOf({0xbd, 0xfa, 0x47, 0, 0x80, 0, 0, 0})},
        {"before the reference", U::ntpTimestampFromNSDate(-0.25), bytesOf({0xbd, 0xfa, 0x46, 0xff, 0xc0, 0, 0, 0})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.encoded, c.expected) << c.name;
}

TEST(LWOSCDataUtilities, DecodersReadWhatTheEncodersWrote) {
    LWOSCData minusOne = U::dataBlockFromInt(-1);
    EXPECT_EQ(U::intFromDataBlock(minusOne), -1);
    EXPECT_EQ(U::uIntFromDataBlock(minusOne), 4294967295u);
    EXPECT_EQ(U::floatFromDataBlock(U::dataBlockFromFloat(-3.5f)), -3.5f);
    EXPECT_EQ(U::stringFromDataBlock(textBytes(std::string("fseq\0\0\0\0", 8))), "fseq");
    // Leading and trailing zeros are stripped but the inner one stays. The explicit lengths are
    // needed because a literal would otherwise end at its first zero.
    EXPECT_EQ(U::stringFromDataBlock(textBytes(std::string("\0a\0b\0\0", 6))), std::string("a\0b", 3));
    EXPECT_EQ(U::stringFromDataBlock(bytesOf({'a', 0xe9, 0})), "a?");

    // Extra bytes after the value are ignored.
    EXPECT_EQ(U::intFromDataBlock(bytesOf({0, 0, 1, 0, 9, 9})), 256);
    auto blob = U::blobFromDataBlock(U::dataBlockFromBlob(bytesOf({7, 8, 9, 10, 11})));
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(*blob, bytesOf({7, 8, 9, 10, 11}));
    auto emptyBlob = U::blobFromDataBlock(U::dataBlockFromBlob({}));
    ASSERT_TRUE(emptyBlob.has_value());
    EXPECT_TRUE(emptyBlob->empty());
}

TEST(LWOSCDataUtilities, ShortOrInconsistentInputGivesNeutralValues) {
    EXPECT_EQ(U::intFromDataBlock(bytesOf({1, 2, 3})), 0);
    EXPECT_EQ(U::uIntFromDataBlock(bytesOf({1, 2, 3})), 0u);
    EXPECT_EQ(U::floatFromDataBlock(bytesOf({0x3f})), 0.0f);
    // The length says 10 but 8 bytes follow, so there is no blob, rather than a shortened one.
    EXPECT_FALSE(U::blobFromDataBlock(bytesOf({0, 0, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8})).has_value());
    // A length with all bits set must not pass the size check by wrapping or by turning negative.
    EXPECT_FALSE(U::blobFromDataBlock(bytesOf({0xff, 0xff, 0xff, 0xff, 1})).has_value());
    EXPECT_FALSE(U::blobFromDataBlock(bytesOf({0, 0})).has_value());
    EXPECT_EQ(U::stringFromDataBlock({}), "");
}

TEST(LWOSCDataUtilities, TimeTagsRoundTripAndImmediateIsDistantPast) {
    EXPECT_EQ(U::dateFromNTPTimestamp(U::ntpTimestampForImmediate()), kLWOSCDistantPast);
    // 2147483647.999 lies 5334779647 s after 1900, more than 32 bits hold, so it comes back only
    // if decoding allows for the wrapped seconds.
    const double dates[] = {0.0, 0.5, 1e-9, -0.25, 820000000.123456, 2147483647.999, -2147483648.0, 1.0e9 + 1.0 / 3};
    for (double date : dates) {
        double back = U::dateFromNTPTimestamp(U::ntpTimestampFromNSDate(date));
        // One unit of the 32-bit fraction is 2^-32 s; the second term allows for the rounding of a
        // double at large dates.
        EXPECT_NEAR(back, date, std::ldexp(1.0, -32) + std::abs(date) * 1e-15) << date;
    }
}

} // namespace
