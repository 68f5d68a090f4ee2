#pragma once
// The main screen's frame in pixels. Readable from any thread: the value is
// kept current from the main thread when screens change (startScreenTracking()).
// Without a screen (no GUI application) the frame is 1920 x 1080 at (0, 0).

namespace platform {

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
};

Rect mainScreenFrame();
// Main thread, once a QGuiApplication exists.
void startScreenTracking();
// Tests: replace the frame (until cleared) regardless of the real screens.
void setMainScreenFrameOverride(const Rect& frame);
void clearMainScreenFrameOverride();

} // namespace platform
