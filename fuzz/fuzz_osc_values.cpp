// The single-value OSC decoders on arbitrary bytes. Besides not crashing, each
// decoded value must survive a round trip through its encoder.
#include "LWOSC/LWOSCDataUtilities.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// Traps by itself rather than through assert, so the checks also hold in builds that define
// NDEBUG.
void require(bool condition) {
    if (!condition) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LWOSCBytes bytes(data, size);
    using U = LWOSCDataUtilities;

    std::int32_t i = U::intFromDataBlock(bytes);
    // The size test comes first so that memcmp never reads past the end of a short input; such
    // input only has to decode without crashing.
    require(size < 4 || std::memcmp(U::dataBlockFromInt(i).data(), data, 4) == 0);
    float f = U::floatFromDataBlock(bytes);
    // NaN is let through because it compares unequal even to itself.
    require(size < 4 || std::isnan(f) || U::floatFromDataBlock(U::dataBlockFromFloat(f)) == f);

    std::string text = U::stringFromDataBlock(bytes);
    require(U::isASCII(text));
    LWOSCData encoded = U::dataBlockFromString(text);
    require(encoded.size() % 4 == 0);
    // Compares the decoded texts, not the input bytes, which need not be in the encoder's form.
    require(U::stringFromDataBlock(encoded) == text);

    if (auto blob = U::blobFromDataBlock(bytes)) {
        LWOSCData again = U::dataBlockFromBlob(*blob);
        require(again.size() % 4 == 0);
        require(U::blobFromDataBlock(again) == blob);
    }

    double date = U::dateFromNTPTimestamp(bytes);
    require(std::isfinite(date));
    return 0;
}
