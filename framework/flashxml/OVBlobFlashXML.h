#pragma once
// The per-touch pieces of a Flash XML TUIO frame: a blob's alive argument and
// its set message. Any thread; the blob is only read.

#include "framework/blob/OVBlob.h"

#include <string>

class OVBlobFlashXML {
public:
    // <ARGUMENT TYPE="i" VALUE="session id" />
    static std::string flashXmlTuioAliveArgument(const OVBlob& blob);
    // The set message: "set", session id, x, y, motion X, motion Y, acceleration.
    static std::string flashXmlTuioSetMessage(const OVBlob& blob);

    // The same, appended to `text` (the frame builder writes one string).
    static void appendAliveArgument(std::string& text, const OVBlob& blob);
    static void appendSetMessage(std::string& text, const OVBlob& blob);
};
