/*
 * Checks how a distributor keeps its table of receivers and what it tells its delegate. Adding a
 * receiver stores it, makes the distributor its owner and then reports a connection; removing one
 * takes it out and then reports a disconnection or a death, depending on the flag given. The later
 * tests run walks, additions and removals against each other, holding threads at a known point
 * with a start flag or a gate. Waits on other threads' progress there have a deadline, so a
 * blocked call shows up as a failed check.
 */
#include "FakeDistribution.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace test_distribution;

namespace {

// One list for all kinds of event, so a test can check their order relative to each other.
struct EventLog {
    std::vector<std::string> events;
};

// A delegate that implements all three operations.
class FullDelegate : public OVTrackingDataDistributorReceiverDidConnectDelegate,
                     public OVTrackingDataDistributorReceiverDidDisconnectDelegate,
                     public OVTrackingDataDistributorReceiverDidDieDelegate {
public:
    void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor* distributor,
                                                   const OVTrackingDataReceiverRef& receiver) override {
        // Looks the receiver up during the call, which records whether the table had already
        // changed when the delegate was told. The test expects "present" here.
        log.events.push_back("connect " + receiver->receiverID() +
                             (distributor->receiverWithID(receiver->receiverID()) ? " present" : " absent"));
    }
    void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor* distributor,
                                                      const OVTrackingDataReceiverRef& receiver) override {
        // The same look-up for a removal, where "absent" is expected: the receiver must be out of
        // the table before the delegate hears of it.
        log.events.push_back("disconnect " + receiver->receiverID() +
                             (distributor->receiverWithID(receiver->receiverID()) ? " present" : " absent"));
    }
    void trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor*, const OVTrackingDataReceiverRef& receiver) override {
        log.events.push_back("die " + receiver->receiverID());
    }
    EventLog log;
};

// Implements only the connect operation.
class ConnectOnlyDelegate : public OVTrackingDataDistributorReceiverDidConnectDelegate {
public:
    void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor*, const OVTrackingDataReceiverRef&) override {
        ++connects;
    }
    int connects = 0;
};

struct NoOpDelegate {};  // implements none of the operations

TEST(OVTrackingDataReceiverTest, FreshReceiverIsActiveNotConnectedAndCopyIsItself) {
    auto receiver = std::make_shared<FakeReceiver>();
    EXPECT_TRUE(receiver->isActive());
    EXPECT_FALSE(receiver->isConnected());
    EXPECT_TRUE(receiver->receiverID().empty());
    EXPECT_EQ(receiver->owningDistributor(), nullptr);
    EXPECT_TRUE(receiver->infoDictionary().empty());
    // Compares the pointers, so copy() has to return this very object and not an equal one.
    EXPECT_EQ(receiver->copy(), receiver);
}

TEST(OVTrackingDataDistributorTest, DelegateHearsOfReceiversAfterTheTableChanged) {
    auto distributor = std::make_shared<RecordingDistributor>();
    FullDelegate delegate;
    distributor->setDelegate(&delegate);
    // The address has to be that of the whole FullDelegate, although the class has three delegate
    // bases that each occupy a place of their own inside it.
    EXPECT_EQ(distributor->delegate(), static_cast<const void*>(&delegate));

    auto a = std::make_shared<FakeReceiver>("a");
    auto b = std::make_shared<FakeReceiver>("b");
    distributor->addReceiver(a);
    distributor->addReceiver(b);
    EXPECT_EQ(a->owningDistributor(), distributor);
    EXPECT_EQ(distributor->receiverCount(), 2u);
    EXPECT_TRUE(distributor->removeReceiver("a"));
    // The died flag picks the operation: this removal is logged as "die b" and not as a
    // disconnection as well.
    EXPECT_TRUE(distributor->removeReceiver("b", /*died=*/true));
    EXPECT_FALSE(distributor->removeReceiver("b"));  // already gone: nobody is told
    EXPECT_EQ(distributor->receiverCount(), 0u);
    // Comparing the complete list also proves that the second removal of "b" added no event.
    EXPECT_EQ(delegate.log.events,
              (std::vector<std::string>{"connect a present", "connect b present", "disconnect a absent", "die b"}));
}

