#pragma once
// Text encodings of the socket string operations. Strings inside the framework
// are UTF-8; these convert between them and the bytes on the wire. Any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class OVStringEncoding { UTF8, ASCII, ISOLatin1 };

// The bytes decoded into UTF-8, or nothing when they are not valid in `encoding`.
std::optional<std::string> OVStringDecode(const uint8_t* bytes, size_t length, OVStringEncoding encoding);
// The UTF-8 text encoded, or nothing when it cannot be represented (or is not valid UTF-8).
std::optional<std::vector<uint8_t>> OVStringEncode(const std::string& text, OVStringEncoding encoding);
// Number of characters (code points) of a UTF-8 text.
size_t OVStringCharacterCount(const std::string& text);
