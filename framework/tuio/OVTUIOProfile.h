#pragma once
// The TUIO profiles a target or a client can ask for, by the names they go
// by in target URLs ("osc.udp://host:port/2Dcur+2Dblb") and WebSocket paths.
//
// - 2Dcur: TUIO 1.1 cursors (source, alive, set s x y X Y m, fseq), what every
//   TUIO client reads; the default.
// - 2Dcur+2Dblb: the same, then a /tuio/2Dblb group with the same session
//   ids carrying each contact's size (set s x y a w h f X Y A m r). Off unless
//   asked for: some clients (Kivy) take every blob for a touch of its own.
// - tuio2: TUIO 2.0 (/tuio2/frm, one /tuio2/ptr per moving touch, /tuio2/alv).

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

enum class OVTUIOProfile { Cursor2D, CursorAndBlob2D, TUIO2 };

inline constexpr std::array<OVTUIOProfile, 3> kOVTUIOProfiles = {OVTUIOProfile::Cursor2D,
                                                                 OVTUIOProfile::CursorAndBlob2D, OVTUIOProfile::TUIO2};
inline constexpr std::size_t kOVTUIOProfileCount = kOVTUIOProfiles.size();

// "2Dcur", "2Dcur+2Dblb", "tuio2".
std::string_view OVTUIOProfileName(OVTUIOProfile profile);
// The profile of that name (exactly as OVTUIOProfileName() gives it), or none.
std::optional<OVTUIOProfile> OVTUIOProfileFromName(std::string_view name);
inline constexpr std::size_t OVTUIOProfileIndex(OVTUIOProfile profile) { return static_cast<std::size_t>(profile); }
