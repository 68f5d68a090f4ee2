#pragma once
// The TUIO values of a blob, shared by the OSC and the Flash XML encodings:
// session id, position normalised to the screen (origin top-left, y down),
// motion in screen sizes per second and motion acceleration.
//
// The screen is the one the mapping stage placed the blob on (its
// screenWidth/Height); a blob no stage placed is normalised by the output
// screen's frame, read afresh on every call.
//
// Any thread; reads the blob (which no thread changes any more once it is
// distributed).
//
// Never infinity or NaN: when the time between the blob and its predecessor
// is zero or negative, motion and acceleration are 0; a value that would not
// be finite (an empty screen, a vanishing time step) is written as 0.

#include "framework/blob/OVBlob.h"
#include "platform/Screen.h"

#include <cstdint>

struct OVTUIOValues {
    std::int32_t sessionID = -1;
    float x = 0, y = 0, motionX = 0, motionY = 0, acceleration = 0;
};

class OVBlobTUIO {
public:
    // Fills each out-parameter that is given and skips each that is null.
    static void getTuioDataForCurrentStateWithSessionID(const OVBlob& blob, std::int32_t* sessionID, float* positionX,
                                                        float* positionY, float* motionX, float* motionY,
                                                        float* acceleration);
    // All six at once.
    static OVTUIOValues tuioValues(const OVBlob& blob);
    // The same for a given screen size in pixels (whatever the blob says).
    static OVTUIOValues tuioValues(const OVBlob& blob, double screenWidth, double screenHeight);
    // The blob's own screen if it has one, else `fallback` (pixels): what
    // writers that read the screen once per frame pass to tuioValues().
    static platform::Rect screenOf(const OVBlob& blob, const platform::Rect& fallback);
};
