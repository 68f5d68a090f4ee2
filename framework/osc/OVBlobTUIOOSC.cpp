#include "framework/osc/OVBlobTUIOOSC.h"

#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"

LWOSCArgumentRef OVBlobTUIOOSC::tuioAliveArgument(const OVBlob& blob) {
    return LWOSCArgument::argumentWithInt(blob.label()->intLabel());
}

LWOSCMessageRef OVBlobTUIOOSC::tuioSetMessageForCurrentState(const OVBlob& blob) {
    OVTUIOValues values = OVBlobTUIO::tuioValues(blob);
    auto message = LWOSCMessage::messageWithLWOSCAddress(OVTUIOOSCServer::tuioProfileAddress());
    message->reserveArguments(7);
    message->attachArgument(LWOSCArgument::argumentWithString(kOVTUIOSetArgumentName));
    message->attachArgument(LWOSCArgument::argumentWithInt(values.sessionID));
    for (float value : {values.x, values.y, values.motionX, values.motionY, values.acceleration})
        message->attachArgument(LWOSCArgument::argumentWithFloat(value));
    return message;
}
