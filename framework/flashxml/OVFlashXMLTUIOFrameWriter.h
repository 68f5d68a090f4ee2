#pragma once
// The Flash XML text of one frame, written straight into a buffer kept from
// frame to frame: the same characters as OVFlashXMLTUIOBundle() gives for the
// same frame, followed in the buffer by the zero byte that ends a text on a
// Flash XML socket.
//
// The fixed pieces are constants (OVFlashXMLTUIOPieces) and the source message
// is made once, at construction; a frame writes the envelope's address, port
// and time, the numbers of its touches (floats through OVFlashXMLText, the
// exact "%f" formatter) and its frame number. The TUIO values (OVBlobTUIO)
// are computed against one reading of the main screen per frame. Room for the longest text the
// frame can give is made before a character is written; the buffer only grows
// when that bound exceeds every earlier one, so in steady state no frame
// allocates.
//
// Threading: not synchronised; one thread writes through one writer at a time.
// The text a call answers stays valid until the next call on that writer.

#include "framework/blob/OVBlob.h"
#include "framework/tuio/OVBlobTUIO.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class OVFlashXMLTUIOFrameWriter {
public:
    // With the application's source name (OVTUIOConstantsSourceName()).
    OVFlashXMLTUIOFrameWriter();
    // With a given source name, inserted unchanged.
    explicit OVFlashXMLTUIOFrameWriter(std::string_view sourceName);

    // One frame: `host` and `port` name the server's local address, TIME is
    // the NTP time stamp of `timeStamp` (seconds since 2001-01-01 UTC). Set
    // messages for `movedTouches`, the alive list of `livingTouches`; the
    // frame number is written unsigned. The blobs are only read.
    std::string_view writeFrame(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                std::string_view host, std::uint16_t port, std::uint32_t frameNumber,
                                double timeStamp);
    // The same, stamped with the time of writing (platform::now()).
    std::string_view writeFrame(const OVBlobArray& livingTouches, const OVBlobArray& movedTouches,
                                std::string_view host, std::uint16_t port, std::uint32_t frameNumber);
    // The same from values already computed (one set message per element of
    // `moved`), the alive list from `livingSessionIDs`.
    std::string_view writeFrameWithValues(std::span<const std::int32_t> livingSessionIDs, std::span<const OVTUIOValues> moved,
                                std::string_view host, std::uint16_t port, std::uint32_t frameNumber,
                                double timeStamp);

    // The last text written (empty before the first), without and with its
    // terminating zero byte.
    std::string_view text() const { return {_buffer.get(), _size}; }
    std::string_view textWithTerminator() const { return {_buffer.get(), _size + 1}; }

private:
    char* startFrame(std::size_t livingCount, std::size_t movedCount, std::string_view host, std::uint16_t port,
                     double timeStamp);
    void finishFrame(char* out, std::uint32_t frameNumber);
    void reserve(std::size_t capacity);

    std::string _sourceMessage;
    std::unique_ptr<char[]> _buffer;
    std::size_t _capacity = 0;
    std::size_t _size = 0;
};
