/*
 * Maps profiles to their names and back; the lookup compares against the switch's own results, so
 * the two directions cannot disagree.
 */
#include "framework/tuio/OVTUIOProfile.h"

std::string_view OVTUIOProfileName(OVTUIOProfile profile) {
    switch (profile) {
    case OVTUIOProfile::Cursor2D: return "2Dcur";
    case OVTUIOProfile::CursorAndBlob2D: return "2Dcur+2Dblb";
    case OVTUIOProfile::TUIO2: return "tuio2";
    }
    // Reached only by a value outside the enumeration.
    return "2Dcur";
}

std::optional<OVTUIOProfile> OVTUIOProfileFromName(std::string_view name) {
    for (OVTUIOProfile profile : kOVTUIOProfiles)
        if (OVTUIOProfileName(profile) == name) return profile;
    return std::nullopt;
}
