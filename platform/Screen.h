#pragma once
// The screens of the display system, in pixels. Readable from any thread: the
// list is kept current from the main thread while screens are plugged in,
// unplugged, resized or rotated (startScreenTracking()).
//
// Without a display there are no screens: no GUI application, or Qt's
// offscreen/minimal platform without a screen configuration of its own (its
// made-up 800 x 800 screen is no screen anyone touches). The main screen's
// frame is then 1920 x 1080 at (0, 0).

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct ScreenInfo {
    std::string name;  // as the desktop names it ("HDMI-1"); may be empty
    Rect frame;        // in the desktop's coordinates
    bool primary = false;
};
using ScreenList = std::vector<ScreenInfo>;
using ScreenListRef = std::shared_ptr<const ScreenList>;

Rect mainScreenFrame();
// The screens now, the main one flagged; empty without a display. The same
// object until the screens change, so a reader can compare it by address.
ScreenListRef screens();
// Main thread, once a QGuiApplication exists.
void startScreenTracking();
// Tests: replace the main screen's frame (until cleared) regardless of the
// real screens; the list answers it as the main screen's frame too.
void setMainScreenFrameOverride(const Rect& frame);
void clearMainScreenFrameOverride();
// Tests: replace the whole list (until cleared); the main screen's frame is
// that of the one flagged primary (else the first).
void setScreensOverride(const ScreenList& screens);
void clearScreensOverride();

} // namespace platform
