/*
 * Checks how a blob's pixel position, motion and acceleration become the normalised numbers of a
 * TUIO message. Each test builds a blob from a short description, converts it and compares the
 * result with hand-worked values. Where a blob has no screen of its own, those values rest on the
 * main screen frame in force, so a conversion must come after the override it is meant to see.
 */
#include "framework/tuio/OVBlobTUIO.h"
#include "tests/framework/tuio/TUIOTestBlobs.h"

#include <cmath>

namespace {

using tuio_test::BlobCase;
using tuio_test::makeBlob;

struct ValuesCase {
    const char* name;
    BlobCase blob;
    OVTUIOValues expected;
};

class OVBlobTUIOTest : public tuio_test::ScreenFixture {};

TEST_F(OVBlobTUIOTest, ValuesOnA1000By500Screen) {
    // Positions are divided by the screen's sides and y is flipped, so (110, 190) gives 110/1000 =
    // 0.11 and 1 - 190/500 = 0.62. Motion is scaled per side too: the same 10 px step yields 0.5
    // along x but 1.0 along y, because the height is half the width. A dt that is zero, negative
    // or too small to divide by must give zero motion and acceleration, not infinity.
    const ValuesCase cases[] = {
        {"center", {.label = 3, .x = 500, .y = 250}, {3, 0.5f, 0.5f, 0, 0, 0}},
        {"top-left", {.label = 0, .x = 0, .y = 500}, {0, 0, 0, 0, 0, 0}},
        {"bottom-right", {.x = 1000, .y = 0}, {1, 1, 1, 0, 0, 0}},
        {"outside, not clamped", {.x = 1100, .y = -50}, {1, 1.1f, 1.1f, 0, 0, 0}},
        {"nil label", {.label = -1, .x = 500, .y = 250}, {-1, 0.5f, 0.5f, 0, 0, 0}},
        {"new blob ignores its history",
         {.x = 500, .y = 250, .isUpdate = false, .previousX = 1, .previousY = 2, .accelerationX = 9, .accelerationY = 9},
         {1, 0.5f, 0.5f, 0, 0, 0}},
        {"moving", {.x = 110, .y = 190, .isUpdate = true, .previousX = 100, .previousY = 200},
         {1, 0.11f, 0.62f, 0.5f, 1.0f, 0}},
        {"accelerating along x", {.x = 100, .y = 200, .isUpdate = true, .previousX = 100, .previousY = 200, .accelerationX = 2},
         {1, 0.1f, 0.6f, 0, 0, 0.1f}},
        {"accelerating along -y", {.x = 100, .y = 200, .isUpdate = true, .previousX = 100, .previousY = 200, .accelerationY = -1},
         {1, 0.1f, 0.6f, 0, 0, 0.1f}},
        {"dt zero", {.x = 110, .y = 190, .isUpdate = true, .previousX = 100, .previousY = 200, .accelerationX = 2, .dt = 0},
         {1, 0.11f, 0.62f, 0, 0, 0}},
        {"dt negative", {.x = 110, .y = 190, .isUpdate = true, .previousX = 100, .previousY = 200, .accelerationX = 2, .dt = -1},
         {1, 0.11f, 0.62f, 0, 0, 0}},
        {"dt vanishing", {.x = 110, .y = 190, .isUpdate = true, .previousX = 100, .previousY = 200, .accelerationX = 2, .dt = 1e-300},
         {1, 0.11f, 0.62f, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVTUIOValues v = OVBlobTUIO::tuioValues(*makeBlob(c.blob));
        EXPECT_EQ(v.sessionID, c.expected.sessionID);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        // A speed taken from two close positions can carry more rounding error than
        // EXPECT_FLOAT_EQ allows, hence the tolerance.
        EXPECT_NEAR(v.motionX, c.expected.motionX, 1e-5);
        EXPECT_NEAR(v.motionY, c.expected.motionY, 1e-5);
        EXPECT_NEAR(v.acceleration, c.expected.acceleration, 1e-6);
        // Acceleration is a magnitude, so -1 along y gives +0.1; a NaN would fail here too.
        EXPECT_GE(v.acceleration, 0.0f);
    }
}

TEST_F(OVBlobTUIOTest, OutParametersAreFilledOnlyWhereGiven) {
    auto blob = makeBlob({.label = 7, .x = 110, .y = 190, .isUpdate = true, .previousX = 100, .previousY = 200});
    OVBlobTUIO::getTuioDataForCurrentStateWithSessionID(*blob, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    std::int32_t session = 0;
    // -9 is no possible result for this blob, so a variable still holding it was not written.
    float x = -9, y = -9, mx = -9, my = -9, a = -9;
    OVBlobTUIO::getTuioDataForCurrentStateWithSessionID(*blob, &session, nullptr, &y, nullptr, &my, nullptr);
    EXPECT_EQ(session, 7);
    EXPECT_EQ(x, -9);
    EXPECT_FLOAT_EQ(y, 0.62f);
    EXPECT_EQ(mx, -9);
    EXPECT_NEAR(my, 1.0f, 1e-5);
    EXPECT_EQ(a, -9);
    OVBlobTUIO::getTuioDataForCurrentStateWithSessionID(*blob, &session, &x, &y, &mx, &my, &a);
    EXPECT_FLOAT_EQ(x, 0.11f);
    EXPECT_NEAR(mx, 0.5f, 1e-5);
    EXPECT_EQ(a, 0.0f);
}

TEST_F(OVBlobTUIOTest, TheScreenIsReadOnEveryCall) {
    auto blob = makeBlob({.x = 500, .y = 250});
    EXPECT_FLOAT_EQ(OVBlobTUIO::tuioValues(*blob).x, 0.5f);
    // Now 500/2000 = 0.25 and 1 - 250/1000 = 0.75; subtracting the origin would make x 0.2.
    platform::setMainScreenFrameOverride({100, 100, 2000, 1000});   // the origin does not matter
    EXPECT_FLOAT_EQ(OVBlobTUIO::tuioValues(*blob).x, 0.25f);
    EXPECT_FLOAT_EQ(OVBlobTUIO::tuioValues(*blob).y, 0.75f);
    platform::setMainScreenFrameOverride({0, 0, 0, 0});            // no screen: never inf or NaN
    OVTUIOValues v = OVBlobTUIO::tuioValues(*blob);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

// A blob placed on a screen by the mapping stage is normalised by that screen,
// whatever the screen of the moment; the frame writers agree with the object
// model (the OSC bytes' x and y are the values' own).
TEST_F(OVBlobTUIOTest, ABlobPlacedOnAScreenIsNormalisedByThatScreen) {
    auto blob = makeBlob({.x = 1500, .y = 250});
    // 1500/2000 and 1 - 250/1000 both give 0.75; the loop's first screen would make x 1.5.
    blob->setScreenSize(2000, 1000);
    for (platform::Rect now : {platform::Rect{0, 0, 1000, 500}, platform::Rect{0, 0, 3840, 2160}}) {
        platform::setMainScreenFrameOverride(now);
        EXPECT_FLOAT_EQ(OVBlobTUIO::tuioValues(*blob).x, 0.75f) << now.width;
        EXPECT_FLOAT_EQ(OVBlobTUIO::tuioValues(*blob).y, 0.75f) << now.width;
        // The current frame is passed in, yet the size stored in the blob must win.
        const platform::Rect own = OVBlobTUIO::screenOf(*blob, now);
        EXPECT_EQ(own.width, 2000);
        EXPECT_EQ(own.height, 1000);
    }
    EXPECT_EQ(blob->copy()->screenWidth(), 2000.0f) << "a copy keeps the screen";
}

} // namespace
