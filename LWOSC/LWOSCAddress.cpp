/*
 * Turns address text into the shared address object that messages hold. Each factory that yields
 * an address goes through the constructor into setAddress, which prepares the padded wire bytes up
 * front, leaving encodeInto a plain copy.
 */
#include "LWOSC/LWOSCAddress.h"

#include <cstring>

LWOSCAddressRef LWOSCAddress::addressWithString(const char* addressString) {
    if (addressString == nullptr) return nullptr;
    return addressWithString(std::string_view(addressString));
}

LWOSCAddressRef LWOSCAddress::addressWithString(std::string_view addressString) {
    return std::make_shared<LWOSCAddress>(addressString);
}

LWOSCAddressRef LWOSCAddress::addressWithArray(const std::vector<std::string>& addressArray) {
    std::string text;
    for (const std::string& component : addressArray) {
        text.push_back('/');
        text += component;
    }
    return addressWithString(std::string_view(text));
}

void LWOSCAddress::setAddress(std::string_view address) {
    _address.assign(address);
    std::string ascii = LWOSCDataUtilities::isASCII(address) ? _address : LWOSCDataUtilities::asciiFromUTF8(address);
    // Padding follows the converted length, not the UTF-8 length: 11 characters take 12 bytes and
    // 12 take 16, so at least one NUL always follows the text.
    _wire.assign(LWOSCDataUtilities::paddedStringSize(ascii.size()), '\0');
    ascii.copy(_wire.data(), ascii.size());
}

std::uint8_t* LWOSCAddress::encodeInto(std::uint8_t* out) const {
    std::memcpy(out, _wire.data(), _wire.size());
    return out + _wire.size();
}
