// The center's frames: reused once their last holder lets go, never before,
// and handed out again empty.

#include "framework/distribution/OVTrackingDataPool.h"

#include <gtest/gtest.h>

namespace {

TEST(OVTrackingDataPoolTest, AFrameIsReusedOnlyOnceItsLastHolderLetsGo) {
    OVTrackingDataPool pool;
    auto first = pool.frame();
    auto blob = OVBlob::blob();
    first->updatedTouches.push_back(blob);
    first->endedTouches.push_back(OVBlob::blob());
    const OVTrackingData* firstObject = first.get();
    OVTrackingDataRef queued = first;   // an output's queue still holds it
    first.reset();

    auto second = pool.frame();
    EXPECT_NE(second.get(), firstObject);
    EXPECT_EQ(queued->updatedTouches.front(), blob);
    second.reset();

    std::weak_ptr<OVBlob> watch = blob;
    blob.reset();
    EXPECT_FALSE(watch.expired());   // the queued frame holds it
    queued.reset();
    EXPECT_TRUE(watch.expired());    // released as the frame came back

    // Both objects wait now; the next frames are those, empty, with no new one made.
    auto third = pool.frame();
    auto fourth = pool.frame();
    EXPECT_TRUE(third->empty());
    EXPECT_TRUE(fourth->empty());
    EXPECT_TRUE(third.get() == firstObject || fourth.get() == firstObject);
    EXPECT_EQ(pool.framesMade(), 2u);
}

TEST(OVTrackingDataPoolTest, FramesOutliveThePool) {
    std::shared_ptr<OVTrackingData> frame;
    {
        OVTrackingDataPool pool;
        frame = pool.frame();
        frame->newTouches.push_back(OVBlob::blob());
    }
    EXPECT_EQ(frame->newTouches.size(), 1u);
}

} // namespace
