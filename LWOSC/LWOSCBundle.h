#pragma once
// One OSC bundle: a time stamp and a list of packets (messages, or bundles
// for nesting), in the order they appear on the wire.
//
// Wire form: "#bundle" as an OSC string, the 8-byte time tag, then for every
// element its length (4 bytes, big-endian) and its bytes; an element that
// gives no bytes (an empty nested bundle) is the length 0 alone. A bundle
// without elements gives no bytes at all. A bundle without a time stamp is
// stamped with the immediate time tag.

#include "LWOSC/LWOSCPacket.h"

#include <memory>
#include <optional>
#include <vector>

class LWOSCBundle;
using LWOSCBundleRef = std::shared_ptr<LWOSCBundle>;
using LWOSCPacketList = std::vector<LWOSCPacketRef>;

class LWOSCBundle : public LWOSCPacket {
public:
    // aDate: seconds since 2001-01-01 00:00:00 UTC, or none.
    static LWOSCBundleRef bundleWithTimestamp(std::optional<double> aDate);

    explicit LWOSCBundle(std::optional<double> aDate = std::nullopt) : _timeStamp(aDate) {}

    std::optional<double> timeStamp() const { return _timeStamp; }
    void setTimeStamp(std::optional<double> aDate) { _timeStamp = aDate; }

    // Appends an element; null and the bundle itself are ignored.
    void attachPacket(LWOSCPacketRef aPacket);
    void reservePackets(std::size_t count) { _packets.reserve(count); }
    const LWOSCPacketList& packets() const { return _packets; }
    std::vector<LWOSCObjectRef> attachedObjects() const override;

    std::size_t encodedSize() const override;
    std::uint8_t* encodeInto(std::uint8_t* out) const override;
    std::string stringRepresentation() const override;

protected:
    void acceptObject(const LWOSCObjectRef& anObject) override;
    void reserveObjects(std::size_t count) override { _packets.reserve(_packets.size() + count); }

private:
    std::optional<double> _timeStamp;
    LWOSCPacketList _packets;
};
