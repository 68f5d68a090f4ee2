#pragma once
// One typed argument of an OSC message: a type tag and the argument's bytes
// exactly as they go on the wire, made when the value is set. The getters
// decode those bytes again and do not look at the type, so a getter of another
// type reinterprets the same bytes ('i' 1065353216 reads as 1.0f).
//
// Up to 16 bytes (every int and float, strings of up to 15 characters) live
// inside the object; longer strings and blobs go to one heap block.

#include "LWOSC/LWOSCDataUtilities.h"
#include "LWOSC/LWOSCObject.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class LWOSCArgument;
using LWOSCArgumentRef = std::shared_ptr<LWOSCArgument>;

class LWOSCArgument : public LWOSCObject {
public:
    // A null C string gives no argument; the others always give one.
    static LWOSCArgumentRef argumentWithString(const char* aString);
    static LWOSCArgumentRef argumentWithString(std::string_view aString);
    static LWOSCArgumentRef argumentWithInt(std::int32_t anInt);
    static LWOSCArgumentRef argumentWithFloat(float aFloat);
    static LWOSCArgumentRef argumentWithDataBlob(LWOSCBytes someData);

    LWOSCArgument() = default;
    LWOSCArgument(const LWOSCArgument&) = delete;
    LWOSCArgument& operator=(const LWOSCArgument&) = delete;

    void setStringValue(std::string_view aString);
    void setIntValue(std::int32_t anInt);
    void setFloatValue(float aFloat);
    void setDataBlobValue(LWOSCBytes someData);

    std::string stringValue() const;
    std::int32_t intValue() const;
    float floatValue() const;
    std::optional<LWOSCData> dataBlobValue() const;

    char type() const { return _type; }
    void setType(char type) { _type = type; }
    // The encoded bytes. setData copies them into the argument.
    LWOSCBytes data() const { return {bytes(), _size}; }
    void setData(LWOSCBytes someData);

    LWOSCData packetizedData() const { return LWOSCData(bytes(), bytes() + _size); }
    std::size_t encodedSize() const { return _size; }
    std::uint8_t* encodeInto(std::uint8_t* out) const {
        // Ints, floats and short words: fixed-size copies, no library call.
        switch (_size) {
        case 4: std::memcpy(out, _inline, 4); return out + 4;
        case 8: std::memcpy(out, _inline, 8); return out + 8;
        case 12: std::memcpy(out, _inline, 12); return out + 12;
        case 16: std::memcpy(out, _inline, 16); return out + 16;
        default: return encodeIntoSlow(out);
        }
    }
    std::string description() const override;

private:
    static constexpr std::size_t kInlineCapacity = 16;

    std::uint8_t* prepare(std::size_t size);
    std::uint8_t* encodeIntoSlow(std::uint8_t* out) const;
    const std::uint8_t* bytes() const { return _heap ? _heap.get() : _inline; }

    char _type = 0;
    std::uint32_t _size = 0;
    std::uint8_t _inline[kInlineCapacity];   // the first _size bytes are valid
    std::unique_ptr<std::uint8_t[]> _heap;
};
