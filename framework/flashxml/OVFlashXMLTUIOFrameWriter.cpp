#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"

#include "framework/OVScreenPreferencesController.h"
#include "framework/flashxml/OVFlashXMLTUIOBundle.h"
#include "framework/flashxml/OVFlashXMLTUIOPieces.h"
#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

using namespace OVFlashXMLTUIOPieces;

namespace {

using Text = OVFlashXMLText;

constexpr std::size_t kMaxPortChars = 5;
constexpr std::size_t kMaxFrameNumberChars = 10;
constexpr std::size_t kMaxSetChars =
    kSetHead.size() + Text::kMaxIntChars + 5 * (kFloatHead.size() + Text::kMaxFloatChars) + kSetTail.size();
constexpr std::size_t kMaxAliveArgumentChars = kIntArgumentHead.size() + Text::kMaxIntChars + kArgumentTail.size();
constexpr std::size_t kFixedChars = kEnvelopeHead.size() + kEnvelopePort.size() + kMaxPortChars +
                                    kEnvelopeTime.size() + Text::kMaxUIntChars + kEnvelopeOpenEnd.size() +
                                    kAliveHead.size() + kMessageTail.size() + kFrameSequenceHead.size() +
                                    kMaxFrameNumberChars + kFrameSequenceTail.size() + kEnvelopeTail.size() +
                                    1;   // the terminating zero byte
// The bound for 32 touches (about 18 KB; their text is usually about 11 KB).
constexpr std::size_t kInitialCapacity = 32768;

char* put(char* out, std::string_view piece) {
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

char* putSet(char* out, const OVTUIOValues& values) {
    out = Text::writeInt(put(out, kSetHead), values.sessionID);
    for (float value : {values.x, values.y, values.motionX, values.motionY, values.acceleration})
        out = Text::writeFloat(put(out, kFloatHead), value);
    return put(out, kSetTail);
}

char* putAliveArgument(char* out, std::int32_t sessionID) {
    return put(Text::writeInt(put(out, kIntArgumentHead), sessionID), kArgumentTail);
}

} // namespace

OVFlashXMLTUIOFrameWriter::OVFlashXMLTUIOFrameWriter() : OVFlashXMLTUIOFrameWriter(OVTUIOConstantsSourceName()) {}

OVFlashXMLTUIOFrameWriter::OVFlashXMLTUIOFrameWriter(std::string_view sourceName) {
    _sourceMessage.append(kSourceHead).append(sourceName).append(kSourceTail);
    reserve(kInitialCapacity);
}

std::string_view OVFlashXMLTUIOFrameWriter::writeFrame(const OVBlobArray& livingTouches,
                                                       const OVBlobArray& movedTouches, std::string_view host,
                                                       std::uint16_t port, std::uint32_t frameNumber) {
    return writeFrame(livingTouches, movedTouches, host, port, frameNumber, platform::now());
}

std::string_view OVFlashXMLTUIOFrameWriter::writeFrame(const OVBlobArray& livingTouches,
                                                       const OVBlobArray& movedTouches, std::string_view host,
                                                       std::uint16_t port, std::uint32_t frameNumber,
                                                       double timeStamp) {
    char* out = startFrame(livingTouches.size(), movedTouches.size(), host, port, timeStamp);
    if (!movedTouches.empty()) {
        // Blobs the mapping stage placed carry their screen; for any other, one
        // screen for the whole frame (OVFlashXMLTUIOBundle reads it per
        // touch; the texts differ only if the screen changes inside one frame).
        const platform::Rect screen = OVScreenPreferencesController::screen();
        for (const OVBlobRef& blob : movedTouches)
            {
            const platform::Rect own = OVBlobTUIO::screenOf(*blob, screen);
            out = putSet(out, OVBlobTUIO::tuioValues(*blob, own.width, own.height));
        }
    }
    out = put(out, kAliveHead);
    for (const OVBlobRef& blob : livingTouches) out = putAliveArgument(out, blob->label()->intLabel());
    finishFrame(out, frameNumber);
    return text();
}

std::string_view OVFlashXMLTUIOFrameWriter::writeFrameWithValues(std::span<const std::int32_t> livingSessionIDs,
                                                       std::span<const OVTUIOValues> moved, std::string_view host,
                                                       std::uint16_t port, std::uint32_t frameNumber,
                                                       double timeStamp) {
    char* out = startFrame(livingSessionIDs.size(), moved.size(), host, port, timeStamp);
    for (const OVTUIOValues& values : moved) out = putSet(out, values);
    out = put(out, kAliveHead);
    for (std::int32_t id : livingSessionIDs) out = putAliveArgument(out, id);
    finishFrame(out, frameNumber);
    return text();
}

// Makes room for the longest text such a frame can give, then writes the
// envelope's head and the source message.
char* OVFlashXMLTUIOFrameWriter::startFrame(std::size_t livingCount, std::size_t movedCount, std::string_view host,
                                            std::uint16_t port, double timeStamp) {
    reserve(kFixedChars + host.size() + _sourceMessage.size() + movedCount * kMaxSetChars +
            livingCount * kMaxAliveArgumentChars);
    char* out = put(put(_buffer.get(), kEnvelopeHead), host);
    out = Text::writeUInt(put(out, kEnvelopePort), port);
    out = Text::writeUInt(put(out, kEnvelopeTime), OVFlashXMLTUIOTimeStamp(timeStamp));
    return put(put(out, kEnvelopeOpenEnd), _sourceMessage);
}

// The alive tail, the fseq message, the envelope's tail and the zero byte.
void OVFlashXMLTUIOFrameWriter::finishFrame(char* out, std::uint32_t frameNumber) {
    out = Text::writeUInt(put(put(out, kMessageTail), kFrameSequenceHead), frameNumber);
    out = put(put(out, kFrameSequenceTail), kEnvelopeTail);
    *out = '\0';
    _size = static_cast<std::size_t>(out - _buffer.get());
}

void OVFlashXMLTUIOFrameWriter::reserve(std::size_t capacity) {
    if (capacity <= _capacity) return;
    capacity = std::max(capacity, 2 * _capacity);
    // Nothing is kept: the caller writes a whole new frame.
    _buffer = std::make_unique_for_overwrite<char[]>(capacity);
    _size = 0;
    _buffer[0] = '\0';
    _capacity = capacity;
}
