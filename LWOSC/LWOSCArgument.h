#pragma once
// One typed argument of an OSC message: a type tag and the argument's bytes
// exactly as they go on the wire, made when the value is set. The getters
// decode those bytes again and do not look at the type, so a getter of another
// type reinterprets the same bytes ('i' 1065353216 reads as 1.0f).

#include "LWOSC/LWOSCDataUtilities.h"
#include "LWOSC/LWOSCObject.h"

#include <cstdint>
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

    // Each sets the type and replaces the bytes with the value's encoding.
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
    // The encoded bytes, taken as they are (no check against the type).
    const LWOSCData& data() const { return _data; }
    void setData(LWOSCData someData) { _data = std::move(someData); }

    const LWOSCData& packetizedData() const { return _data; }
    std::string description() const override;

private:
    char _type = 0;
    LWOSCData _data;
};
