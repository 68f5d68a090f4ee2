/*
 * Computes a blob's TUIO values from its centre, its predecessor and its acceleration. The screen
 * size comes from the blob or else from the output screen; each result passes through one finite
 * check, and the out-parameter form merely copies from the struct.
 */
#include "framework/tuio/OVBlobTUIO.h"

#include "framework/OVScreenPreferencesController.h"

#include <cmath>

namespace {

// Dividing by an empty screen gives infinity, or NaN for 0 / 0; both become 0 here.
float finiteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

} // namespace

OVTUIOValues OVBlobTUIO::tuioValues(const OVBlob& blob) {
    // The empty fallback is never used, as the condition is the one screenOf() tests; the output
    // screen is read only for a blob without a size.
    const platform::Rect screen =
        blob.screenWidth() > 0 && blob.screenHeight() > 0 ? screenOf(blob, {}) : OVScreenPreferencesController::screen();
    return tuioValues(blob, screen.width, screen.height);
}

platform::Rect OVBlobTUIO::screenOf(const OVBlob& blob, const platform::Rect& fallback) {
    if (blob.screenWidth() > 0 && blob.screenHeight() > 0) return platform::Rect{0, 0, blob.screenWidth(), blob.screenHeight()};
    return fallback;
}

OVTUIOValues OVBlobTUIO::tuioValues(const OVBlob& blob, double screenWidth, double screenHeight) {
    // Single precision throughout, except dt and the acceleration magnitude.
    const auto W = static_cast<float>(screenWidth);
    const auto H = static_cast<float>(screenHeight);
    const OVBlobPoint& center = *blob.center();
    OVTUIOValues values;
    values.sessionID = blob.label()->intLabel();
    values.x = finiteOrZero(center.x() / W);
    // The blob's y runs upwards and TUIO's downwards: 270 on a screen 1080 high gives 1 - 0.25 =
    // 0.75.
    values.y = finiteOrZero(1.0f - center.y() / H);
    // A blob that is no update keeps zero motion, and its predecessor is not touched.
    if (!blob.isUpdate()) return values;

    const double dt = blob.createdAt() - blob.previousCreatedAt();
    // Written as a negation so that a NaN time step is turned away too.
    if (!(dt > 0.0)) return values;
    const OVBlobPoint& previous = *blob.previousCenter();
    const OVBlobVector& acceleration = *blob.acceleration();
    values.motionX = finiteOrZero(static_cast<float>(((center.x() - previous.x()) / W) / dt));
    // Negated to match the flipped y: 108 pixels up on a height of 1080 in 0.1 s gives -1 screen
    // per second.
    values.motionY = finiteOrZero(static_cast<float>(-((center.y() - previous.y()) / H) / dt));
    const auto ax = static_cast<float>((acceleration.x() / W) / dt);
    // No sign flip is needed here, since only the magnitude is kept.
    const auto ay = static_cast<float>((acceleration.y() / H) / dt);
    values.acceleration = finiteOrZero(static_cast<float>(std::hypot(static_cast<double>(ax), static_cast<double>(ay))));
    return values;
}

void OVBlobTUIO::getTuioDataForCurrentStateWithSessionID(const OVBlob& blob, std::int32_t* sessionID, float* positionX,
                                                         float* positionY, float* motionX, float* motionY,
                                                         float* acceleration) {
    // Saves the computation, and possibly a screen read, when nothing is asked for.
    if (!sessionID && !positionX && !positionY && !motionX && !motionY && !acceleration) return;
    OVTUIOValues values = tuioValues(blob);
    if (sessionID) *sessionID = values.sessionID;
    if (positionX) *positionX = values.x;
    if (positionY) *positionY = values.y;
    if (motionX) *motionX = values.motionX;
    if (motionY) *motionY = values.motionY;
    if (acceleration) *acceleration = values.acceleration;
}
