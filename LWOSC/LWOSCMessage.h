#pragma once
// One OSC message: an address and typed arguments, in argument order.
//
// Wire form: the address as an OSC string; then, if there is at least one
// argument, the type tag string ("," and one tag per argument) as an OSC
// string and every argument's bytes back to back. A message without arguments
// is its address alone, with no type tag string at all.
//
// Arguments are held by shared reference and encoded from their bytes at
// encoding time, so a change to an attached argument shows in the next
// encoding.

#include "LWOSC/LWOSCAddress.h"
#include "LWOSC/LWOSCArgument.h"
#include "LWOSC/LWOSCPacket.h"

#include <memory>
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

    // Null arguments are ignored.
    void attachArgument(LWOSCArgumentRef anArgument);
    void attachArguments(const std::vector<LWOSCArgumentRef>& anArray);
    // Shorthands: attach argumentWithInt/Float/String() of the value.
    void attachIntValue(std::int32_t anInt) { attachArgument(LWOSCArgument::argumentWithInt(anInt)); }
    void attachFloatValue(float aFloat) { attachArgument(LWOSCArgument::argumentWithFloat(aFloat)); }
    void attachStringValue(std::string_view aString) { attachArgument(LWOSCArgument::argumentWithString(aString)); }
    // Room for `count` arguments in all, so that attaching does not regrow.
    void reserveArguments(std::size_t count) { _arguments.reserve(count); }

    const LWOSCArgumentList& arguments() const { return _arguments; }
    std::vector<LWOSCObjectRef> attachedObjects() const override;

    std::string typeTagString() const;

    std::size_t encodedSize() const override;
    std::uint8_t* encodeInto(std::uint8_t* out) const override;
    std::string stringRepresentation() const override;

protected:
    void acceptObject(const LWOSCObjectRef& anObject) override;
    void reserveObjects(std::size_t count) override { _arguments.reserve(_arguments.size() + count); }

private:
    LWOSCAddressRef _address;
    LWOSCArgumentList _arguments;
};
