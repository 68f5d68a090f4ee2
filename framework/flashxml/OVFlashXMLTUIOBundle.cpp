/*
 * Builds the XML packet of a frame by appending to a single string. The complete builder writes
 * the envelope head, the source message, a set message for each moving blob, the alive list, the
 * frame number and the envelope tail, in that order. The append helpers also serve the functions
 * that return a single piece, so both give the same text. The overloads without a time stamp read
 * the clock and forward to those that take one.
 */
#include "framework/flashxml/OVFlashXMLTUIOBundle.h"

#include "LWOSC/LWOSCDataUtilities.h"
#include "framework/flashxml/OVBlobFlashXML.h"
#include "framework/flashxml/OVFlashXMLTUIOPieces.h"
#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"

#include <string_view>

namespace {

using namespace OVFlashXMLTUIOPieces;

constexpr std::string_view kBodyPlaceholder = "%@";

// Stops right after the envelope's opening tag; the caller adds the body and then kEnvelopeTail.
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
    text += kAliveHead;
    for (const OVBlobRef& blob : blobs) OVBlobFlashXML::appendAliveArgument(text, *blob);
    text += kMessageTail;
}

void appendFrameSequenceMessage(std::string& text, std::uint32_t frameSequenceNumber) {
    text += kFrameSequenceHead;
    OVFlashXMLText::appendUInt(text, frameSequenceNumber);
    text += kFrameSequenceTail;
}

// Room for a frame of typical values, so that the text is not regrown.
std::size_t estimatedSize(const OVBlobArray& activeBlobs, const OVBlobArray& movingBlobs, const std::string& host) {
    constexpr std::size_t kFixed = 320;        // envelope, alive head and tail, fseq
    constexpr std::size_t kPerSet = 360;       // seven values of ordinary size
    constexpr std::size_t kPerAlive = 40;
    // For 10 active and 3 moving blobs this is 320 + 1080 + 400 = 1800 bytes, plus the host and
    // the source message. A guess that is too low costs a reallocation, not correctness.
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
    // Initialising a local static is thread-safe, and the string lives until the program ends, so
    // callers may keep the reference.
    static const std::string message = [] {
        std::string text(kSourceHead);
        text += OVTUIOConstantsSourceName();
        text += kSourceTail;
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
    // Set messages follow the order of movingBlobs; an empty list simply adds none.
    for (const OVBlobRef& blob : movingBlobs) OVBlobFlashXML::appendSetMessage(text, *blob);
    // A blob listed only in activeBlobs appears here without a set message. With no active blobs
    // the alive message is still written, just without arguments.
    appendAliveMessage(text, activeBlobs);
    appendFrameSequenceMessage(text, fseq);
    text += kEnvelopeTail;
    return text;
}
