#include "FakeDistribution.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace test_distribution;

namespace {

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
        log.events.push_back("connect " + receiver->receiverID() +
                             (distributor->receiverWithID(receiver->receiverID()) ? " present" : " absent"));
    }
    void trackingDataDistributorReceiverDidDisconnect(OVTrackingDataDistributor* distributor,
                                                      const OVTrackingDataReceiverRef& receiver) override {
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
    EXPECT_EQ(receiver->copy(), receiver);
}

TEST(OVTrackingDataDistributorTest, DelegateHearsOfReceiversAfterTheTableChanged) {
    auto distributor = std::make_shared<RecordingDistributor>();
    FullDelegate delegate;
    distributor->setDelegate(&delegate);
    EXPECT_EQ(distributor->delegate(), static_cast<const void*>(&delegate));

    auto a = std::make_shared<FakeReceiver>("a");
    auto b = std::make_shared<FakeReceiver>("b");
    distributor->addReceiver(a);
    distributor->addReceiver(b);
    EXPECT_EQ(a->owningDistributor(), distributor);
    EXPECT_EQ(distributor->receiverCount(), 2u);
    EXPECT_TRUE(distributor->removeReceiver("a"));
    EXPECT_TRUE(distributor->removeReceiver("b", /*died=*/true));
    EXPECT_FALSE(distributor->removeReceiver("b"));  // already gone: nobody is told
    EXPECT_EQ(distributor->receiverCount(), 0u);
    EXPECT_EQ(delegate.log.events,
              (std::vector<std::string>{"connect a present", "connect b present", "disconnect a absent", "die b"}));
}

TEST(OVTrackingDataDistributorTest, DelegatesImplementingSomeOrNoneOfTheOperations) {
    auto distributor = std::make_shared<RecordingDistributor>();
    ConnectOnlyDelegate connectOnly;
    distributor->setDelegate(&connectOnly);
    distributor->addReceiver(std::make_shared<FakeReceiver>("a"));
    EXPECT_TRUE(distributor->removeReceiver("a"));
    EXPECT_EQ(connectOnly.connects, 1);

    NoOpDelegate none;
    distributor->setDelegate(&none);
    distributor->addReceiver(std::make_shared<FakeReceiver>("b"));
    EXPECT_TRUE(distributor->removeReceiver("b", true));
    EXPECT_EQ(connectOnly.connects, 1);

    distributor->setDelegate(static_cast<FullDelegate*>(nullptr));
    EXPECT_EQ(distributor->delegate(), nullptr);
    distributor->addReceiver(std::make_shared<FakeReceiver>("c"));
    EXPECT_EQ(distributor->receiverCount(), 1u);
}

TEST(OVTrackingDataDistributorTest, AskReceiverToQuitOnlyForItsOwnReceivers) {
    auto mine = std::make_shared<RecordingDistributor>();
    auto other = std::make_shared<RecordingDistributor>();
    auto receiver = std::make_shared<FakeReceiver>("r");
    auto orphan = std::make_shared<FakeReceiver>("o");
    other->addReceiver(receiver);

    mine->askReceiverToQuit(receiver);
    mine->askReceiverToQuit(orphan);
    mine->askReceiverToQuit(nullptr);
    EXPECT_EQ(receiver->quitRequests, 0);
    EXPECT_EQ(orphan->quitRequests, 0);
    other->askReceiverToQuit(receiver);
    EXPECT_EQ(receiver->quitRequests, 1);
}

TEST(OVTrackingDataDistributorTest, WalkMayRemoveReceivers) {
    auto distributor = std::make_shared<RecordingDistributor>();
    for (const char* id : {"a", "b", "c"}) distributor->addReceiver(std::make_shared<FakeReceiver>(id));
    // A receiver that fails during a send is removed from inside the walk.
    int visited = 0;
    distributor->forEachReceiver([&](const OVTrackingDataReceiverRef& receiver) {
        ++visited;
        distributor->removeReceiver(receiver->receiverID(), true);
    });
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(distributor->receiverCount(), 0u);
}

} // namespace
