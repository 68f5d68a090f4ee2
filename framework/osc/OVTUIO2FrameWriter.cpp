/*
 * Builds a TUIO 2.0 frame in one buffer that is reused from call to call: bundle head, frame
 * message, a pointer message per moved blob, then the living ids. The screen is read once per
 * frame, so the dimension sent and the normalised values refer to the same size. The source string
 * is fixed at construction. The returned reference is to the writer's own buffer, which the next
 * frame overwrites.
 */
#include "framework/osc/OVTUIO2FrameWriter.h"

#include "framework/OVScreenPreferencesController.h"
#include "framework/osc/OVOSCAppender.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

float ratio(float value, double whole) {
    const float r = value / static_cast<float>(whole);
    // A screen side of 0 makes the division infinite or NaN; 0 is sent instead.
    return std::isfinite(r) ? r : 0.0f;
}

std::string hostAddress() {
    std::string address = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return address;
    for (const ifaddrs* each = list; each; each = each->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the family
        // is read.
        if (!each->ifa_addr || each->ifa_addr->sa_family != AF_INET) continue;
        if ((each->ifa_flags & IFF_UP) == 0 || (each->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(each->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            address = text;
            break;
        }
    }
    ::freeifaddrs(list);
    return address;
}

// The screen's size in pixels, each side clamped to 16 bits.
std::uint32_t dimension(const platform::Rect& screen) {
    const auto side = [](double pixels) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(pixels), 0L, 0xFFFFL));
    };
    // 1920 by 1080 gives 0x0780 above 0x0438, that is 0x07800438. The clamp keeps the height from
    // spilling into the width's bits.
    return side(screen.width) << 16 | side(screen.height);
}

} // namespace

std::string OVTUIO2SourceString(std::string_view name) {
    std::string source(name);
    // Both characters separate the parts of the source string, so they must not occur inside the
    // name.
    std::replace(source.begin(), source.end(), ':', '_');
    std::replace(source.begin(), source.end(), '@', '_');
    return source + ":" + std::to_string(::getpid()) + "@" + hostAddress();
}

std::string OVTUIO2SourceString(std::string_view name, std::uint32_t source) {
    if (source == 0) return OVTUIO2SourceString(name);
    // TUIO 2.0's own "name:instance@address": the touch screen's number is
    // the instance; an address the name gives ("wall-left@10.0.0.5") is the
    // address, else this host's.
    const std::size_t at = name.find('@');
    // Only the first '@' splits the name: "a:b@h@x" with source 2 gives "a_b:2@h_x". Without one,
    // `at` is npos and substr() takes the whole name.
    std::string head(name.substr(0, at));
    std::replace(head.begin(), head.end(), ':', '_');
    std::string address = at == std::string_view::npos ? std::string() : std::string(name.substr(at + 1));
    std::replace(address.begin(), address.end(), '@', '_');
    std::replace(address.begin(), address.end(), ':', '_');
    if (address.empty()) address = hostAddress();
    return head + ":" + std::to_string(source) + "@" + address;
}

OVTUIO2FrameWriter::OVTUIO2FrameWriter() : OVTUIO2FrameWriter(OVTUIO2SourceString(OVTUIOConstantsSourceName())) {}

OVTUIO2FrameWriter::OVTUIO2FrameWriter(std::string_view source) : _source(LWOSCDataUtilities::asciiFromUTF8(source)) {}

const LWOSCData& OVTUIO2FrameWriter::writeFrameWithTimeTag(const OVBlobArray& living, std::span<const OVBlobRef> moved,
                                                           std::uint32_t frameNumber, std::uint64_t timeTag) {
    const platform::Rect screen = OVScreenPreferencesController::screen();
    OVOSCAppender out(_buffer);
    out.bundleHead(timeTag);

    out.beginMessage("/tuio2/frm");
    // The tags must match the writes below in order and size; a uint32 takes the same four bytes
    // as an 'i'.
    out.typeTags("itis");
    out.uint32(frameNumber);
    out.uint64(LWOSCDataUtilities::ntpTimeTagFromDate(platform::now()));
    out.uint32(dimension(screen));
    out.string(_source);
    out.endMessage();

    for (const OVBlobRef& blob : moved) {
        const OVTUIOValues values = OVBlobTUIO::tuioValues(*blob, screen.width, screen.height);
        const OVBlobSize& size = *blob->boundingBox()->size();
        // The sides are compared after normalising, so the longer one in pixels need not win: 30
        // by 20 pixels on 1920 by 1080 gives 0.0156 and 0.0185, hence a radius of about 0.0093.
        const float radius = 0.5f * std::max(ratio(size.width(), screen.width), ratio(size.height(), screen.height));
        out.beginMessage("/tuio2/ptr");
        // Three ints and eleven floats; the list below must keep exactly eleven values.
        out.typeTags("iii", 'f', 11);
        out.int32(values.sessionID);
        out.int32(0);  // type/user: unknown
        out.int32(0);  // component
        for (float value : {values.x, values.y, 0.0f, 0.0f, radius, 0.0f, values.motionX, values.motionY, 0.0f,
                            values.acceleration, 0.0f})
            out.float32(value);
        out.endMessage();
    }

    // Written even when nothing moved or no touch is left, because a receiver learns that a touch
    // ended from its id missing here.
    out.beginMessage("/tuio2/alv");
    out.typeTags("", 'i', living.size());
    for (const OVBlobRef& blob : living) out.int32(blob->label()->intLabel());
    out.endMessage();
    return _buffer;
}
