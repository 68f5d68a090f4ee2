/*
 * Supplies the attaching and buffer handling that messages and bundles share, leaving the content
 * to their virtual methods. Null objects stop here, so acceptObject overrides receive only real
 * ones.
 */
#include "LWOSC/LWOSCPacket.h"

void LWOSCPacket::attachObject(const LWOSCObjectRef& anObject) {
    if (anObject) acceptObject(anObject);
}

void LWOSCPacket::attachObjects(const std::vector<LWOSCObjectRef>& anArray) {
    reserveObjects(anArray.size());
    for (const LWOSCObjectRef& object : anArray) attachObject(object);
}

LWOSCData LWOSCPacket::packetizedData() const {
    LWOSCData out;
    packetizedDataInto(out);
    return out;
}

void LWOSCPacket::packetizedDataInto(LWOSCData& out) const {
    // Must come first, since encodeInto checks no bounds. Shrinking a vector keeps its capacity,
    // so a reused buffer stops reallocating once it has held the largest packet.
    out.resize(encodedSize());
    if (!out.empty()) encodeInto(out.data());
}

void LWOSCPacket::acceptObject(const LWOSCObjectRef&) {}
void LWOSCPacket::reserveObjects(std::size_t) {}
