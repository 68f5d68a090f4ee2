#include "LWOSC/LWOSCMessage.h"

#include <bit>

namespace {

constexpr std::size_t kEmptyAddressSize = 4;   // "" as an OSC string
constexpr std::size_t kMaxValueBytes = 16;

} // namespace

LWOSCMessage::EntryList::~EntryList() {
    for (Entry& entry : *this) entry.~Entry();
    if (_capacity != kInlineEntries) LWOSCPool::deallocate(_data, _capacity * sizeof(Entry));
}

void LWOSCMessage::EntryList::grow(std::size_t capacity) {
    auto* grown = static_cast<Entry*>(LWOSCPool::allocate(capacity * sizeof(Entry)));
    for (std::size_t i = 0; i < _size; ++i) {
        new (grown + i) Entry(std::move(_data[i]));
        _data[i].~Entry();
    }
    if (_capacity != kInlineEntries) LWOSCPool::deallocate(_data, _capacity * sizeof(Entry));
    _data = grown;
    _capacity = capacity;
}

LWOSCMessageRef LWOSCMessage::messageWithLWOSCAddress(const LWOSCAddressRef& anAddress) {
    if (!anAddress) return nullptr;
    return LWOSCMakeShared<LWOSCMessage>(anAddress);
}

void LWOSCMessage::attachArgument(LWOSCArgumentRef anArgument) {
    if (!anArgument) return;
    _entries.emplace_back(std::move(anArgument));
    ++_objectEntries;
}

void LWOSCMessage::attachArguments(const std::vector<LWOSCArgumentRef>& anArray) {
    _entries.reserve(_entries.size() + anArray.size());
    for (const LWOSCArgumentRef& argument : anArray) attachArgument(argument);
}

void LWOSCMessage::attachStringValue(std::string_view aString) {
    std::size_t size = LWOSCDataUtilities::paddedStringSize(aString.size());
    if (size > kMaxValueBytes || !LWOSCDataUtilities::isASCII(aString)) {
        attachArgument(LWOSCArgument::argumentWithString(aString));
        return;
    }
    LWOSCDataUtilities::writePaddedString(appendValueEntry('s', size).bytes, aString.data(), aString.size());
}

void LWOSCMessage::acceptObject(const LWOSCObjectRef& anObject) {
    if (auto argument = std::dynamic_pointer_cast<LWOSCArgument>(anObject)) attachArgument(std::move(argument));
}

const LWOSCArgumentRef& LWOSCMessage::objectFor(const Entry& entry) const {
    auto& mutableEntry = const_cast<Entry&>(entry);
    if (!mutableEntry.object) {
        auto argument = LWOSCMakeShared<LWOSCArgument>();
        argument->setType(entry.type);
        argument->setData(LWOSCBytes(entry.bytes, entry.size));
        mutableEntry.object = std::move(argument);
        _valueBytes -= entry.size;
        ++_objectEntries;
    }
    return mutableEntry.object;
}

LWOSCArgumentList LWOSCMessage::arguments() const {
    LWOSCArgumentList list;
    list.reserve(_entries.size());
    for (const Entry& entry : _entries) list.push_back(objectFor(entry));
    return list;
}

std::vector<LWOSCObjectRef> LWOSCMessage::attachedObjects() const {
    std::vector<LWOSCObjectRef> list;
    list.reserve(_entries.size());
    for (const Entry& entry : _entries) list.push_back(objectFor(entry));
    return list;
}

std::string LWOSCMessage::typeTagString() const {
    std::string tags(1, ',');
    for (const Entry& entry : _entries) tags.push_back(entry.typeTag());
    return tags;
}

std::size_t LWOSCMessage::encodedSize() const {
    std::size_t size = _address ? _address->encodedSize() : kEmptyAddressSize;
    if (_entries.empty()) return size;
    size += LWOSCDataUtilities::paddedStringSize(1 + _entries.size()) + _valueBytes;
    if (_objectEntries != 0)
        for (const Entry& entry : _entries)
            if (entry.object) size += entry.object->encodedSize();
    return size;
}

std::uint8_t* LWOSCMessage::encodeInto(std::uint8_t* out) const {
    if (_address) {
        out = _address->encodeInto(out);
    } else {
        std::memset(out, 0, kEmptyAddressSize);
        out += kEmptyAddressSize;
    }
    // The range is read once: the byte writes below may alias anything.
    const Entry* const first = _entries.data();
    const Entry* const last = first + _entries.size();
    if (first == last) return out;
    // The type tag string, written in place: ",", the tags, 1 to 4 NULs.
    const std::size_t tagsSize = LWOSCDataUtilities::paddedStringSize(1 + static_cast<std::size_t>(last - first));
    std::memset(out, 0, tagsSize);
    std::uint8_t* tag = out;
    *tag++ = ',';
    for (const Entry* entry = first; entry != last; ++entry) *tag++ = static_cast<std::uint8_t>(entry->typeTag());
    out += tagsSize;
    for (const Entry* entry = first; entry != last; ++entry) out = entry->encodeInto(out);
    return out;
}

std::string LWOSCMessage::stringRepresentation() const {
    std::string text = "MESSAGE:\naddress:";
    if (_address) text += _address->address();
    text += "\n types:";
    text += typeTagString();
    for (const Entry& entry : _entries) {
        text.push_back('\n');
        if (entry.object) {
            text += entry.object->description();
        } else {
            LWOSCArgument value;
            value.setType(entry.type);
            value.setData(LWOSCBytes(entry.bytes, entry.size));
            text += value.description();
        }
    }
    return text;
}
