#pragma once
// Common root of the encoder's objects, so that a packet can hold "any
// attached object" (arguments in a message, packets in a bundle). Objects are
// shared (std::shared_ptr) and not synchronised: one thread builds and encodes
// a packet; objects shared between packets are not changed after creation.

#include <memory>
#include <string>

class LWOSCObject {
public:
    virtual ~LWOSCObject() = default;
    // A debugging text; no program logic reads it.
    virtual std::string description() const = 0;
};

using LWOSCObjectRef = std::shared_ptr<LWOSCObject>;
