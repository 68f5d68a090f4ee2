#pragma once
// The 2Dcur+2Dblb profile (TUIO 1.1): the 2Dcur bundle's elements, then a
// /tuio/2Dblb group with the same session ids: source, alive, one
// "set s x y a w h f X Y A m r" per moved touch, and the same fseq (TUIO 1.1
// clients take an equal fseq). Position, motion and acceleration are the
// cursor's; w and h are the contact's bounding box normalised to the screen
// the positions are normalised by, f = w·h. The angle and the rotation speed
// and acceleration are 0: the blob carries no orientation.
//
// Threading: as every OVTUIOFrameWriter.

#include "framework/osc/OVTUIOOSCFrameWriter.h"

#include <string>
#include <string_view>

class OVTUIOBlobFrameWriter : public OVTUIOFrameWriter {
public:
    OVTUIOBlobFrameWriter();
    explicit OVTUIOBlobFrameWriter(std::string_view sourceName);

    const LWOSCData& writeFrameWithTimeTag(const OVBlobArray& living, std::span<const OVBlobRef> moved,
                                           std::uint32_t frameNumber, std::uint64_t timeTag) override;
    const LWOSCData& bytes() const { return _buffer; }

private:
    OVTUIOOSCFrameWriter _cursors;
    std::string _sourceName;  // ASCII
    LWOSCData _buffer;
};
