/*
 * Tests how a touch input source keeps its sender info and tells a delegate when it changes.
 * DeviceSource opens the base's setter and getter to the tests, and RecordingDelegate reads the
 * source back from inside the call, which shows whether storing came before notifying. The cases
 * run from an untouched source through replacing, clearing and detaching to teardown and two
 * competing threads.
 */
#include "src/chain/BVTouchInputSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class DeviceSource : public BVTouchInputSource {
public:
    OVBlobArray currentLabelizedTouches() override { return {}; }
    void deviceChanged(BVSenderInfoRef info) { setSenderInfo(std::move(info)); }
    BVSenderInfoRef stored() const { return senderInfo(); }
};

class RecordingDelegate : public BVTouchInputSourceSenderInfoDidChangeDelegate {
public:
    void touchInputSourceSenderInfoDidChange(BVTouchInputSource* source, const BVSenderInfoRef& info) override {
        lastSource = source;
        last = info;
        // The cast holds because the tests attach this delegate to DeviceSource objects only. The
        // comparison is by pointer, so equal contents in another object would not match.
        storedWhenCalled = static_cast<DeviceSource*>(source)->stored() == info;
        ++calls;
    }
    BVTouchInputSource* lastSource = nullptr;
    BVSenderInfoRef last;
    bool storedWhenCalled = false;
    int calls = 0;
};

// Has neither the delegate base nor its method, yet setDelegate() must accept it and delegate()
// must return its address.
struct SilentDelegate {};

TEST(BVTouchInputSourceTest, BaseAnswersNothing) {
    DeviceSource source;
    EXPECT_FALSE(source.isReceivingTouchData());
    EXPECT_EQ(source.currentSenderInfo(), nullptr);
    EXPECT_EQ(source.delegate(), nullptr);
    source.invalidate();
    BVTouchInputSource::cleanUp();
}

TEST(BVTouchInputSourceTest, DelegateHearsOfChangesAfterTheyAreStored) {
    DeviceSource source;
    RecordingDelegate delegate;
    source.setDelegate(&delegate);
    auto info = std::make_shared<const BVSenderInfo>(BVSenderInfo{{kTISSenderName, "Screen"}, {kTISSenderModel, "1900"}});
    source.deviceChanged(info);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(delegate.lastSource, &source);
    EXPECT_EQ(delegate.last, info);
    EXPECT_TRUE(delegate.storedWhenCalled);

    source.deviceChanged(nullptr);  // the device went away
    EXPECT_EQ(delegate.calls, 2);
    EXPECT_EQ(delegate.last, nullptr);

    // The cast gives the null pointer a delegate type. The count then stays at 2 although the
    // stored info changes again.
    source.setDelegate(static_cast<RecordingDelegate*>(nullptr));
    source.deviceChanged(info);
    EXPECT_EQ(delegate.calls, 2);
}

TEST(BVTouchInputSourceTest, DelegateWithoutTheOperationIsNeverCalled) {
    DeviceSource source;
    SilentDelegate silent;
    source.setDelegate(&silent);
    EXPECT_EQ(source.delegate(), static_cast<const void*>(&silent));
    source.deviceChanged(std::make_shared<const BVSenderInfo>());
    EXPECT_NE(source.stored(), nullptr);
}

TEST(BVTouchInputSourceTest, TeardownReleasesSenderInfoWithoutCallingTheDelegate) {
    RecordingDelegate delegate;
    auto info = std::make_shared<const BVSenderInfo>(BVSenderInfo{{kTISSenderSerialNumber, "42"}});
    std::weak_ptr<const BVSenderInfo> watch = info;
    {
        auto source = std::make_unique<DeviceSource>();
        source->setDelegate(&delegate);
        // Moved, so that the test keeps no reference of its own beside the weak one.
        source->deviceChanged(std::move(info));
        // The delegate's copy must go too, or it would keep the info alive after the source is
        // destroyed.
        delegate.last.reset();
    }
    EXPECT_TRUE(watch.expired());
    // The one call came from deviceChanged(); destruction adds none.
    EXPECT_EQ(delegate.calls, 1);
}

// The evdev source notices changes on the main thread and on its reader
// thread: whatever the interleaving, every call sees what was stored, and the
// last call carries what the source holds at the end.
TEST(BVTouchInputSourceTest, ChangesFromTwoThreadsReachTheDelegateInTheOrderStored) {
    DeviceSource source;
    int mismatches = 0;  // written under the source's delegate lock only
    struct CheckingDelegate : RecordingDelegate {
        int* mismatches = nullptr;
        void touchInputSourceSenderInfoDidChange(BVTouchInputSource* s, const BVSenderInfoRef& info) override {
            RecordingDelegate::touchInputSourceSenderInfoDidChange(s, info);
            if (!storedWhenCalled) ++*mismatches;
        }
    } checking;
    // Set before attaching, since the callback dereferences it on a mismatch.
    checking.mismatches = &mismatches;
    source.setDelegate(&checking);
    auto change = [&source](const char* name) {
        for (int i = 0; i < 5000; ++i) {
            // A new object each time, so the pointer comparison tells apart even changes with the
            // same name.
            source.deviceChanged(std::make_shared<const BVSenderInfo>(BVSenderInfo{{kTISSenderName, name}}));
        }
    };
    std::thread main(change, "taken"), reader(change, "lost");
    main.join();
    reader.join();
    // Two threads of 5000 changes each; the plain counters are read only after both joins.
    EXPECT_EQ(checking.calls, 10000);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(checking.last, source.stored());
}

} // namespace
