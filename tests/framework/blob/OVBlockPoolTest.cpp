// Blobs made in a block pool: the same shapes and shared parts as ever, memory
// reused from frame to frame, and never reused while any holder (a queued
// frame, an output's last frame) still has the object.

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlockPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace {

// One frame of `count` pooled blobs, touch i at (10 i + frame, 5 i).
OVBlobArray pooledFrame(const OVBlockPoolRef& pool, int count, int frame) {
    OVBlobArray blobs;
    for (int i = 0; i < count; ++i) {
        auto blob = OVBlob::blobInPool(pool);
        blob->center()->setX(static_cast<float>(10 * i + frame));
        blob->center()->setY(static_cast<float>(5 * i));
        blob->label()->setIntLabel(i + 1);
        blobs.push_back(std::move(blob));
    }
    return blobs;
}

// Every object of a blob: the blob and its eight parts.
std::set<const void*> objectsOf(const OVBlobArray& blobs) {
    std::set<const void*> objects;
    for (const auto& blob : blobs) {
        objects.insert({blob.get(), blob->center().get(), blob->previousCenter().get(), blob->acceleration().get(),
                        blob->boundingBox().get(), blob->boundingBox()->origin().get(),
                        blob->boundingBox()->size().get(), blob->edgeVertices().get(), blob->label().get()});
    }
    return objects;
}

TEST(OVBlockPoolTest, APooledBlobHasTheShapeOfAFreshOne) {
    auto pool = OVBlockPool::create();
    auto blob = OVBlob::blobInPool(pool);
    EXPECT_EQ(blob->center()->x(), 0);
    EXPECT_EQ(blob->previousCenter()->y(), 0);
    EXPECT_EQ(blob->acceleration()->x(), 0);
    EXPECT_EQ(blob->boundingBox()->size()->width(), 0);
    EXPECT_TRUE(blob->edgeVertices()->empty());
    EXPECT_TRUE(blob->label()->isNilLabel());
    EXPECT_FALSE(blob->isUpdate());
    EXPECT_GT(blob->createdAt(), 0.0);
    // Nine distinct shared objects (the blob and its eight parts), each part
    // owned by the blob alone.
    EXPECT_EQ(objectsOf({blob}).size(), 9u);
    EXPECT_EQ(blob->center().use_count(), 1);
    EXPECT_EQ(blob->label().use_count(), 1);
    EXPECT_EQ(pool->blocksInUse(), 9u);
    blob.reset();
    EXPECT_EQ(pool->blocksInUse(), 0u);
}

TEST(OVBlockPoolTest, FramesOfASteadySizeReuseTheSameBlocks) {
    auto pool = OVBlockPool::create();
    pooledFrame(pool, 10, 0);
    const std::size_t made = pool->blocksMade();
    ASSERT_GT(made, 0u);
    for (int frame = 1; frame < 200; ++frame) {
        OVBlobArray blobs = pooledFrame(pool, 10, frame);
        ASSERT_EQ(blobs[3]->center()->x(), 30.0f + static_cast<float>(frame));
    }
    EXPECT_EQ(pool->blocksMade(), made);
    EXPECT_EQ(pool->blocksInUse(), 0u);
}

TEST(OVBlockPoolTest, ABlobStillHeldIsNeverHandedOutAgain) {
    auto pool = OVBlockPool::create();
    // Frame 0 waits in a queue (held) while the source makes fifty more, each
    // dropped at once: none of them may land on frame 0's memory.
    const OVBlobArray queued = pooledFrame(pool, 10, 0);
    const std::set<const void*> held = objectsOf(queued);
    for (int frame = 1; frame <= 50; ++frame) {
        OVBlobArray later = pooledFrame(pool, 10, frame);
        for (const void* object : objectsOf(later)) ASSERT_EQ(held.count(object), 0u) << "frame " << frame;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(queued[static_cast<std::size_t>(i)]->center()->x(), 10.0f * static_cast<float>(i));
        EXPECT_EQ(queued[static_cast<std::size_t>(i)]->label()->intLabel(), i + 1);
    }
}

TEST(OVBlockPoolTest, PartsOutliveTheirBlobAndThePoolsOwner) {
    auto pool = OVBlockPool::create();
    auto blob = OVBlob::blobInPool(pool);
    blob->center()->setX(42);
    OVBlobPointRef center = blob->center();
    pool.reset();   // the source is gone
    blob.reset();   // and the blob with it
    EXPECT_EQ(center->x(), 42);   // the part keeps its memory (and the pool) alive
}

// Blobs made on one thread and dropped on another, as the polling thread makes
// them and an output's thread drops the last frame holding them.
TEST(OVBlockPoolTest, BlobsDroppedOnAnotherThreadComeBackIntact) {
    auto pool = OVBlockPool::create();
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<OVBlobArray> frames;
    bool done = false;
    std::thread consumer([&] {
        for (int expected = 0;; ++expected) {
            OVBlobArray frame;
            {
                std::unique_lock guard(mutex);
                changed.wait(guard, [&] { return done || !frames.empty(); });
                if (frames.empty()) return;
                frame = std::move(frames.front());
                frames.pop_front();
            }
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(frame[static_cast<std::size_t>(i)]->center()->x(), static_cast<float>(10 * i + expected));
        }
    });
    for (int frame = 0; frame < 2000; ++frame) {
        OVBlobArray blobs = pooledFrame(pool, 8, frame);
        {
            std::scoped_lock guard(mutex);
            frames.push_back(std::move(blobs));
        }
        changed.notify_one();
    }
    {
        std::scoped_lock guard(mutex);
        done = true;
    }
    changed.notify_one();
    consumer.join();
    EXPECT_EQ(pool->blocksInUse(), 0u);
}

} // namespace
