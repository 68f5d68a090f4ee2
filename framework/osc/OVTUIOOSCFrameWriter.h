#pragma once
// The TUIO/OSC bytes of one frame, written straight into a buffer kept from
// frame to frame. The bytes are those of the LWOSC bundle that
// OVTUIOOSCServer::tuioBundleForFrameNumber() builds for the same frame, to the
// byte: "#bundle", the time tag, then the elements source, alive (every
// living touch, in order), one set per moved touch (in order) and fseq. Alive
// comes before the sets because clients that read a bundle's messages in
// order drop a set for a session id no alive has announced yet.
//
// What never changes is encoded once, at construction: the whole source
// element (the source name is fixed for the run) and the heads of the set,
// alive and fseq elements. A frame then writes its time tag, its frame number,
// 24 bytes of TUIO values (OVBlobTUIO, against one reading of the
// main screen per frame) per moved touch and 4 bytes per living
// one. The frame's size is known before a byte is written; the buffer only
// grows when a frame is larger than every frame before it, so in steady state
// no frame allocates.
//
// Threading: not synchronised; one thread writes through one writer at a time.
// The bytes a call answers stay valid until the next call on that writer.

#include "LWOSC/LWOSCDataUtilities.h"
#include "framework/blob/OVBlob.h"
#include "framework/osc/OVTUIOFrameWriter.h"
#include "framework/tuio/OVBlobTUIO.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class OVTUIOOSCFrameWriter : public OVTUIOFrameWriter {
public:
    // With the application's source name (OVTUIOConstantsSourceName()).
    OVTUIOOSCFrameWriter();
    // With a given source name, taken to ASCII as the OSC encoder takes every
    // string. An empty name gives a source message without arguments.
    explicit OVTUIOOSCFrameWriter(std::string_view sourceName);

    // One frame, stamped `timeStamp` (seconds since 2001-01-01 UTC): set
    // messages for `movedTouches`, the alive list of `livingTouches`. The
    // frame number goes on the wire with its 32 bits unchanged (2^31 and above
    // read as negative). The blobs are only read.
    const LWOSCData& writeFrame(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                std::uint32_t frameNumber, double timeStamp);
    // The same with a time tag as it goes on the wire (kImmediateTimeTag, or
    // LWOSCDataUtilities::ntpTimeTagFromDate() of a time).
    // `movedTouches` may be any run of touches (a part of a frame that is split).
    const LWOSCData& writeFrameWithTimeTag(const OVBlobArray& livingTouches, std::span<const OVBlobRef> movedTouches,
                                           std::uint32_t frameNumber, std::uint64_t timeTag) override;
    // OSC's "immediately" time tag.
    static constexpr std::uint64_t kImmediateTimeTag = 1;
    // The same, stamped with the time of writing (platform::now()).
    const LWOSCData& writeFrame(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                std::uint32_t frameNumber);
    // The same from values already computed: one set message per element of
    // `moved`, the alive list from `livingSessionIDs`. Floats are written bit
    // for bit, NaN and infinities included.
    const LWOSCData& writeFrameWithValues(std::span<const std::int32_t> livingSessionIDs, std::span<const OVTUIOValues> moved,
                                std::uint32_t frameNumber, double timeStamp);

    // The last frame written (empty before the first).
    const LWOSCData& bytes() const { return _buffer; }
    // Bytes of a frame of `living` and `moved` touches with this source name.
    std::size_t frameSize(std::size_t living, std::size_t moved) const;
    // How many sets fit beside the source, the alive list of `living` touches
    // and fseq in a bundle of at most `limit` bytes; at least 1 (a part must
    // carry a set, even when the alive list alone is over the limit).
    std::size_t setsFitting(std::size_t living, std::size_t limit) const;

private:
    static constexpr std::size_t kAddressSize = 12;              // "/tuio/2Dcur" and one NUL
    static constexpr std::size_t kSetHeadSize = 4 + kAddressSize + 12 + 4;   // length, address, tags, "set"
    static constexpr std::size_t kFseqHeadSize = 4 + kAddressSize + 4 + 8;   // length, address, tags, "fseq"

    std::uint8_t* startFrame(std::size_t size, std::uint64_t timeTag);
    std::uint8_t* writeSet(std::uint8_t* out, const OVTUIOValues& values) const;
    std::uint8_t* writeAliveHead(std::uint8_t* out, std::size_t count) const;
    void writeFseq(std::uint8_t* out, std::uint32_t frameNumber) const;

    LWOSCData _sourceElement;   // length and message, ready to copy
    std::array<std::uint8_t, kAddressSize> _address{};
    std::array<std::uint8_t, kSetHeadSize> _setHead{};
    std::array<std::uint8_t, kFseqHeadSize> _fseqHead{};
    LWOSCData _buffer;
};
