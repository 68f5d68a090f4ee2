// The select input source on loopback UDP sockets. Silence is shown against a
// control source that keeps reporting during the same passes of the loop, so
// no test waits for a fixed time.

#include "platform/MainLoop.h"
#include "platform/SelectInputSource.h"
#include "platform/Thread.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

using namespace platform;
using testing_support::drainMainLoop;
using testing_support::spinUntil;

namespace {

// Counts reports by kind. A report carrying both bits raises reads and writes together, so total()
// counts events and not calls. The counters are atomic, so a report on a wrong thread is counted
// too and shows up in offMainThread.
struct RecordingDelegate : SelectInputSourceDelegate {
    std::atomic<int> reads{0}, writes{0}, offMainThread{0};
    std::atomic<SelectInputSource*> lastSource{nullptr};
    void selectInputSource(SelectInputSource* source, unsigned events) override {
        if (!isMainThread()) ++offMainThread;
        if (events & kSelectReadEvent) ++reads;
        if (events & kSelectWriteEvent) ++writes;
        lastSource = source;
    }
    int total() const { return reads + writes; }
};

using LoopbackUdp = testing_support::UdpPeer;
using testing_support::isOpen;

class SelectInputSourceTest : public ::testing::Test {
protected:
    // A source on a socket that stays readable: while it keeps reporting, the
    // loop is demonstrably running the passes in which another source stays silent.
    struct Watched {
        // Declared before the source, which is created from its descriptor. Members are destroyed
        // in reverse order, so the source goes before the socket does.
        LoopbackUdp socket;
        std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
        SelectInputSourceRef source = SelectInputSource::create(socket.fd());
        // Sets the source up but leaves it out of the loop; each test adds it when it is ready.
        explicit Watched(unsigned mask) {
            source->setDelegate(delegate);
            source->setSelectEventMask(mask);
        }
    };

    // Spins until the control has reported `passes` more times.
    void spinControl(Watched& control, int passes = 5) {
        // Counts from the present value: with 12 reads so far and 5 passes the target is 17. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        int target = control.delegate->reads + passes;
        ASSERT_TRUE(spinUntil([&] { return control.delegate->reads >= target; }));
    }

    // The control's data is never read, so its socket stays readable and keeps the reports coming
    // for the whole test.
    void SetUp() override {
        control.socket.makeReadable();
        control.source->addToMainLoop();
    }

