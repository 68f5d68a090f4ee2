/*
 * Builds the table of touch sources once, on the first call, and hands every caller that same
 * vector by reference.
 */
#include "src/sources/BVTouchSources.h"

#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"

const std::vector<BVTouchSourceRegistration>& BVBuiltInTouchSources() {
    static const std::vector<BVTouchSourceRegistration> sources{
        BVEvdevTouchInputSource::registration(),
        BVNextwindowTouchInputSource::registration(),
    };
    return sources;
}
