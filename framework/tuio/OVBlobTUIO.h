#pragma once
// The TUIO values of a blob, shared by the OSC and the Flash XML encodings:
// session id, position normalised to the main screen (origin top-left, y
// down), motion in screen sizes per second and motion acceleration.
//
// Any thread; reads the blob (which no thread changes any more once it is
// distributed) and the main screen's frame, read afresh on every call.
//
// Never infinity or NaN: when the time between the blob and its predecessor
// is zero or negative, motion and acceleration are 0; a value that would not
// be finite (an empty screen, a vanishing time step) is written as 0.

#include "framework/blob/OVBlob.h"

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
    // The same for a given screen size in pixels.
    static OVTUIOValues tuioValues(const OVBlob& blob, double screenWidth, double screenHeight);
};
