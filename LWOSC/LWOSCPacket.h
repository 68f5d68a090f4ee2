#pragma once
// Base of OSC messages and bundles: an ordered list of attached objects (the
// arguments of a message, the elements of a bundle) that encodes itself into
// the bytes of one datagram.
//
// Encoding computes the exact size first and writes into one buffer of that
// size; nothing is cached, so every call encodes the current contents.
// Not synchronised: one thread builds and encodes a packet.

#include "LWOSC/LWOSCDataUtilities.h"
#include "LWOSC/LWOSCObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LWOSCPacket;
using LWOSCPacketRef = std::shared_ptr<LWOSCPacket>;

class LWOSCPacket : public LWOSCObject {
public:
    LWOSCPacket() = default;
    LWOSCPacket(const LWOSCPacket&) = delete;
    LWOSCPacket& operator=(const LWOSCPacket&) = delete;

    // Appends in order. A packet holds objects of one kind (a message its
    // arguments, a bundle its packets); null and objects of another kind are
    // ignored, since they have no place on the wire. The base holds nothing.
    void attachObject(const LWOSCObjectRef& anObject);
    void attachObjects(const std::vector<LWOSCObjectRef>& anArray);
    // The attached objects in order (empty when nothing was attached).
    virtual std::vector<LWOSCObjectRef> attachedObjects() const { return {}; }

    // The encoded bytes; the base gives none.
    LWOSCData packetizedData() const;
    // The same bytes into a caller's buffer (resized to fit), so a sender can
    // reuse one buffer for every frame.
    void packetizedDataInto(LWOSCData& out) const;
    virtual std::size_t encodedSize() const { return 0; }
    // Writes exactly encodedSize() bytes; answers the end of what it wrote.
    virtual std::uint8_t* encodeInto(std::uint8_t* out) const { return out; }

    virtual std::string stringRepresentation() const { return "abstract parent class: LWOSCPacket"; }
    std::string description() const override { return stringRepresentation(); }

protected:
    virtual void acceptObject(const LWOSCObjectRef& anObject);
    virtual void reserveObjects(std::size_t count);
};
