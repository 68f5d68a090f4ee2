/*
 * Turns one blob's label and its current TUIO values into the OSC argument and the message that
 * describe it in a frame.
 */
#include "framework/osc/OVBlobTUIOOSC.h"

#include "framework/osc/OVTUIOOSCBundle.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"

LWOSCArgumentRef OVBlobTUIOOSC::tuioAliveArgument(const OVBlob& blob) {
    return LWOSCArgument::argumentWithInt(blob.label()->intLabel());
}

LWOSCMessageRef OVBlobTUIOOSC::tuioSetMessageForCurrentState(const OVBlob& blob) {
    OVTUIOValues values = OVBlobTUIO::tuioValues(blob);
    auto message = LWOSCMessage::messageWithLWOSCAddress(OVTUIOOSCBundle::tuioProfileAddress());
    // One string, one int and five floats make 1 + 1 + 5 = 7. The order of the attach calls is the
    // order of the arguments.
    message->reserveArguments(7);
    // Attached as values: the same bytes as argument objects, without an
    // object per argument.
    message->attachStringValue(kOVTUIOSetArgumentName);
    message->attachIntValue(values.sessionID);
    for (float value : {values.x, values.y, values.motionX, values.motionY, values.acceleration})
        message->attachFloatValue(value);
    return message;
}
