/*
 * Builds typed arguments and turns them back into values or debugging text. Each factory makes an
 * empty argument and calls the matching setter, which stores the type tag together with the
 * finished wire bytes. The getters decode those bytes afresh on every call, and description picks
 * its getter by the tag.
 */
#include "LWOSC/LWOSCArgument.h"

#include <cstdio>

namespace {

// A byte buffer as "<0a0b0c0d 0e>": hex, a blank after every four bytes.
std::string hexText(const LWOSCData& data) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "<";
    // The high four bits come first, so 0x0a prints as "0a"; empty data gives "<>".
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
    // Must come before the conversion below, because building a string_view from a null pointer is
    // undefined.
    if (aString == nullptr) return nullptr;
    return argumentWithString(std::string_view(aString));
}

LWOSCArgumentRef LWOSCArgument::argumentWithString(std::string_view aString) {
    auto argument = std::make_shared<LWOSCArgument>();
    argument->setStringValue(aString);
    return argument;
}

LWOSCArgumentRef LWOSCArgument::argumentWithInt(std::int32_t anInt) {
    auto argument = std::make_shared<LWOSCArgument>();
    argument->setIntValue(anInt);
    return argument;
}

LWOSCArgumentRef LWOSCArgument::argumentWithFloat(float aFloat) {
    auto argument = std::make_shared<LWOSCArgument>();
    argument->setFloatValue(aFloat);
    return argument;
}

LWOSCArgumentRef LWOSCArgument::argumentWithDataBlob(LWOSCBytes someData) {
    auto argument = std::make_shared<LWOSCArgument>();
    argument->setDataBlobValue(someData);
    return argument;
}

// The typed setters replace tag and bytes as a pair. setType and setData change only one of them,
// so a caller using those must keep the two matched.
void LWOSCArgument::setStringValue(std::string_view aString) {
    _type = 's';
    _data = LWOSCDataUtilities::dataBlockFromString(aString);
}

void LWOSCArgument::setIntValue(std::int32_t anInt) {
    _type = 'i';
    _data = LWOSCDataUtilities::dataBlockFromInt(anInt);
}

void LWOSCArgument::setFloatValue(float aFloat) {
    _type = 'f';
    _data = LWOSCDataUtilities::dataBlockFromFloat(aFloat);
}

void LWOSCArgument::setDataBlobValue(LWOSCBytes someData) {
    _type = 'b';
    _data = LWOSCDataUtilities::dataBlockFromBlob(someData);
}

std::string LWOSCArgument::stringValue() const { return LWOSCDataUtilities::stringFromDataBlock(_data); }
std::int32_t LWOSCArgument::intValue() const { return LWOSCDataUtilities::intFromDataBlock(_data); }
float LWOSCArgument::floatValue() const { return LWOSCDataUtilities::floatFromDataBlock(_data); }
std::optional<LWOSCData> LWOSCArgument::dataBlobValue() const { return LWOSCDataUtilities::blobFromDataBlock(_data); }

std::string LWOSCArgument::description() const {
    // Large enough for the longest number: the most negative float prints 39 digits, a sign and
    // six decimals, 53 characters with tag and braces. Strings and blobs have no such bound and
    // are built as std::string instead.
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
        // "(null)" appears when the bytes hold no complete blob, which setType or setData can
        // bring about; an empty blob prints "<>".
        return std::string(1, _type) + " { " + (blob ? hexText(*blob) : std::string("(null)")) + " }";
    }
    default:
        return "no arg value";
    }
}
