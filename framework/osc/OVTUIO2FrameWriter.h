#pragma once
// The tuio2 profile (TUIO 2.0): a bundle of
//   /tuio2/frm  frame id (i), time (t), dimension (i), source (s)
//   /tuio2/ptr  one per moved touch: session id, type/user id, component id,
//               x, y, angle, shear, radius, pressure, x and y velocity,
//               pressure velocity, motion acceleration, pressure acceleration
//   /tuio2/alv  every living session id, last
// The dimension is the screen the positions are normalised by, in pixels,
// width << 16 | height; the source "name:instance@address". Positions,
// velocities and acceleration are those of the 2Dcur profile (the same
// OVBlobTUIO values); the radius is half the larger side of the contact's
// bounding box, normalised like the positions; angle, shear and pressure are
// 0 (the blob carries neither orientation nor pressure). The frame's time is
// the time of writing even when the bundle's time tag is "immediately".
//
// Threading: as every OVTUIOFrameWriter.

#include "framework/osc/OVTUIOFrameWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

class OVTUIO2FrameWriter : public OVTUIOFrameWriter {
public:
    // With OVTUIO2SourceString() of the application's source name.
    OVTUIO2FrameWriter();
    // With a source string as it goes on the wire (taken to ASCII).
    explicit OVTUIO2FrameWriter(std::string_view source);

    const LWOSCData& writeFrameWithTimeTag(const OVBlobArray& living, std::span<const OVBlobRef> moved,
                                           std::uint32_t frameNumber, std::uint64_t timeTag) override;
    std::uint32_t keepAliveFrameNumber(std::uint32_t lastFrameNumber) const override { return lastFrameNumber; }
    const LWOSCData& bytes() const { return _buffer; }

private:
    std::string _source;
    LWOSCData _buffer;
};

// "name:instance@address": the name without ':' and '@' (each becomes '_'),
// this process's id as the instance, and this host's first IPv4 address on
// an interface that is up and not loopback (127.0.0.1 without one).
std::string OVTUIO2SourceString(std::string_view name);
// The same for TUIO source `source` of an output named `name`: 0 as above;
// N >= 1 "name:N@address", the name part before any "@" (':' made '_'), the
// address after it, or this host's when the name has none.
std::string OVTUIO2SourceString(std::string_view name, std::uint32_t source);
