#include "framework/flashxml/OVFlashXMLTUIOBundle.h"

#include "LWOSC/LWOSCDataUtilities.h"
#include "framework/flashxml/OVBlobFlashXML.h"
#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"

#include <string_view>

namespace {

constexpr std::string_view kEnvelopeHead = R"(<OSCPACKET ADDRESS=")";
constexpr std::string_view kEnvelopePort = R"(" PORT=")";
constexpr std::string_view kEnvelopeTime = R"(" TIME=")";
constexpr std::string_view kEnvelopeOpenEnd = R"(">)";
constexpr std::string_view kEnvelopeTail = "</OSCPACKET>";
constexpr std::string_view kBodyPlaceholder = "%@";
constexpr std::string_view kAliveTail = "</MESSAGE>";

// <MESSAGE NAME="name"><ARGUMENT TYPE="s" VALUE="word" />
std::string messageHead(std::string_view word) {
    std::string text = R"(<MESSAGE NAME=")";
    text += kOVTUIOProfileAddressString;
    text += R"("><ARGUMENT TYPE="s" VALUE=")";
    text += word;
    text += R"(" />)";
    return text;
}

const std::string& aliveHead() {
    static const std::string head = messageHead(kOVTUIOAliveArgumentName);
    return head;
}

// The fseq template, split at its "%u": built once.
struct FrameSequenceTemplate {
    std::string head = messageHead(kOVTUIOFrameSequenceNumberArgumentName) + R"(<ARGUMENT TYPE="i" VALUE=")";
    std::string tail = R"(" /></MESSAGE>)";
};

const FrameSequenceTemplate& frameSequenceTemplate() {
    static const FrameSequenceTemplate parts;
    return parts;
}

void appendEnvelopeHead(std::string& text, const std::string& host, std::uint16_t port, double timeStamp) {
    text += kEnvelopeHead;
    text += host;
    text += kEnvelopePort;
    OVFlashXMLText::appendUInt(text, port);
    text += kEnvelopeTime;
    OVFlashXMLText::appendUInt(text, OVFlashXMLTUIOTimeStamp(timeStamp));
    text += kEnvelopeOpenEnd;
}

void appendAliveMessage(std::string& text, const OVBlobArray& blobs) {
    text += aliveHead();
    for (const OVBlobRef& blob : blobs) OVBlobFlashXML::appendAliveArgument(text, *blob);
    text += kAliveTail;
}

void appendFrameSequenceMessage(std::string& text, std::uint32_t frameSequenceNumber) {
    const FrameSequenceTemplate& parts = frameSequenceTemplate();
    text += parts.head;
    OVFlashXMLText::appendUInt(text, frameSequenceNumber);
    text += parts.tail;
}

// Room for a frame of typical values, so that the text is not regrown.
std::size_t estimatedSize(const OVBlobArray& activeBlobs, const OVBlobArray& movingBlobs, const std::string& host) {
    constexpr std::size_t kFixed = 320;        // envelope, alive head and tail, fseq
    constexpr std::size_t kPerSet = 360;       // seven values of ordinary size
    constexpr std::size_t kPerAlive = 40;
    return kFixed + host.size() + OVFlashXMLTUIOSourceMessage().size() + kPerSet * movingBlobs.size() +
           kPerAlive * activeBlobs.size();
}

} // namespace

std::uint64_t OVFlashXMLTUIOTimeStamp(double date) { return LWOSCDataUtilities::ntpTimeTagFromDate(date); }

std::string OVFlashXMLTUIOEnvelope(const std::string& localAddress, std::uint16_t port) {
    return OVFlashXMLTUIOEnvelope(localAddress, port, platform::now());
}

std::string OVFlashXMLTUIOEnvelope(const std::string& localAddress, std::uint16_t port, double timeStamp) {
    std::string text;
    appendEnvelopeHead(text, localAddress, port, timeStamp);
    text += kBodyPlaceholder;
    text += kEnvelopeTail;
    return text;
}

const std::string& OVFlashXMLTUIOSourceMessage() {
    static const std::string message = [] {
        std::string text = messageHead(kOVTUIOSourceArgumentName);
        text += R"(<ARGUMENT TYPE="s" VALUE=")";
        text += OVTUIOConstantsSourceName();
        text += R"(" /></MESSAGE>)";
        return text;
    }();
    return message;
}

std::string OVFlashXMLTUIOAliveMessage(const OVBlobArray& blobs) {
    std::string text;
    appendAliveMessage(text, blobs);
    return text;
}

std::string OVFlashXMLTUIOFrameSequenceMessage(std::uint32_t frameSequenceNumber) {
    std::string text;
    appendFrameSequenceMessage(text, frameSequenceNumber);
    return text;
}

std::string OVFlashXMLTUIOBundle(const OVBlobArray& activeBlobs, const OVBlobArray& movingBlobs,
                                 const std::string& host, std::uint16_t port, std::uint32_t fseq) {
    return OVFlashXMLTUIOBundle(activeBlobs, movingBlobs, host, port, fseq, platform::now());
}

std::string OVFlashXMLTUIOBundle(const OVBlobArray& activeBlobs, const OVBlobArray& movingBlobs,
                                 const std::string& host, std::uint16_t port, std::uint32_t fseq, double timeStamp) {
    std::string text;
    text.reserve(estimatedSize(activeBlobs, movingBlobs, host));
    appendEnvelopeHead(text, host, port, timeStamp);
    text += OVFlashXMLTUIOSourceMessage();
    for (const OVBlobRef& blob : movingBlobs) OVBlobFlashXML::appendSetMessage(text, *blob);
    appendAliveMessage(text, activeBlobs);
    appendFrameSequenceMessage(text, fseq);
    text += kEnvelopeTail;
    return text;
}
