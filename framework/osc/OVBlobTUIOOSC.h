#pragma once
// The per-touch pieces of a TUIO/OSC frame: a blob's alive argument and its
// set message. Any thread; the blob is only read.

#include "LWOSC/LWOSCArgument.h"
#include "LWOSC/LWOSCMessage.h"
#include "framework/blob/OVBlob.h"

class OVBlobTUIOOSC {
public:
    // 'i': the blob's session id (the number of its label).
    static LWOSCArgumentRef tuioAliveArgument(const OVBlob& blob);
    // To the profile address: "set", session id (i), x, y, motion X, motion Y,
    // acceleration (f each).
    static LWOSCMessageRef tuioSetMessageForCurrentState(const OVBlob& blob);
};
