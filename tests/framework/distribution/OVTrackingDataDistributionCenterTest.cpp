#include "FakeDistribution.h"

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using namespace test_distribution;

namespace {

// Blobs named by a letter; an upper-case letter is an update, lower-case new.
struct Named {
    std::map<char, OVBlobRef> blobs;
    OVBlobArray operator()(const std::string& letters) {
        OVBlobArray result;
        for (char letter : letters) {
            auto& blob = blobs[letter];
            if (!blob) {
                blob = OVBlob::blob();
                blob->setIsUpdate(std::isupper(static_cast<unsigned char>(letter)) != 0);
            }
            result.push_back(blob);
        }
        return result;
    }
};

struct SortCase {
    const char* name;
    std::string active, inactive;
    // Expected arrays, "" for none of that kind.
    std::string newTouches, updatedTouches, endedTouches;
};

class OVTrackingDataSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(OVTrackingDataSortTest, SortsActiveByIsUpdateAndKeepsEndedAsGiven) {
    const auto& c = GetParam();
    Named named;
    auto data = OVTrackingDataDistributionCenter::makeTrackingData(named(c.active), named(c.inactive));
    EXPECT_EQ(data->newTouches, named(c.newTouches));
    EXPECT_EQ(data->updatedTouches, named(c.updatedTouches));
    EXPECT_EQ(data->endedTouches, named(c.endedTouches));
}

INSTANTIATE_TEST_SUITE_P(Cases, OVTrackingDataSortTest,
                         ::testing::Values(SortCase{"Mixed", "aBc", "D", "ac", "B", "D"},
                                           SortCase{"EndedOnly", "", "dE", "", "", "dE"},
                                           SortCase{"Nothing", "", "", "", "", ""},
                                           SortCase{"UpdatesOnly", "ABC", "", "", "ABC", ""},
                                           SortCase{"NewOnly", "xy", "", "xy", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OVTrackingDataDistributionCenterTest, EveryDistributorGetsTheSameDictionaryOnce) {
    OVTrackingDataDistributionCenter center;
    auto first = std::make_shared<RecordingDistributor>();
    auto second = std::make_shared<RecordingDistributor>();
    center.addDistributor(first);
    center.addDistributor(second);
    center.addDistributor(first);  // no second registration
    center.addDistributor(nullptr);
    EXPECT_EQ(center.distributors().size(), 2u);

    Named named;
    center.distributeTrackingDataForActiveBlobs(named("aB"), {});
    center.distributeTrackingDataForActiveBlobs({}, {});  // an empty frame still goes out
    ASSERT_TRUE(first->waitForFrames(2));
    ASSERT_TRUE(second->waitForFrames(2));
    center.invalidate();

    auto a = first->frames();
    auto b = second->frames();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0], b[0]);  // the very same object
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[0]->newTouches, named("a"));
    EXPECT_EQ(a[0]->updatedTouches.front(), named("B").front());
    EXPECT_TRUE(a[1]->empty());
    EXPECT_EQ(first->stops(), 1);
    EXPECT_EQ(second->stops(), 1);
}

TEST(OVTrackingDataDistributionCenterTest, StopAllDistributorsKeepsThemRegistered) {
    OVTrackingDataDistributionCenter center;
    auto distributor = std::make_shared<RecordingDistributor>();
    center.addDistributor(distributor);
    center.stopAllDistributors();
    EXPECT_EQ(distributor->stops(), 1);
    center.distributeTrackingDataForActiveBlobs(Named()("a"), {});
    EXPECT_TRUE(distributor->waitForFrames(1));
}

// The center's thread is held inside the first frame's distribution while a
// second frame is queued and the center is invalidated: the second frame must
// never reach the distributor.
TEST(OVTrackingDataDistributionCenterTest, FrameQueuedBeforeInvalidateIsNeverDelivered) {
    auto distributor = std::make_shared<RecordingDistributor>();
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    distributor->beforeRecording = [&] {
        std::unique_lock guard(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    {
        OVTrackingDataDistributionCenter center;
        center.addDistributor(distributor);
        Named named;
        center.distributeTrackingDataForActiveBlobs(named("a"), {});
        {
            std::unique_lock guard(mutex);
            ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return inside; }));
        }
        center.distributeTrackingDataForActiveBlobs(named("b"), {});

        // invalidate() waits in stopAllDistributors() for the frame in progress,
        // so it runs on a thread of its own.
        platform::Thread invalidator([&] { center.invalidate(); });
        invalidator.start();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (center.isValid() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_FALSE(center.isValid());
        {
            std::scoped_lock guard(mutex);
            release = true;
        }
        changed.notify_all();
        ASSERT_TRUE(distributor->waitForStops(1));
        invalidator.join();
    }  // the destructor joins the center's thread, which has seen the cancellation
    EXPECT_EQ(distributor->frames().size(), 1u);
}

// Sorting on the caller's thread: each frame has reached every distributor,
// as the same object and in order, when the call returns; none does once
// invalidate() has run.
TEST(OVTrackingDataDistributionCenterTest, SortingOnTheCallersThreadKeepsTheRules) {
    OVTrackingDataDistributionCenter center;
    center.setSortsOnCallersThread(true);
    auto first = std::make_shared<RecordingDistributor>();
    auto second = std::make_shared<RecordingDistributor>();
    center.addDistributor(first);
    center.addDistributor(second);
    Named named;
    for (const char* frame : {"aB", "AB", "B"}) {
        std::scoped_lock guard(center.lock());
        center.distributeTrackingDataForActiveBlobs(named(frame), {});
    }
    auto a = first->frames();
    auto b = second->frames();
    ASSERT_EQ(a.size(), 3u) << "delivered before the calls returned";
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[0]->newTouches, named("a"));
    EXPECT_EQ(a[2]->updatedTouches, named("B"));
    center.invalidate();
    center.distributeTrackingDataForActiveBlobs(named("c"), {});
    EXPECT_EQ(first->frames().size(), 3u);
    EXPECT_EQ(first->stops(), 1);
}

TEST(OVTrackingDataDistributionCenterTest, DestroyingARunningCenterEndsItsThread) {
    auto distributor = std::make_shared<RecordingDistributor>();
    {
        OVTrackingDataDistributionCenter center;
        center.addDistributor(distributor);
        center.distributeTrackingDataForActiveBlobs(Named()("a"), {});
        ASSERT_TRUE(distributor->waitForFrames(1));
    }
    EXPECT_EQ(distributor->stops(), 0);  // the owner's teardown stops distributors explicitly, not the destructor
}

} // namespace
