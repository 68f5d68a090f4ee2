#include "framework/osc/OVTUIOFrameWriter.h"

#include "framework/osc/OVTUIO2FrameWriter.h"
#include "framework/osc/OVTUIOBlobFrameWriter.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"

std::uint32_t OVTUIOFrameWriter::keepAliveFrameNumber(std::uint32_t) const { return 0xFFFFFFFFu; }

std::unique_ptr<OVTUIOFrameWriter> OVMakeTUIOFrameWriter(OVTUIOProfile profile) {
    switch (profile) {
    case OVTUIOProfile::cursorAndBlob2D: return std::make_unique<OVTUIOBlobFrameWriter>();
    case OVTUIOProfile::tuio2: return std::make_unique<OVTUIO2FrameWriter>();
    case OVTUIOProfile::cursor2D: break;
    }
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
