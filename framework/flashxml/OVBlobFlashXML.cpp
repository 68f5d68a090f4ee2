/*
 * Writes a touch as XML text by setting its numbers between fixed pieces of markup; the append
 * functions do the work, and those returning a string run them on an empty one.
 */
#include "framework/flashxml/OVBlobFlashXML.h"

#include "framework/flashxml/OVFlashXMLTUIOPieces.h"
#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/tuio/OVBlobTUIO.h"

using namespace OVFlashXMLTUIOPieces;

void OVBlobFlashXML::appendAliveArgument(std::string& text, const OVBlob& blob) {
    text += kIntArgumentHead;
    OVFlashXMLText::appendInt(text, blob.label()->intLabel());
    text += kArgumentTail;
}

void OVBlobFlashXML::appendSetMessage(std::string& text, const OVBlob& blob) {
    OVTUIOValues values = OVBlobTUIO::tuioValues(blob);
    text += kSetHead;
    OVFlashXMLText::appendInt(text, values.sessionID);
    for (float value : {values.x, values.y, values.motionX, values.motionY, values.acceleration}) {
        // No tail is written between values, so this piece must also close the argument before it,
        // as kSetTail closes the last.
        text += kFloatHead;
        OVFlashXMLText::appendFloat(text, value);
    }
    text += kSetTail;
}

std::string OVBlobFlashXML::flashXmlTuioAliveArgument(const OVBlob& blob) {
    std::string text;
    appendAliveArgument(text, blob);
    return text;
}

std::string OVBlobFlashXML::flashXmlTuioSetMessage(const OVBlob& blob) {
    std::string text;
    appendSetMessage(text, blob);
    return text;
}
