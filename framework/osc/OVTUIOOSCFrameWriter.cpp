/*
 * Encodes a cursor frame by computing its exact size, sizing the buffer once and then filling it
 * front to back through a moving write pointer. The constructor prepares the constant pieces; each
 * write copies them and adds the time tag, ids, values and frame number. The blob and value entry
 * points share the same helpers and differ only in where ids and values come from. The helpers
 * check no bounds, so the size formulas and the bytes written must change together.
 */
#include "framework/osc/OVTUIOOSCFrameWriter.h"

#include "framework/OVScreenPreferencesController.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using U = LWOSCDataUtilities;

constexpr std::size_t kHeaderSize = 16;        // "#bundle" and the time tag
constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
// Address 12, tags 12 (",sifffff" has 8 characters and needs a NUL, so it pads to 12), "set" 4,
// then six 4-byte values: 52.
constexpr std::size_t kSetSize = 52;           // without its length field
// Address 12, ",si" 4, "fseq" padded to 8, the number 4: 28.
constexpr std::size_t kFseqSize = 28;
constexpr std::size_t kAliveWordSize = U::paddedStringSize(kOVTUIOAliveArgumentName.size());

// The sizes above and the fixed arrays in the class count on these lengths; a changed string stops
// the build here instead of shifting the layout.
static_assert(U::paddedStringSize(kOVTUIOProfileAddressString.size()) == 12);
static_assert(U::paddedStringSize(kOVTUIOSetArgumentName.size()) == 4);
static_assert(U::paddedStringSize(kOVTUIOFrameSequenceNumberArgumentName.size()) == 8);

std::uint8_t* writeString(std::uint8_t* out, std::string_view text) {
    return U::writePaddedString(out, text.data(), text.size());
}

// The alive message of `count` session ids, without its length field.
constexpr std::size_t aliveSize(std::size_t count) {
    // The 2 stands for ',' and 's'. Three ids give 5 tag characters, padded to 8: 12 + 8 + 8 + 12
    // = 40. Two ids give 4, which also pad to 8 because a NUL must follow: 36.
    return 12 + U::paddedStringSize(2 + count) + kAliveWordSize + 4 * count;
}

// Source: the profile address, then ",ss", "source" and the name, or nothing
// more when there is no name; preceded by its length.
LWOSCData sourceElement(std::string_view sourceName) {
    LWOSCData name = U::dataBlockFromString(sourceName);
    // The name counts with its encoded, padded size, not its text length. An 8-byte block gives 12
    // + 4 + 8 + 8 = 32, and the element is 36 bytes with its length field.
    const std::size_t size = 12 + (sourceName.empty() ? 0 : 4 + 8 + name.size());
    LWOSCData element(4 + size);
    std::uint8_t* out = writeString(U::writeUInt32(element.data(), static_cast<std::uint32_t>(size)),
                                    kOVTUIOProfileAddressString);
    if (!sourceName.empty()) {
        out = writeString(writeString(out, ",ss"), kOVTUIOSourceArgumentName);
        std::memcpy(out, name.data(), name.size());
    }
    return element;
}

} // namespace

OVTUIOOSCFrameWriter::OVTUIOOSCFrameWriter() : OVTUIOOSCFrameWriter(OVTUIOConstantsSourceName()) {}

// The address must be encoded first, since both heads below copy it. Each head ends just where the
// per-frame data begins.
OVTUIOOSCFrameWriter::OVTUIOOSCFrameWriter(std::string_view sourceName) : _sourceElement(sourceElement(sourceName)) {
    writeString(_address.data(), kOVTUIOProfileAddressString);

    // An OSC element's length does not count its own 4 bytes, hence 52 here although a set takes
    // 56 bytes of the frame.
    std::uint8_t* out = U::writeUInt32(_setHead.data(), kSetSize);
    out = std::copy(_address.begin(), _address.end(), out);
    out = writeString(out, ",sifffff");
    writeString(out, kOVTUIOSetArgumentName);

    out = U::writeUInt32(_fseqHead.data(), kFseqSize);
    out = std::copy(_address.begin(), _address.end(), out);
    out = writeString(out, ",si");
    writeString(out, kOVTUIOFrameSequenceNumberArgumentName);

    // Room for 32 living and 32 moved touches, 2028 bytes plus the source element, so frames up to
    // that size need no growth. It relies on the source element being set already.
    _buffer.reserve(frameSize(32, 32));
}

std::size_t OVTUIOOSCFrameWriter::frameSize(std::size_t living, std::size_t moved) const {
    // Each 4 is an element's length field; the source element includes its own. One living and one
    // moved touch take 16 + 56 + 32 + 32 = 136 bytes plus the source element.
    return kHeaderSize + _sourceElement.size() + moved * (4 + kSetSize) + 4 + aliveSize(living) + 4 + kFseqSize;
}

std::size_t OVTUIOOSCFrameWriter::setsFitting(std::size_t living, std::size_t limit) const {
    const std::size_t fixed = frameSize(living, 0);
    const std::size_t perSet = 4 + kSetSize;
    // Comparing before subtracting keeps the unsigned difference from wrapping when the fixed part
    // exceeds the limit. With 200 fixed bytes and a limit of 1000, 800 / 56 gives 14 sets; with a
    // limit of 150 the answer is 1.
    return limit > fixed + perSet ? (limit - fixed) / perSet : 1;
}

