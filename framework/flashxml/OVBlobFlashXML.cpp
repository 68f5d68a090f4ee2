#include "framework/flashxml/OVBlobFlashXML.h"

#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"

#include <string_view>

namespace {

// The set message template split around its seven values; the names are the
// TUIO profile address and the word "set".
constexpr std::string_view kSetHead =
    R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE="set" /><ARGUMENT TYPE="i" VALUE=")";
constexpr std::string_view kFloatHead = R"(" /><ARGUMENT TYPE="f" VALUE=")";
constexpr std::string_view kSetTail = R"(" /></MESSAGE>)";
constexpr std::string_view kAliveHead = R"(<ARGUMENT TYPE="i" VALUE=")";
constexpr std::string_view kAliveTail = R"(" />)";

static_assert(kSetHead.substr(15, kOVTUIOProfileAddressString.size()) == kOVTUIOProfileAddressString);
static_assert(kSetHead.substr(54, kOVTUIOSetArgumentName.size()) == kOVTUIOSetArgumentName);

} // namespace

void OVBlobFlashXML::appendAliveArgument(std::string& text, const OVBlob& blob) {
    text += kAliveHead;
    OVFlashXMLText::appendInt(text, blob.label()->intLabel());
    text += kAliveTail;
}

void OVBlobFlashXML::appendSetMessage(std::string& text, const OVBlob& blob) {
    OVTUIOValues values = OVBlobTUIO::tuioValues(blob);
    text += kSetHead;
    OVFlashXMLText::appendInt(text, values.sessionID);
    for (float value : {values.x, values.y, values.motionX, values.motionY, values.acceleration}) {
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
