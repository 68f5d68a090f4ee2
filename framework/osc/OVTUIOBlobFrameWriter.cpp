/*
 * Writes one bundle that describes the same touches twice: first the messages of `_cursors`, then
 * a /tuio/2Dblb set of source, alive, moved blobs and frame number. Both parts get the same blobs
 * and frame number. The bundle head and time tag come from the cursor writer, so it has to run
 * first. The result stays in this writer's buffer until the next call.
 */
#include "framework/osc/OVTUIOBlobFrameWriter.h"

#include "framework/OVScreenPreferencesController.h"
#include "framework/osc/OVOSCAppender.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"

#include <cmath>

namespace {

constexpr std::string_view kBlobAddress = "/tuio/2Dblb";

float ratio(float value, double whole) {
    const float r = value / static_cast<float>(whole);
    return std::isfinite(r) ? r : 0.0f;
}

} // namespace

OVTUIOBlobFrameWriter::OVTUIOBlobFrameWriter() : OVTUIOBlobFrameWriter(OVTUIOConstantsSourceName()) {}

OVTUIOBlobFrameWriter::OVTUIOBlobFrameWriter(std::string_view sourceName)
    : _cursors(sourceName), _sourceName(LWOSCDataUtilities::asciiFromUTF8(sourceName)) {}

const LWOSCData& OVTUIOBlobFrameWriter::writeFrameWithTimeTag(const OVBlobArray& living, std::span<const OVBlobRef> moved,
                                                              std::uint32_t frameNumber, std::uint64_t timeTag) {
    const LWOSCData& cursors = _cursors.writeFrameWithTimeTag(living, moved, frameNumber, timeTag);
    // The blob messages are appended to this copy. An OSC bundle carries no element count, so
    // nothing in the head needs adjusting; calling bundleHead() here would clear the cursor part.
    _buffer.assign(cursors.begin(), cursors.end());
    OVOSCAppender out(_buffer);

    out.beginMessage(kBlobAddress);
    if (_sourceName.empty()) {
        // Without a name the message still goes out, with no arguments.
        out.typeTags("");
    } else {
        out.typeTags("ss");
        out.string(kOVTUIOSourceArgumentName);
        out.string(_sourceName);
    }
    out.endMessage();

    out.beginMessage(kBlobAddress);
    out.typeTags("s", 'i', living.size());
    out.string(kOVTUIOAliveArgumentName);
    for (const OVBlobRef& blob : living) out.int32(blob->label()->intLabel());
    out.endMessage();

    // The screen is needed only to normalise moved blobs, so a frame without any skips reading it.
    if (!moved.empty()) {
        const platform::Rect screen = OVScreenPreferencesController::screen();
        for (const OVBlobRef& blob : moved) {
            const OVTUIOValues values = OVBlobTUIO::tuioValues(*blob, screen.width, screen.height);
            const OVBlobSize& size = *blob->boundingBox()->size();
            const float w = ratio(size.width(), screen.width);
            const float h = ratio(size.height(), screen.height);
            out.beginMessage(kBlobAddress);
            out.typeTags("si", 'f', 11);
            out.string(kOVTUIOSetArgumentName);
            out.int32(values.sessionID);
            // Eleven floats, as tagged above. The sixth is the area of the normalised box: 192 by
            // 108 pixels on 1920 by 1080 gives w = 0.1, h = 0.1 and 0.01.
            for (float value : {values.x, values.y, 0.0f, w, h, w * h, values.motionX, values.motionY, 0.0f,
                                values.acceleration, 0.0f})
                out.float32(value);
            out.endMessage();
        }
    }

    out.beginMessage(kBlobAddress);
    out.typeTags("si");
    out.string(kOVTUIOFrameSequenceNumberArgumentName);
    // Sent as the raw four bytes under an 'i' tag, so a number above 0x7FFFFFFF reads as negative
    // at the receiver.
    out.uint32(frameNumber);
    out.endMessage();
    return _buffer;
}
