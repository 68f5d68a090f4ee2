#pragma once
// The surface a touch source counts its contacts in, handed to the mapping
// stage with every frame. A source places each blob's center (and box) in
// these units, x to the right and y downward from the surface's top-left
// corner; the stage alone turns them into the screen pixels the outputs read.
//
// Immutable once made: a source makes a new one when its device changes and
// hands the same object out with every frame of that device, so the polling
// thread can compare it by address.

#include <array>
#include <memory>
#include <optional>
#include <string>

struct BVTouchSurface {
    // Fractions of the device's area (1 x 1), or the library's pixel space and
    // its size; a pixel space of size 0 is the screen's own pixels (a library
    // that does not say which display it reports on).
    double width = 1, height = 1;
    bool isPixelSpace = false;
    // Names the device for settings of its own ("TouchScreens/<identity>/..."):
    // stable across replugging; empty when the source cannot tell devices apart.
    std::string identity;
    // What the system says about the device (udev's WL_OUTPUT and
    // LIBINPUT_CALIBRATION_MATRIX), used where no setting says otherwise.
    std::string systemOutputName;
    std::optional<std::array<double, 6>> systemCalibration;

    static BVTouchSurface fractions() { return {}; }
    static BVTouchSurface pixelSpace(double width, double height) {
        BVTouchSurface surface;
        surface.width = width;
        surface.height = height;
        surface.isPixelSpace = true;
        return surface;
    }
};
using BVTouchSurfaceRef = std::shared_ptr<const BVTouchSurface>;