TEST(OVTrackingDataDistributorTest, DelegatesImplementingSomeOrNoneOfTheOperations) {
    auto distributor = std::make_shared<RecordingDistributor>();
    ConnectOnlyDelegate connectOnly;
    distributor->setDelegate(&connectOnly);
    distributor->addReceiver(std::make_shared<FakeReceiver>("a"));
    // Removal succeeds although this delegate has no operation for it; the distributor just has
    // nobody to tell.
    EXPECT_TRUE(distributor->removeReceiver("a"));
    EXPECT_EQ(connectOnly.connects, 1);

    NoOpDelegate none;
    // A type with none of the delegate interfaces is accepted too, and it replaces the former
    // delegate, whose count therefore stays at 1 below.
    distributor->setDelegate(&none);
    distributor->addReceiver(std::make_shared<FakeReceiver>("b"));
    EXPECT_TRUE(distributor->removeReceiver("b", true));
    EXPECT_EQ(connectOnly.connects, 1);

    // A bare nullptr names no delegate type, so the null pointer is cast to one.
    distributor->setDelegate(static_cast<FullDelegate*>(nullptr));
    EXPECT_EQ(distributor->delegate(), nullptr);
    // With no delegate set, adding must still work and simply goes unreported.
    distributor->addReceiver(std::make_shared<FakeReceiver>("c"));
    EXPECT_EQ(distributor->receiverCount(), 1u);
}

TEST(OVTrackingDataDistributorTest, AskReceiverToQuitOnlyForItsOwnReceivers) {
    auto mine = std::make_shared<RecordingDistributor>();
    auto other = std::make_shared<RecordingDistributor>();
    auto receiver = std::make_shared<FakeReceiver>("r");
    auto orphan = std::make_shared<FakeReceiver>("o");
    other->addReceiver(receiver);

    // RecordingDistributor answers true to canAskReceiversToQuit(), so ownership is what decides
    // here: receiver belongs to the other distributor and orphan to none. The null receiver must
    // be tolerated.
    mine->askReceiverToQuit(receiver);
    mine->askReceiverToQuit(orphan);
    mine->askReceiverToQuit(nullptr);
    EXPECT_EQ(receiver->quitRequests, 0);
    EXPECT_EQ(orphan->quitRequests, 0);
    other->askReceiverToQuit(receiver);
    EXPECT_EQ(receiver->quitRequests, 1);
}

// Counts the delegate's calls from any thread.
class CountingDelegate : public OVTrackingDataDistributorReceiverDidConnectDelegate,
                         public OVTrackingDataDistributorReceiverDidDisconnectDelegate {
public:
    void trackingDataDistributorReceiverDidConnect(OVTrackingDataDistributor*, const OVTrackingDataReceiverRef&) override {
        ++connects;
    }
    void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor*,
                                                      const OVTrackingDataReceiverRef&) override {
        ++disconnects;
    }
    // Atomic because the racing threads may reach the delegate at the same time.
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
};

