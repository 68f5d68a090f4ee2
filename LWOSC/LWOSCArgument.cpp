#include "LWOSC/LWOSCArgument.h"

#include "LWOSC/LWOSCPool.h"

#include <bit>
#include <cstdio>

namespace {

// A byte buffer as "<0a0b0c0d 0e>": hex, a blank after every four bytes.
std::string hexText(const LWOSCData& data) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i != 0 && i % 4 == 0) text.push_back(' ');
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0xF]);
    }
    text.push_back('>');
    return text;
}

} // namespace

LWOSCArgumentRef LWOSCArgument::argumentWithString(const char* aString) {
    if (aString == nullptr) return nullptr;
    return argumentWithString(std::string_view(aString));
}

LWOSCArgumentRef LWOSCArgument::argumentWithString(std::string_view aString) {
    auto argument = LWOSCMakeShared<LWOSCArgument>();
    argument->setStringValue(aString);
    return argument;
}

LWOSCArgumentRef LWOSCArgument::argumentWithInt(std::int32_t anInt) {
    auto argument = LWOSCMakeShared<LWOSCArgument>();
    argument->setIntValue(anInt);
    return argument;
}

LWOSCArgumentRef LWOSCArgument::argumentWithFloat(float aFloat) {
    auto argument = LWOSCMakeShared<LWOSCArgument>();
    argument->setFloatValue(aFloat);
    return argument;
}

LWOSCArgumentRef LWOSCArgument::argumentWithDataBlob(LWOSCBytes someData) {
    auto argument = LWOSCMakeShared<LWOSCArgument>();
    argument->setDataBlobValue(someData);
    return argument;
}

std::uint8_t* LWOSCArgument::prepare(std::size_t size) {
    _size = static_cast<std::uint32_t>(size);
    if (size <= kInlineCapacity) {
        _heap.reset();
        return _inline;
    }
    _heap = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    return _heap.get();
}

void LWOSCArgument::setStringValue(std::string_view aString) {
    _type = 's';
    if (LWOSCDataUtilities::isASCII(aString)) {
        LWOSCDataUtilities::writePaddedString(prepare(LWOSCDataUtilities::paddedStringSize(aString.size())),
                                              aString.data(), aString.size());
        return;
    }
    std::string ascii = LWOSCDataUtilities::asciiFromUTF8(aString);
    LWOSCDataUtilities::writePaddedString(prepare(LWOSCDataUtilities::paddedStringSize(ascii.size())),
                                          ascii.data(), ascii.size());
}

void LWOSCArgument::setIntValue(std::int32_t anInt) {
    _type = 'i';
    LWOSCDataUtilities::writeUInt32(prepare(4), static_cast<std::uint32_t>(anInt));
}

void LWOSCArgument::setFloatValue(float aFloat) {
    _type = 'f';
    LWOSCDataUtilities::writeUInt32(prepare(4), std::bit_cast<std::uint32_t>(aFloat));
}

void LWOSCArgument::setDataBlobValue(LWOSCBytes someData) {
    _type = 'b';
    std::uint8_t* out = prepare(LWOSCDataUtilities::paddedBlobSize(someData.size()));
    out = LWOSCDataUtilities::writeUInt32(out, static_cast<std::uint32_t>(someData.size()));
    if (!someData.empty()) std::memcpy(out, someData.data(), someData.size());
    std::memset(out + someData.size(), 0, _size - 4 - someData.size());
}

void LWOSCArgument::setData(LWOSCBytes someData) {
    std::uint8_t* out = prepare(someData.size());
    if (!someData.empty()) std::memcpy(out, someData.data(), someData.size());
}

std::string LWOSCArgument::stringValue() const { return LWOSCDataUtilities::stringFromDataBlock(data()); }
std::int32_t LWOSCArgument::intValue() const { return LWOSCDataUtilities::intFromDataBlock(data()); }
float LWOSCArgument::floatValue() const { return LWOSCDataUtilities::floatFromDataBlock(data()); }
std::optional<LWOSCData> LWOSCArgument::dataBlobValue() const {
    return LWOSCDataUtilities::blobFromDataBlock(data());
}

std::uint8_t* LWOSCArgument::encodeIntoSlow(std::uint8_t* out) const {
    if (_size != 0) std::memcpy(out, bytes(), _size);
    return out + _size;
}

std::string LWOSCArgument::description() const {
    char head[64];
    switch (_type) {
    case 's':
        return std::string(1, _type) + " { " + stringValue() + " }";
    case 'i':
        std::snprintf(head, sizeof head, "%c { %d }", _type, intValue());
        return head;
    case 'f':
        std::snprintf(head, sizeof head, "%c { %f }", _type, static_cast<double>(floatValue()));
        return head;
    case 'b': {
        auto blob = dataBlobValue();
        return std::string(1, _type) + " { " + (blob ? hexText(*blob) : std::string("(null)")) + " }";
    }
    default:
        return "no arg value";
    }
}
