/*
 * Maps a profile, an optional output name and a source number to the writer object that encodes
 * such frames. Calls without a source number pick the class directly, the one with a source number
 * settles the name first and then relies on them, and the per-client cache calls that last form
 * with its output name. What comes back is owned by the caller, or by the cache, which hands out
 * plain references.
 */
#include "framework/osc/OVTUIOFrameWriter.h"

#include "framework/osc/OVTUIO2FrameWriter.h"
#include "framework/osc/OVTUIOBlobFrameWriter.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "framework/tuio/OVTUIOFrameSource.h"

// Read as a signed 32-bit integer, all bits set is -1, whatever the last frame's number was.
std::uint32_t OVTUIOFrameWriter::keepAliveFrameNumber(std::uint32_t) const { return 0xFFFFFFFFu; }

std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile) {
    switch (profile) {
    case OVTUIOProfile::cursorAndBlob2D: return std::make_unique<OVTUIOBlobFrameWriter>();
    case OVTUIOProfile::tuio2: return std::make_unique<OVTUIO2FrameWriter>();
    case OVTUIOProfile::cursor2D: break;
    }
    // The cursor case breaks out to here, as would a value outside the enumerators, so the result
    // is not null.
    return std::make_unique<OVTUIOOSCFrameWriter>();
}

std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile, std::string_view sourceName) {
    switch (profile) {
    case OVTUIOProfile::cursorAndBlob2D: return std::make_unique<OVTUIOBlobFrameWriter>(sourceName);
    case OVTUIOProfile::tuio2: return std::make_unique<OVTUIO2FrameWriter>(OVTUIO2SourceString(sourceName));
    case OVTUIOProfile::cursor2D: break;
    }
    return std::make_unique<OVTUIOOSCFrameWriter>(sourceName);
}

std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile, std::optional<std::string_view> name,
                                                         std::uint32_t source) {
    if (source == 0) return name ? OVMakeTUIOFrameWriter(profile, *name) : OVMakeTUIOFrameWriter(profile);
    const std::string_view base = name ? *name : std::string_view(OVTUIOConstantsSourceName());
    // TUIO 2.0 takes the source number as a separate argument, so it must branch off before the
    // number is appended to the name.
    if (profile == OVTUIOProfile::tuio2) return std::make_unique<OVTUIO2FrameWriter>(OVTUIO2SourceString(base, source));
    return OVMakeTUIOFrameWriter(profile, OVTUIOSourceNameForSource(base, source));
}

OVTUIOFrameWriter& OVTUIOSourceWriters::writerFor(OVTUIOProfile profile, std::uint32_t source,
                                                  std::string_view outputName) {
    for (Entry& entry : _entries) {
        if (entry.source != source || entry.profile != profile) continue;
        if (entry.outputName != outputName) {
            entry.outputName.assign(outputName);
            // Replacing the writer destroys the old one with its buffer: references and bytes
            // obtained for this source and profile under the former name end here.
            entry.writer = OVMakeTUIOFrameWriter(profile, outputName, source);
        }
        return *entry.writer;
    }
    // Growing the vector may move entries, but the writers live on the heap, so references handed
    // out earlier still hold.
    _entries.push_back(Entry{profile, source, std::string(outputName), OVMakeTUIOFrameWriter(profile, outputName, source)});
    return *_entries.back().writer;
}
