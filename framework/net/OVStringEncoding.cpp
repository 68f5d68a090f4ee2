/*
 * Converts between UTF-8 text and UTF-8, ASCII or Latin-1 bytes, one code point at a time. Both
 * directions are strict: the first malformed sequence or unrepresentable character discards the
 * whole result. nextCodePoint() checks UTF-8 input for both, while the character count looks at
 * byte patterns and validates nothing.
 */
#include "framework/net/OVStringEncoding.h"

namespace {

// Decodes one UTF-8 sequence at `i`, advancing it; false when malformed.
bool nextCodePoint(const uint8_t* s, size_t length, size_t& i, uint32_t& codePoint) {
    const uint8_t lead = s[i];
    size_t extra = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        codePoint = lead & 0x1F, extra = 1, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        codePoint = lead & 0x0F, extra = 2, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        codePoint = lead & 0x07, extra = 3, minimum = 0x10000;
    } else {
        return false;
    }
    // A sequence cut off by the end of the input fails here, before its missing bytes are read.
    // The subtraction cannot wrap because callers pass i < length.
    if (length - i - 1 < extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return false;
        codePoint = (codePoint << 6) | (s[i + k] & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the two-byte minimum of 0x80.
    // Values past U+10FFFF and the surrogate range are refused too.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    i += extra + 1;
    return true;
}

// Writes at most two bytes, which is enough because the caller passes a single byte: 0xE9 becomes
// C3 A9.
void appendUTF8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::optional<std::string> OVStringDecode(const uint8_t* bytes, size_t length, OVStringEncoding encoding) {
    if (bytes == nullptr) return length == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        if (encoding == OVStringEncoding::UTF8) {
            uint32_t codePoint = 0;
            const size_t start = i;
            if (!nextCodePoint(bytes, length, i, codePoint)) return std::nullopt;
            out.append(reinterpret_cast<const char*>(bytes + start), i - start);
            continue;
        }
        if (encoding == OVStringEncoding::ASCII && bytes[i] >= 0x80) return std::nullopt;
        appendUTF8(out, bytes[i++]);
    }
    return out;
}

std::optional<std::vector<uint8_t>> OVStringEncode(const std::string& text, OVStringEncoding encoding) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<uint8_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        uint32_t codePoint = 0;
        if (!nextCodePoint(s, text.size(), i, codePoint)) return std::nullopt;
        if (encoding == OVStringEncoding::UTF8) {
            out.insert(out.end(), s + start, s + i);
        } else {
            const uint32_t limit = encoding == OVStringEncoding::ASCII ? 0x80 : 0x100;
            // ASCII ends at 0x7F and Latin-1 at 0xFF, where the code point is itself the byte to
            // write.
            if (codePoint >= limit) return std::nullopt;
            out.push_back(static_cast<uint8_t>(codePoint));
        }
    }
    return out;
}

size_t OVStringCharacterCount(const std::string& text) {
    size_t count = 0;
    // Continuation bytes (10xxxxxx) are skipped, so C3 A9 counts as one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}