// Threads racing to add receivers of one id, then to remove the one stored:
// the check and the change are one step, so exactly one of each wins.
TEST(OVTrackingDataDistributorTest, AddIfAbsentAndRemoveIfPresentLetOneRacerWin) {
    auto distributor = std::make_shared<RecordingDistributor>();
    CountingDelegate delegate;
    distributor->setDelegate(&delegate);
    constexpr int kRacers = 8;
    std::vector<std::shared_ptr<FakeReceiver>> candidates;
    // All candidates share one id, so they compete for a single place in the table while remaining
    // distinct objects.
    for (int i = 0; i < kRacers; ++i) candidates.push_back(std::make_shared<FakeReceiver>("same"));

    std::atomic<int> added{0};
    std::atomic<int> removed{0};
    // Runs step(i) on eight threads that spin until go is set, so that none gets a head start
    // while the others are still being created. The threads refer to go and step by reference, so
    // they must be joined before this returns.
    auto race = [&](auto&& step) {
        std::atomic<bool> go{false};
        std::vector<std::thread> racers;
        for (int i = 0; i < kRacers; ++i) {
            racers.emplace_back([&, i] {
                while (!go.load()) std::this_thread::yield();
                step(i);
            });
        }
        go = true;
        for (auto& racer : racers) racer.join();
    };
    race([&](int i) { added += distributor->addReceiverIfAbsent(candidates[i]) ? 1 : 0; });
    EXPECT_EQ(added.load(), 1);
    EXPECT_EQ(delegate.connects.load(), 1);
    ASSERT_EQ(distributor->receiverCount(), 1u);
    // Holds its own reference, so the object outlives its removal and every racer below can still
    // pass it.
    const OVTrackingDataReceiverRef stored = distributor->receiverWithID("same");
    int owners = 0;
    // A losing add must leave its candidate untouched: if the owner were set before the check,
    // more than one would be counted here.
    for (const auto& candidate : candidates) owners += candidate->owningDistributor() ? 1 : 0;
    EXPECT_EQ(owners, 1) << "only the receiver that got in has an owner";

    // Another receiver of the same id is not the stored one: nothing happens.
    int ran = 0;
    // Seven candidates are left after skipping the stored one. Each has the right id but is a
    // different object, so the removal has to compare identity, not only the id.
    for (const auto& candidate : candidates) {
        if (candidate == stored) continue;
        EXPECT_FALSE(distributor->removeReceiverIfPresent(candidate, false, [&] { ++ran; }));
    }
    // ran can be a plain int as long as only the winning removal runs the step; race() joins the
    // threads before it is read. The total of 1 also covers the refused removals above.
    race([&](int) { removed += distributor->removeReceiverIfPresent(stored, false, [&] { ++ran; }) ? 1 : 0; });
    EXPECT_EQ(removed.load(), 1);
    EXPECT_EQ(ran, 1) << "the step before telling runs once, for the removal that happened";
    EXPECT_EQ(delegate.disconnects.load(), 1);
    EXPECT_EQ(distributor->receiverCount(), 0u);
}

TEST(OVTrackingDataDistributorTest, WalkMayRemoveReceivers) {
    auto distributor = std::make_shared<RecordingDistributor>();
    for (const char* id : {"a", "b", "c"}) distributor->addReceiver(std::make_shared<FakeReceiver>(id));
    // A receiver that fails during a send is removed from inside the walk.
    int visited = 0;
    // Each receiver is removed during its own visit. A count of 3 shows that this neither ends the
    // walk early nor makes it skip a neighbour.
    distributor->forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
        ++visited;
        distributor->removeReceiver(receiver->receiverID(), true);
    });
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(distributor->receiverCount(), 0u);
}

} // namespace

namespace {

// A receiver whose every delivery waits at a gate: an output writing to a
// client that takes its time.
class GatedReceiver : public FakeReceiver {
public:
    using FakeReceiver::FakeReceiver;
    void consumeTrackingData(const std::any&) override {
        std::unique_lock guard(mutex);
        // Counted and announced before waiting, so whoever returns from waitUntilEntered() knows
        // that a delivery is in progress. The wait gives up the mutex, which lets release() take
        // it.
        ++entered;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
    }
    bool waitUntilEntered() {
        std::unique_lock guard(mutex);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return entered > 0; });
    }
    void release() {
        std::scoped_lock guard(mutex);
        // The gate stays open once released, so later deliveries pass straight through.
        open = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool open = false;
};

