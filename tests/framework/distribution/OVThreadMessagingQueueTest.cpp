/*
 * Exercises a blocking queue from one thread and from several. Elements go in with enqueue() and
 * come out oldest first through dequeue() or dequeueAll(), and the condition of the queue's lock
 * has to follow its contents, switching between empty and has-elements. The threaded tests use
 * atomic flags to learn how far the other thread has got, and read what it wrote only after
 * joining it.
 */
#include "framework/distribution/OVThreadMessagingQueue.h"

#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using StringQueue = OVThreadMessagingQueue<std::shared_ptr<std::string>>;

std::shared_ptr<std::string> text(const char* s) { return std::make_shared<std::string>(s); }

// Polls `condition` with a generous deadline.
template <typename Predicate>
bool eventually(Predicate condition) {
    // The steady clock is not moved by changes to the system time, so the deadline stays 20
    // seconds away.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(OVThreadMessagingQueueTest, ElementsComeOutInOrderAndTheConditionFollows) {
    StringQueue queue;
    EXPECT_EQ(queue.queueLength(), 0);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.conditionLock().condition(), StringQueue::kEmptyCondition);

    auto a = text("A");
    queue.enqueue(a);
    queue.enqueue(text("B"));
    queue.enqueue(text("C"));
    EXPECT_EQ(queue.queueLength(), 3);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(queue.dequeue(), a);  // the very object, not a copy
    EXPECT_EQ(*queue.dequeue(), "B");
    // "C" is still inside, so the condition must not change yet; it turns empty only when the last
    // element leaves.
    EXPECT_EQ(queue.conditionLock().condition(), StringQueue::kHasElementsCondition);
    EXPECT_EQ(*queue.dequeue(), "C");
    EXPECT_EQ(queue.conditionLock().condition(), StringQueue::kEmptyCondition);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.queueLength(), 0);
}

// Taking everything waiting: all of it, oldest first, the very objects, and
// the queue is empty afterwards; a consumer waiting on an empty queue wakes
// for the next element.
TEST(OVThreadMessagingQueueTest, DequeueAllTakesEverythingWaitingAndWaitsWhileEmpty) {
    StringQueue queue;
    auto a = text("A");
    queue.enqueue(a);
    queue.enqueue(text("B"));
    std::vector<std::shared_ptr<std::string>> all = queue.dequeueAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], a);
    EXPECT_EQ(*all[1], "B");
    EXPECT_EQ(queue.conditionLock().condition(), StringQueue::kEmptyCondition);
    EXPECT_EQ(queue.queueLength(), 0);

    std::vector<std::shared_ptr<std::string>> later;
    // Either order is fine: if the consumer runs first it waits for "C", otherwise it finds "C"
    // there. Both end with a non-empty result, which is read after join().
    std::thread consumer([&] { later = queue.dequeueAll(); });
    queue.enqueue(text("C"));
    consumer.join();
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(*later.front(), "C");
}

TEST(OVThreadMessagingQueueTest, DequeueBlocksUntilAnElementArrivesAndNullWakesNobody) {
    StringQueue queue;
    std::atomic<bool> waiting{false};
    std::shared_ptr<std::string> received;
    platform::Thread consumer([&] {
        // Set before dequeue() is called, so the flag says the consumer is about to wait, not that
        // it is already blocked. The checks on the null element hold in both cases.
        waiting = true;
        received = queue.dequeue();
    });
    consumer.start();
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));

    queue.enqueue(nullptr);  // ignored: the queue stays empty, the consumer keeps waiting
    EXPECT_EQ(queue.queueLength(), 0);
    EXPECT_EQ(queue.conditionLock().condition(), StringQueue::kEmptyCondition);
    EXPECT_TRUE(consumer.isRunning());

    auto element = text("late");
    queue.enqueue(element);
    consumer.join();
    // Had the null been queued, the consumer would have received it first and this comparison
    // would fail.
    EXPECT_EQ(received, element);
    EXPECT_TRUE(queue.isEmpty());  // nobody else touches the queue now
}

TEST(OVThreadMessagingQueueTest, IsEmptyDoesNotWaitWhileAnotherThreadHoldsTheLock) {
    StringQueue queue;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    platform::Thread holder([&] {
        queue.conditionLock().lock();
        holding = true;
        while (!release) std::this_thread::yield();
        // Nothing was queued while the lock was held, so the condition handed back has to be the
        // empty one.
        queue.conditionLock().unlockWithCondition(StringQueue::kEmptyCondition);
    });
    holder.start();
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    // A false answer can thus mean that the lock was busy rather than that an element is waiting;
    // once the holder has let go, the same call gives true.
    EXPECT_FALSE(queue.isEmpty());  // answers at once, though the queue is empty
    release = true;
    holder.join();
    EXPECT_TRUE(queue.isEmpty());
}

TEST(OVThreadMessagingQueueTest, ManyProducersLoseNothing) {
    OVThreadMessagingQueue<int> queue;
    constexpr int kProducers = 4;
    constexpr int kEach = 2000;
    std::vector<std::unique_ptr<platform::Thread>> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.push_back(std::make_unique<platform::Thread>([&queue, p] {
            // Values encode their producer: with 2000 each, 4001 is element 1 of producer 2, as
            // 4001 / 2000 = 2. Producer 0 starts with the value 0, which must come through as an
            // ordinary element for the count below to add up.
            for (int i = 0; i < kEach; ++i) queue.enqueue(p * kEach + i);
        }));
        producers.back()->start();
    }
    // Starting at -1 lets producer 0's first value, 0, pass the greater-than check.
    std::vector<int> lastSeen(kProducers, -1);
    for (int n = 0; n < kProducers * kEach; ++n) {
        int value = queue.dequeue();
        int producer = value / kEach;
        EXPECT_GT(value, lastSeen[static_cast<std::size_t>(producer)]);  // each producer's order is kept
        lastSeen[static_cast<std::size_t>(producer)] = value;
    }
    for (auto& producer : producers) producer->join();
    EXPECT_TRUE(queue.isEmpty());
}

} // namespace
