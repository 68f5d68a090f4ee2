/*
 * Gathers an address and its arguments and writes them as one OSC message. Values are already
 * encoded inside the address and the argument objects, so encoding here mainly lays their bytes
 * end to end, with the type tag string between them. encodedSize and encodeInto must follow the
 * same branches, because the caller's buffer is only as large as the first one reports.
 */
#include "LWOSC/LWOSCMessage.h"

#include <cstring>

namespace {

constexpr std::size_t kEmptyAddressSize = 4;   // "" as an OSC string

} // namespace

LWOSCMessageRef LWOSCMessage::messageWithLWOSCAddress(const LWOSCAddressRef& anAddress) {
    // Only this factory refuses a null address. The constructor and setAddress accept one, and
    // such a message encodes with an empty address.
    if (!anAddress) return nullptr;
    return std::make_shared<LWOSCMessage>(anAddress);
}

void LWOSCMessage::attachArgument(LWOSCArgumentRef anArgument) {
    if (anArgument) _arguments.push_back(std::move(anArgument));
}

void LWOSCMessage::attachArguments(const std::vector<LWOSCArgumentRef>& anArray) {
    _arguments.reserve(_arguments.size() + anArray.size());
    for (const LWOSCArgumentRef& argument : anArray) attachArgument(argument);
}

void LWOSCMessage::acceptObject(const LWOSCObjectRef& anObject) {
    // Objects of other kinds fail the cast and are dropped silently.
    if (auto argument = std::dynamic_pointer_cast<LWOSCArgument>(anObject)) attachArgument(std::move(argument));
}

std::vector<LWOSCObjectRef> LWOSCMessage::attachedObjects() const {
    return std::vector<LWOSCObjectRef>(_arguments.begin(), _arguments.end());
}

std::string LWOSCMessage::typeTagString() const {
    std::string tags(1, ',');
    for (const LWOSCArgumentRef& argument : _arguments) tags.push_back(argument->type());
    return tags;
}

std::size_t LWOSCMessage::encodedSize() const {
    std::size_t size = _address ? _address->encodedSize() : kEmptyAddressSize;
    if (_arguments.empty()) return size;
    // The 1 is the leading comma. With address "/a", an int and the string "hi", the size is 4 + 4
    // for ",is" + 4 + 4 = 16; a third argument would make the tag string 8 bytes.
    size += LWOSCDataUtilities::paddedStringSize(1 + _arguments.size());
    for (const LWOSCArgumentRef& argument : _arguments) size += argument->data().size();
    return size;
}

std::uint8_t* LWOSCMessage::encodeInto(std::uint8_t* out) const {
    if (_address) {
        out = _address->encodeInto(out);
    } else {
        std::memset(out, 0, kEmptyAddressSize);
        out += kEmptyAddressSize;
    }
    if (_arguments.empty()) return out;
    std::string tags = typeTagString();
    out = LWOSCDataUtilities::writePaddedString(out, tags.data(), tags.size());
    for (const LWOSCArgumentRef& argument : _arguments) {
        const LWOSCData& bytes = argument->data();
        // An argument whose value was never set has no bytes, and data() of an empty vector may be
        // null, which memcpy must not be given.
        if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
        out += bytes.size();
    }
    return out;
}

std::string LWOSCMessage::stringRepresentation() const {
    std::string text = "MESSAGE:\naddress:";
    if (_address) text += _address->address();
    text += "\n types:";
    // Without arguments this still shows ",", although the encoded message then has no tag string.
    text += typeTagString();
    for (const LWOSCArgumentRef& argument : _arguments) {
        text.push_back('\n');
        text += argument->description();
    }
    return text;
}
