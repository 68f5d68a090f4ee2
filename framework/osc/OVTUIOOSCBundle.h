#pragma once
// The TUIO 1.0 "/tuio/2Dcur" form of a frame as one OSC bundle, and the one
// place where a frame's OSC bytes are made (the OSC output sends exactly
// these bytes to every target).
//
// Class-level, safe on any thread. The profile address and the source message
// are made once, thread-safely, on first use, and kept unchanged for the life
// of the process; every other object is new per call.

#include "LWOSC/LWOSCAddress.h"
#include "LWOSC/LWOSCBundle.h"
#include "LWOSC/LWOSCMessage.h"
#include "framework/blob/OVBlob.h"

#include <cstdint>

class OVTUIOOSCBundle {
public:
    // The address "/tuio/2Dcur", shared by every TUIO message.
    static const LWOSCAddressRef& tuioProfileAddress();
    // "source" and the source name (",ss"), attached to every bundle. The
    // name is asked for once; without one the message has no arguments.
    static const LWOSCMessageRef& tuioSourceMessage();
    // "alive" and the session id of every blob, in order (",s" and one "i" each).
    static LWOSCMessageRef tuioAliveMessageForBlobs(const OVBlobArray& blobs);
    // "fseq" and the frame number (",si"). An unsigned frame count is passed
    // bit for bit: 2147483648 and above read as negative on the wire.
    static LWOSCMessageRef tuioFrameSequenceNumberMessageForFrameNumber(std::int32_t frameNumber);
    // One frame, stamped with the time of building: source, alive for the
    // active blobs, one set message per moved blob (in order), fseq.
    static LWOSCBundleRef tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                   const OVBlobArray& movedBlobs);
    // The same with a given time stamp (seconds since 2001-01-01 UTC).
    static LWOSCBundleRef tuioBundleForFrameNumber(std::int32_t frameNumber, const OVBlobArray& activeBlobs,
                                                   const OVBlobArray& movedBlobs, double timeStamp);

};