    Watched control{kSelectReadEvent};
};

TEST_F(SelectInputSourceTest, ReportsReadabilityOnTheMainThreadUntilTheDataIsRead) {
    Watched watched(kSelectReadEvent);
    watched.source->addToMainLoop();
    // The control's reports prove that the loop has turned, so a count of zero below means silence
    // and not a loop that never ran.
    spinControl(control);
    EXPECT_EQ(watched.delegate->reads, 0) << "reported before anything arrived";

    watched.socket.makeReadable();
    ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
    EXPECT_EQ(watched.delegate->offMainThread, 0);
    EXPECT_EQ(watched.delegate->writes, 0);
    EXPECT_EQ(watched.delegate->lastSource, watched.source.get());

    watched.socket.drain();
    // Lets work already queued finish before the count is taken, or a report still on its way
    // would look like a new one.
    drainMainLoop();
    int afterDrain = watched.delegate->reads;
    spinControl(control);
    EXPECT_EQ(watched.delegate->reads, afterDrain) << "still reported after the data was read";
}

TEST_F(SelectInputSourceTest, ReportsWritability) {
    Watched watched(kSelectWriteEvent);
    watched.source->addToMainLoop();
    // Nothing has to arrive for this: a UDP socket with room in its send buffer is writable from
    // the start.
    ASSERT_TRUE(spinUntil([&] { return watched.delegate->writes > 0; }));
    EXPECT_EQ(watched.delegate->reads, 0);
    EXPECT_EQ(watched.delegate->offMainThread, 0);
}

// Each way of silencing a readable, watched source; the control keeps reporting.
TEST_F(SelectInputSourceTest, MaskZeroRemovalAndInvalidationSilenceTheSource) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*silence)(SelectInputSource&);
        bool validAfter;
    };
    const Case cases[] = {
        {"mask 0", [](SelectInputSource& s) { s.setSelectEventMask(0); }, true},
        {"removed from the loop", [](SelectInputSource& s) { s.removeFromMainLoop(); }, true},
        {"invalidated", [](SelectInputSource& s) { s.invalidate(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both events are watched and both stay ready, so silence has to cover the two of them;
        // hence the comparison of total().
        Watched watched(kSelectReadEvent | kSelectWriteEvent);
        watched.source->addToMainLoop();
        watched.socket.makeReadable();
        ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
        c.silence(*watched.source);
        // Taken without draining the loop first: silencing on the main thread has to hold from the
        // moment the call returns, and even one late report fails the case.
        int before = watched.delegate->total();
        spinControl(control);
        EXPECT_EQ(watched.delegate->total(), before);
        EXPECT_EQ(watched.source->isValid(), c.validAfter);
    }
}

TEST_F(SelectInputSourceTest, ChangesFromAnotherThreadAreCarriedToTheMainThread) {
    // Mask 0 keeps the source quiet although its socket is readable, until the other thread asks
    // for events.
    Watched watched(0);
    watched.socket.makeReadable();
    Thread driver([&] {
        watched.source->addToMainLoop();
        // Many mask changes, as a sending thread makes them; the last one holds.
        for (int i = 0; i < 1000; ++i) watched.source->setSelectEventMask(i % 2 ? unsigned(kSelectWriteEvent) : 0u);
        // The loop above ends with i = 999, which is odd, so the mask just before this one is
        // write. The socket is writable too, so a change applied late or out of order would show
        // up as writes.
        watched.source->setSelectEventMask(kSelectReadEvent);
    });
    driver.start();
    driver.join();
    // The main thread has been in join() and has not turned its loop, so both getters have to
    // answer what was last asked for, even before the loop has acted on it.
    EXPECT_TRUE(watched.source->isInMainLoop());
    EXPECT_EQ(watched.source->selectEventMask(), unsigned(kSelectReadEvent));
    ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
    drainMainLoop();
    // Writes reported while the changes were settling are allowed; only further ones count as a
    // fault.
    int writesAfterSettling = watched.delegate->writes;
    spinControl(control);
    EXPECT_EQ(watched.delegate->writes, writesAfterSettling) << "a stale write mask is still applied";
    EXPECT_EQ(watched.delegate->offMainThread, 0);
}

TEST_F(SelectInputSourceTest, InvalidateFromAnotherThreadStopsReportsWhenItReturns) {
    Watched watched(kSelectReadEvent);
    watched.source->addToMainLoop();
    watched.socket.makeReadable();
    ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
    Thread other([&] { watched.source->invalidate(); });
    other.start();
    other.join();
    EXPECT_FALSE(watched.source->isValid());
    // No draining before this either. Once invalidate() has returned on the other thread, a report
    // still waiting in the main loop must not reach the delegate.
    int before = watched.delegate->reads;
    spinControl(control);
    EXPECT_EQ(watched.delegate->reads, before);
}

TEST_F(SelectInputSourceTest, InvalidateWithCloseClosesTheDescriptorAfterTheTeardown) {
    for (bool fromOtherThread : {false, true}) {
        SCOPED_TRACE(fromOtherThread ? "other thread" : "main thread");
        Watched watched(kSelectReadEvent);
        watched.source->addToMainLoop();
        watched.socket.makeReadable();
        ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
        // The socket gives up the descriptor so that it has a single owner; the number is kept to
        // ask later whether it is still open.
        int fd = watched.socket.release();   // the source closes it now
        if (fromOtherThread) {
            Thread other([&] { watched.source->invalidate(true); });
            other.start();
            other.join();
            // From another thread the close may come only when the main loop has carried out the
            // teardown, so the test spins for it. On the main thread it is done when the call
            // returns.
            ASSERT_TRUE(spinUntil([&] { return !isOpen(fd); }));
        } else {
            watched.source->invalidate(true);
            EXPECT_FALSE(isOpen(fd));
        }
        int before = watched.delegate->reads;
        spinControl(control);
        EXPECT_EQ(watched.delegate->reads, before);
    }
}

TEST_F(SelectInputSourceTest, ReleasedDelegateOrSourceEndsReportsSafely) {
    // The delegate goes away while the socket stays readable.
    {
        Watched watched(kSelectReadEvent);
        watched.source->addToMainLoop();
        watched.socket.makeReadable();
        ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
        std::weak_ptr<RecordingDelegate> weak = watched.delegate;
        watched.delegate.reset();
        // This was the only owner, so the source does not keep its delegate alive. The source
        // stays in the loop on a readable socket and has to cope with reports that have nowhere to
        // go.
        EXPECT_TRUE(weak.expired());
        spinControl(control);
    }
    // The source is destroyed on another thread while watched.
    {
        Watched watched(kSelectReadEvent);
        watched.source->addToMainLoop();
        watched.socket.makeReadable();
        ASSERT_TRUE(spinUntil([&] { return watched.delegate->reads > 0; }));
        // Moving the reference into the lambda makes the thread the one that drops it, and mutable
        // is needed because reset() changes the capture. watched.source is null from here on,
        // while the delegate lives on to count.
        Thread other([source = std::move(watched.source)]() mutable { source.reset(); });
        other.start();
        other.join();
        int before = watched.delegate->reads;
        spinControl(control);
        EXPECT_EQ(watched.delegate->reads, before);
    }
}

// A delegate may release the source from inside its own report.
TEST_F(SelectInputSourceTest, DelegateMayReleaseTheSourceDuringAReport) {
    // The delegate owns its source, but the source does not own the delegate, so the two form no
    // cycle.
    struct Releasing : SelectInputSourceDelegate {
        SelectInputSourceRef source;
        int calls = 0;
        void selectInputSource(SelectInputSource*, unsigned) override {
            ++calls;
            // Drops the only reference the test holds while the source is still in the middle of
            // its report, so the source must stay usable until this call has returned.
            source.reset();
        }
    };
    LoopbackUdp socket;
    auto delegate = std::make_shared<Releasing>();
    delegate->source = SelectInputSource::create(socket.fd());
    delegate->source->setDelegate(delegate);
    delegate->source->setSelectEventMask(kSelectReadEvent);
    delegate->source->addToMainLoop();
    socket.makeReadable();
    ASSERT_TRUE(spinUntil([&] { return delegate->calls > 0; }));
    spinControl(control);
    // The data is never read, so a source that was still watched would have reported again while
    // the control was spinning.
    EXPECT_EQ(delegate->calls, 1);
}

} // namespace