// A client whose write fails during a frame's walk removes itself (a stalled
// Flash client does): the delegate hears of it with no table lock held, so a
// delegate that looks at the distributor from another thread is not kept
// waiting by the walk.
TEST(OVTrackingDataDistributorTest, AClientDroppedDuringTheWalkIsToldWithNoTableLockHeld) {
    auto distributor = std::make_shared<RecordingDistributor>();
    struct Dying : FakeReceiver {
        using FakeReceiver::FakeReceiver;
        // Weak because the distributor keeps its receivers alive; a strong reference back would
        // tie the two in a cycle.
        std::weak_ptr<RecordingDistributor> owner;
        void consumeTrackingData(const std::any&) override {
            // Passes itself, as the removal needs the very object stored, and sets the died flag
            // so that the delegate's death operation is called. This happens in the middle of
            // forEachReceiver().
            if (auto d = owner.lock()) d->removeReceiverIfPresent(shared_from_this(), true, {});
        }
    };
    struct LookingDelegate : OVTrackingDataDistributorReceiverDidDieDelegate {
        std::shared_ptr<RecordingDistributor> distributor;
        bool othersCouldLook = false;
        void trackingDataDistributorReceiverDidDie(OVTrackingDataDistributor*, const OVTrackingDataReceiverRef&) override {
            // Looks from another thread on purpose: a recursive lock held by the walk would let
            // this thread through and hide the problem. The task has its own reference to the
            // distributor.
            auto look = std::async(std::launch::async, [d = distributor] { return d->receivers().size(); });
            othersCouldLook = look.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        }
    } delegate;
    delegate.distributor = distributor;
    distributor->setDelegate(&delegate);
    auto dying = std::make_shared<Dying>("dying");
    dying->owner = distributor;
    distributor->addReceiver(dying);
    distributor->addReceiver(std::make_shared<FakeReceiver>("staying"));
    distributor->forEachReceiver([](const OVTrackingDataReceiverRef& receiver) { receiver->consumeTrackingData({}); });
    // The delegate is a local declared after the distributor and so is destroyed first; the
    // distributor must not keep pointing at it.
    distributor->setDelegate(static_cast<LookingDelegate*>(nullptr));
    EXPECT_TRUE(delegate.othersCouldLook) << "the delegate was called under the receiver table's lock";
    // Only "staying" is left: the failed client removed itself and nobody else.
    EXPECT_EQ(distributor->receiverCount(), 1u);
}

} // namespace

// While one thread's walk over the receivers is held inside a delivery (a
// Flash fan-out to a slow client), the polling thread's receiver count, a
// client connecting on the main thread, one leaving and a look-up all go on:
// the walk holds no lock that they need.
TEST(OVTrackingDataDistributorTest, AHeldFanOutMakesNobodyElseWait) {
    auto distributor = std::make_shared<RecordingDistributor>();
    auto slow = std::make_shared<GatedReceiver>("slow");
    distributor->addReceiver(slow);
    distributor->addReceiver(std::make_shared<FakeReceiver>("leaving"));
    std::thread fanOut([&] {
        distributor->forEachReceiver([](const OVTrackingDataReceiverRef& receiver) { receiver->consumeTrackingData({}); });
    });
    // From here on the walk is known to be inside the slow receiver's delivery, whichever receiver
    // it visited first.
    ASSERT_TRUE(slow->waitUntilEntered());

    // Runs on a thread of its own so that this one can give up after the deadline and open the
    // gate.
    auto others = std::async(std::launch::async, [&] {
        std::vector<std::size_t> counts;
        counts.push_back(distributor->receiverCount());
        distributor->addReceiverIfAbsent(std::make_shared<FakeReceiver>("arriving"));
        counts.push_back(distributor->receiverCount());
        distributor->removeReceiver("leaving");
        counts.push_back(distributor->receiverCount());
        counts.push_back(distributor->receivers().size());
        counts.push_back(distributor->receiverWithID("arriving") ? 1 : 0);
        return counts;
    });
    const bool finished = others.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    slow->release();   // lets a regressed walk end, so a failure does not hang the suite
    // Joined before the assertion below, which leaves the test when it fails; destroying a
    // std::thread that is still joinable would end the process.
    fanOut.join();
    ASSERT_TRUE(finished) << "the others waited for the fan-out";
    // Two at first (slow, leaving), three once arriving is in, two after leaving has gone, two in
    // the list of receivers, and 1 because arriving is found by its id.
    EXPECT_EQ(others.get(), (std::vector<std::size_t>{2, 3, 2, 2, 1}));
}
