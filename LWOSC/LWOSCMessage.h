#pragma once
// One OSC message: an address and typed arguments, in argument order.
//
// Wire form: the address as an OSC string; then, if there is at least one
// argument, the type tag string ("," and one tag per argument) as an OSC
// string and every argument's bytes back to back. A message without arguments
// is its address alone, with no type tag string at all.
//
// Storage: an argument attached as an object (attachArgument) is held by
// shared reference and encoded from its bytes at encoding time, so later
// changes to it show in the next encoding. An argument attached as a value
// (attachIntValue and friends) is kept as its encoded bytes inside the
// message's own argument list, with no object of its own, until somebody asks
// for the arguments as objects: then the message makes one LWOSCArgument per
// such value, once, and holds that object from then on. The bytes on the wire
// are the same either way; a TUIO frame so needs a handful of allocations
// instead of one per argument.

#include "LWOSC/LWOSCAddress.h"
#include "LWOSC/LWOSCArgument.h"
#include "LWOSC/LWOSCPacket.h"
#include "LWOSC/LWOSCPool.h"

#include <bit>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

class LWOSCMessage;
using LWOSCMessageRef = std::shared_ptr<LWOSCMessage>;
using LWOSCArgumentList = std::vector<LWOSCArgumentRef>;

class LWOSCMessage : public LWOSCPacket {
public:
    // No message without an address.
    static LWOSCMessageRef messageWithLWOSCAddress(const LWOSCAddressRef& anAddress);

    explicit LWOSCMessage(LWOSCAddressRef anAddress) : _address(std::move(anAddress)) {}

    const LWOSCAddressRef& address() const { return _address; }
    void setAddress(LWOSCAddressRef anAddress) { _address = std::move(anAddress); }

    void attachArgument(LWOSCArgumentRef anArgument);
    void attachArguments(const std::vector<LWOSCArgumentRef>& anArray);
    // An argument of that value, as argumentWith...() would make it.
    void attachIntValue(std::int32_t anInt) {
        LWOSCDataUtilities::writeUInt32(appendValueEntry('i', 4).bytes, static_cast<std::uint32_t>(anInt));
    }
    void attachFloatValue(float aFloat) {
        LWOSCDataUtilities::writeUInt32(appendValueEntry('f', 4).bytes, std::bit_cast<std::uint32_t>(aFloat));
    }
    void attachStringValue(std::string_view aString);
    // Room for `count` arguments in all, so that attaching does not regrow.
    void reserveArguments(std::size_t count) { _entries.reserve(count); }

    std::size_t argumentCount() const { return _entries.size(); }
    // The arguments as objects, in order (values attached as values become
    // objects here, once).
    LWOSCArgumentList arguments() const;
    std::vector<LWOSCObjectRef> attachedObjects() const override;

    std::string typeTagString() const;

    std::size_t encodedSize() const override;
    std::uint8_t* encodeInto(std::uint8_t* out) const override;
    std::string stringRepresentation() const override;

protected:
    void acceptObject(const LWOSCObjectRef& anObject) override;
    void reserveObjects(std::size_t count) override { _entries.reserve(_entries.size() + count); }

private:
    // One argument: an object, or (object null) a type and up to 16 bytes.
    struct Entry {
        explicit Entry(LWOSCArgumentRef argument) : object(std::move(argument)) {}
        // `bytes` is left for the caller to fill with `valueSize` bytes.
        Entry(char valueType, std::size_t valueSize) : type(valueType), size(static_cast<std::uint8_t>(valueSize)) {}

        LWOSCArgumentRef object;
        char type = 0;
        std::uint8_t size = 0;
        std::uint8_t bytes[16];

        char typeTag() const { return object ? object->type() : type; }
        std::size_t encodedSize() const { return object ? object->encodedSize() : size; }
        std::uint8_t* encodeInto(std::uint8_t* out) const {
            if (object) return object->encodeInto(out);
            // Fixed-size copies (value sizes are multiples of 4 up to 16): no
            // library call for the few bytes of an int, a float or a word.
            switch (size) {
            case 4: std::memcpy(out, bytes, 4); break;
            case 8: std::memcpy(out, bytes, 8); break;
            case 12: std::memcpy(out, bytes, 12); break;
            case 16: std::memcpy(out, bytes, 16); break;
            default: std::memcpy(out, bytes, size); break;
            }
            return out + size;
        }
    };
    Entry& appendValueEntry(char type, std::size_t size) {
        _valueBytes += size;
        return _entries.emplace_back(type, size);
    }
    const LWOSCArgumentRef& objectFor(const Entry& entry) const;

    // The argument list: up to kInlineEntries inside the message itself (a
    // TUIO set message has 7), beyond that one block from the pool.
    class EntryList {
    public:
        EntryList() = default;
        EntryList(const EntryList&) = delete;
        EntryList& operator=(const EntryList&) = delete;
        ~EntryList();
        template <class... Args>
        Entry& emplace_back(Args&&... args) {
            if (_size == _capacity) grow(_capacity * 2);
            return *new (_data + _size++) Entry(std::forward<Args>(args)...);
        }
        void reserve(std::size_t capacity) {
            if (capacity > _capacity) grow(capacity);
        }
        Entry* data() const { return _data; }
        std::size_t size() const { return _size; }
        bool empty() const { return _size == 0; }
        Entry* begin() const { return _data; }
        Entry* end() const { return _data + _size; }

    private:
        static constexpr std::size_t kInlineEntries = 8;
        void grow(std::size_t capacity);
        alignas(Entry) unsigned char _inline[kInlineEntries * sizeof(Entry)];
        Entry* _data = reinterpret_cast<Entry*>(_inline);
        std::size_t _size = 0;
        std::size_t _capacity = kInlineEntries;
    };

    LWOSCAddressRef _address;
    // Mutable: turning a value into its object, on demand, keeps the bytes.
    mutable EntryList _entries;
    mutable std::size_t _valueBytes = 0;
    mutable std::size_t _objectEntries = 0;
};
