#pragma once
// A TUIO profile's writer: the OSC bundle of one frame, written into a buffer
// the writer keeps from frame to frame (so in steady state a frame allocates
// nothing). Every profile has one (OVTUIOOSCFrameWriter for 2Dcur,
// OVTUIOBlobFrameWriter for 2Dcur+2Dblb, OVTUIO2FrameWriter for tuio2); the
// transports (UDP, TCP, WebSocket) only send the bytes.
//
// Threading: not synchronised; one thread writes through one writer at a
// time. The bytes a call answers stay valid until the next call.

#include "LWOSC/LWOSCDataUtilities.h"
#include "framework/blob/OVBlob.h"
#include "framework/tuio/OVTUIOTargetAddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every profile, in a fixed order, and each one's place in it.
inline constexpr std::array<OVTUIOProfile, 3> kOVTUIOProfiles = {OVTUIOProfile::cursor2D,
                                                                 OVTUIOProfile::cursorAndBlob2D, OVTUIOProfile::tuio2};
inline constexpr std::size_t kOVTUIOProfileCount = kOVTUIOProfiles.size();
inline constexpr std::size_t OVTUIOProfileIndex(OVTUIOProfile profile) { return static_cast<std::size_t>(profile); }

class OVTUIOFrameWriter {
public:
    virtual ~OVTUIOFrameWriter() = default;
    // One frame: `living` every touch alive (in order), `moved` the touches
    // whose state goes out (a subset of living), `frameNumber` the fseq / frame
    // id with its 32 bits unchanged, `timeTag` the bundle's OSC time tag.
    virtual const LWOSCData& writeFrameWithTimeTag(const OVBlobArray& living, std::span<const OVBlobRef> moved,
                                                   std::uint32_t frameNumber, std::uint64_t timeTag) = 0;
    // The frame number a keep-alive of this profile carries, given the last
    // frame's: TUIO 1.1 marks a redundant bundle with fseq -1; TUIO 2.0 clients
    // take only rising frame ids, so a keep-alive repeats the last one (taken
    // by a client that joined since, ignored by the others).
    virtual std::uint32_t keepAliveFrameNumber(std::uint32_t lastFrameNumber) const;
};

// A writer for the profile, with the application's source name.
std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile);
// The same with this source name (TUIO 2.0 makes its "name:instance@address" of it).
std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile, std::string_view sourceName);
// A writer for TUIO source `source` (OVTUIOFrameSource) of an output named
// `name` (none: the application's): source 0 as above; from 1 the name with
// ":N" (TUIO 2.0: OVTUIO2SourceString(name, N)).
std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile, std::optional<std::string_view> name,
                                                         std::uint32_t source);

// The writers one client builds its own frames with (a held-back client's
// catch-up): one per TUIO source and profile, made at the first such frame
// and made again when the output's name changes. Not synchronised: used
// under its owner's lock.
class OVTUIOSourceWriters {
public:
    // `outputName` is the output's wire name (source 0's).
    OVTUIOFrameWriter& writerFor(OVTUIOProfile profile, std::uint32_t source, std::string_view outputName);

private:
    struct Entry {
        OVTUIOProfile profile;
        std::uint32_t source;
        std::string outputName;
        std::unique_ptr<OVTUIOFrameWriter> writer;
    };
    std::vector<Entry> _entries;
};