const LWOSCData& OVTUIOOSCFrameWriter::writeFrame(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                                  std::uint32_t frameNumber) {
    return writeFrame(livingTouches, movedTouches, frameNumber, platform::now());
}

const LWOSCData& OVTUIOOSCFrameWriter::writeFrame(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                                  std::uint32_t frameNumber, double timeStamp) {
    return writeFrameWithTimeTag(livingTouches, movedTouches, frameNumber, U::ntpTimeTagFromDate(timeStamp));
}

const LWOSCData& OVTUIOOSCFrameWriter::writeFrameWithTimeTag(const OVBlobArray& livingTouches,
                                                             std::span<const OVBlobRef> movedTouches,
                                                             std::uint32_t frameNumber, std::uint64_t timeTag) {
    // The counts that size the frame must be those written below, as each helper continues where
    // the previous one stopped.
    std::uint8_t* out = startFrame(frameSize(livingTouches.size(), movedTouches.size()), timeTag);
    out = writeAliveHead(out, livingTouches.size());
    for (const OVBlobRef& blob : livingTouches)
        out = U::writeUInt32(out, static_cast<std::uint32_t>(blob->label()->intLabel()));
    if (!movedTouches.empty()) {
        // Blobs the mapping stage placed carry their screen; for any other, one
        // screen for the whole frame (the object model reads it per touch;
        // the bytes differ only if the screen changes inside one frame).
        const platform::Rect screen = OVScreenPreferencesController::screen();
        for (const OVBlobRef& blob : movedTouches)
            {
            const platform::Rect own = OVBlobTUIO::screenOf(*blob, screen);
            out = writeSet(out, OVBlobTUIO::tuioValues(*blob, own.width, own.height));
        }
    }
    writeFseq(out, frameNumber);
    return _buffer;
}

const LWOSCData& OVTUIOOSCFrameWriter::writeFrameWithValues(std::span<const std::int32_t> livingSessionIDs,
                                                  std::span<const OVTUIOValues> moved, std::uint32_t frameNumber,
                                                  double timeStamp) {
    // Neither blobs nor the screen are consulted here, so the values must already be normalised.
    std::uint8_t* out = startFrame(frameSize(livingSessionIDs.size(), moved.size()), U::ntpTimeTagFromDate(timeStamp));
    out = writeAliveHead(out, livingSessionIDs.size());
    for (std::int32_t id : livingSessionIDs) out = U::writeUInt32(out, static_cast<std::uint32_t>(id));
    for (const OVTUIOValues& values : moved) out = writeSet(out, values);
    writeFseq(out, frameNumber);
    return _buffer;
}

// Sizes the buffer to the frame (no allocation unless it is the largest frame
// so far) and writes the bundle head and the source element.
std::uint8_t* OVTUIOOSCFrameWriter::startFrame(std::size_t size, std::uint64_t timeTag) {
    // Resizing may move the storage, so the data pointer is taken only afterwards.
    _buffer.resize(size);
    std::uint8_t* out = _buffer.data();
    std::memcpy(out, kBundleTag, sizeof kBundleTag);
    out = U::writeUInt64(out + sizeof kBundleTag, timeTag);
    std::memcpy(out, _sourceElement.data(), _sourceElement.size());
    return out + _sourceElement.size();
}

std::uint8_t* OVTUIOOSCFrameWriter::writeSet(std::uint8_t* out, const OVTUIOValues& values) const {
    std::memcpy(out, _setHead.data(), kSetHeadSize);
    out = U::writeUInt32(out + kSetHeadSize, static_cast<std::uint32_t>(values.sessionID));
    // The order is fixed by the 2Dcur set message: position, motion, acceleration. The bit pattern
    // goes through the integer writer for its byte order, so 1.0 is written as 0x3F800000.
    for (float value : {values.x, values.y, values.motionX, values.motionY, values.acceleration})
        out = U::writeUInt32(out, std::bit_cast<std::uint32_t>(value));
    return out;
}

// Length, address, ",s" and one "i" per id (NUL-padded), "alive"; the ids follow.
std::uint8_t* OVTUIOOSCFrameWriter::writeAliveHead(std::uint8_t* out, std::size_t count) const {
    out = U::writeUInt32(out, static_cast<std::uint32_t>(aliveSize(count)));
    out = std::copy(_address.begin(), _address.end(), out);
    const std::size_t tagsSize = U::paddedStringSize(2 + count);
    out[0] = ',';
    out[1] = 's';
    std::memset(out + 2, 'i', count);
    // The buffer still holds an earlier frame's bytes, so the padding must be cleared explicitly.
    // Two ids give ",sii" and four NULs, three give ",siii" and three.
    std::memset(out + 2 + count, 0, tagsSize - 2 - count);
    return writeString(out + tagsSize, kOVTUIOAliveArgumentName);
}

// Writes the last 32 bytes of the frame, a 28-byte head and the number, so no pointer needs to be
// returned.
void OVTUIOOSCFrameWriter::writeFseq(std::uint8_t* out, std::uint32_t frameNumber) const {
    std::memcpy(out, _fseqHead.data(), kFseqHeadSize);
    U::writeUInt32(out + kFseqHeadSize, frameNumber);
}
