#pragma once
// Blobs with chosen TUIO inputs, and a fixture that fixes the main screen at
// 1000 x 500 pixels for the duration of a test.

#include "framework/blob/OVBlob.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

namespace tuio_test {

struct BlobCase {
    int label = 1;
    float x = 0, y = 0;
    bool isUpdate = false;
    float previousX = 0, previousY = 0;
    float accelerationX = 0, accelerationY = 0;
    double dt = 0.02;   // createdAt - previousCreatedAt, for updates
};

inline OVBlobRef makeBlob(const BlobCase& values) {
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(values.x, values.y));
    blob->setLabel(OVBlobLabel::labelWithInteger(values.label));
    blob->setIsUpdate(values.isUpdate);
    blob->setPreviousCenter(OVBlobPoint::pointWithX(values.previousX, values.previousY));
    blob->setAcceleration(OVBlobPoint::pointWithX(values.accelerationX, values.accelerationY));
    blob->setPreviousCreatedAt(blob->createdAt() - values.dt);
    return blob;
}

// n touches spread over the screen, every second one a continuing touch.
inline OVBlobArray makeFrame(int n) {
    OVBlobArray blobs;
    for (int i = 0; i < n; ++i) {
        BlobCase values;
        values.label = 100 + i;
        values.x = 10.0f + 29.0f * static_cast<float>(i);
        values.y = 490.0f - 13.0f * static_cast<float>(i);
        values.isUpdate = i % 2 == 1;
        values.previousX = values.x - 2.0f;
        values.previousY = values.y + 1.0f;
        values.accelerationX = 0.5f;
        values.accelerationY = -0.25f * static_cast<float>(i);
        blobs.push_back(makeBlob(values));
    }
    return blobs;
}

class ScreenFixture : public ::testing::Test {
protected:
    static constexpr double kWidth = 1000, kHeight = 500;
    void SetUp() override { platform::setMainScreenFrameOverride({0, 0, kWidth, kHeight}); }
    void TearDown() override { platform::clearMainScreenFrameOverride(); }
};

} // namespace tuio_test
