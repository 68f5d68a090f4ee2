// The socket event source on loopback sockets: event mask, dispatch rules,
// connecting, invalidation and the registry. Sources are attached from the main
// thread (where attaching returns at once) unless a test is about parking.

#include "eventsource/CFRunLoop.h"
#include "eventsource/CFSocket.h"
#include "platform/Thread.h"
#include "tests/eventsource/LoopbackFixtures.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

using namespace eventsource_test;
using testing_support::drainMainLoop;
using testing_support::spinUntil;

namespace {

// One native socket registered with the event source and watched by the main loop.
struct Watched {
    int fd;
    // The callback reaches the recorder through the socket's context, so it must live until the
    // socket is invalidated; the destructor sees to that.
    CallbackRecorder recorder;
    CFSocketRef socket;
    CFRunLoopSourceRef source;

    // Takes over the native socket. The flags are set before the source joins the loop, so the
    // first report already finds them. Must run on the main thread, as adding a source from
    // another thread blocks it.
    Watched(int native, CFOptionFlags callbacks, CFOptionFlags flags) : fd(native) {
        CFSocketContext context = recorder.context();
        socket = CFSocketCreateWithNative(nullptr, fd, callbacks, &CallbackRecorder::callback, &context);
        CFSocketSetSocketFlags(socket, flags);
        source = CFSocketCreateRunLoopSource(nullptr, socket, 0);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    }
    // Turns closing on, whatever flags the test chose, so that invalidating also closes the
    // handle; tests that use a Watched must not close it themselves. The drain lets work queued on
    // the main loop finish while the recorder still exists.
    ~Watched() {
        CFSocketSetSocketFlags(socket, kCFSocketCloseOnInvalidate);
        CFSocketInvalidate(socket);
        drainMainLoop();
    }
    // Asks for the events the source is waiting for at this moment, not for the callbacks
    // requested at creation.
    bool watches(unsigned event) const { return (source->selectEventMask() & event) != 0; }
};

struct ReadCase {
    const char* name;
    CFOptionFlags flags;
    // Whether reading stays in the mask after a callback without a call to
    // CFSocketEnableCallBacks.
    bool readingStaysEnabled;
};

class ReadDispatch : public testing::TestWithParam<ReadCase> {};

// With the automatic flag, callbacks repeat as long as data is pending. Without any flag one
// callback switches reading off until it is enabled again.
TEST_P(ReadDispatch, ReenablesReadingOnlyWhenAFlagIsSet) {
    sockaddr_in address{};
    Watched watched(boundSocket(SOCK_DGRAM, &address), kCFSocketReadCallBack | kCFSocketConnectCallBack,
                    GetParam().flags);
    ASSERT_TRUE(watched.watches(platform::kSelectReadEvent));
    sendDatagram(address);   // never read: the socket stays readable

    if (GetParam().readingStaysEnabled) {
        // Level-triggered: one callback per report while data is pending.
        ASSERT_TRUE(spinUntil([&] { return watched.recorder.count(kCFSocketReadCallBack) >= 3; }));
        EXPECT_TRUE(watched.watches(platform::kSelectReadEvent));
        return;
    }
    ASSERT_TRUE(spinUntil([&] { return watched.recorder.count(kCFSocketReadCallBack) == 1; }));
    EXPECT_FALSE(watched.watches(platform::kSelectReadEvent));
    // Gives a second, unwanted callback the chance to arrive before the count is checked again.
    drainMainLoop();
    EXPECT_EQ(watched.recorder.count(kCFSocketReadCallBack), 1);
    // The datagram is still unread, so enabling reading is enough to bring the second callback;
    // nothing new is sent.
    CFSocketEnableCallBacks(watched.socket, kCFSocketReadCallBack);
    EXPECT_TRUE(spinUntil([&] { return watched.recorder.count(kCFSocketReadCallBack) == 2; }));
}

INSTANTIATE_TEST_SUITE_P(Flags, ReadDispatch,
                         testing::Values(ReadCase{"AutoReenable", kCFSocketAutomaticallyReenableReadCallBack, true},
                                         ReadCase{"NoFlags", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ConnectCase {
    const char* name;
    bool writeEnabled;
};

class ConnectDispatch : public testing::TestWithParam<ConnectCase> {};

// The end of a connection attempt shows as writability, so the write event is watched even when no
// write callback was asked for. Once connected, it stays watched only in the case that asked.
TEST_P(ConnectDispatch, DeliversOneConnectCallbackThenWritesOnlyWhenEnabled) {
    sockaddr_in address{};
    // Nobody calls accept: the system completes the handshake from the listen queue.
    const int listener = tcpListener(&address);
    CFOptionFlags callbacks = kCFSocketReadCallBack | kCFSocketConnectCallBack;
    if (GetParam().writeEnabled) callbacks |= kCFSocketWriteCallBack;
    Watched watched(nonBlockingTcpSocket(), callbacks, kCFSocketAutomaticallyReenableReadCallBack);

    // The negative timeout asks for a connect in the background, so success means the attempt has
    // started, not that it is established.
    ASSERT_EQ(CFSocketConnectToAddress(watched.socket, bytesOf(address), -1.0), kCFSocketSuccess);
    EXPECT_TRUE(watched.watches(platform::kSelectWriteEvent));
    ASSERT_TRUE(spinUntil([&] { return watched.recorder.count(kCFSocketConnectCallBack) == 1; }));
    EXPECT_EQ(watched.recorder.calls.front().type, kCFSocketConnectCallBack);
    EXPECT_EQ(watched.recorder.calls.front().error, 0);   // data was null: established

    if (GetParam().writeEnabled) {
        EXPECT_TRUE(spinUntil([&] { return watched.recorder.count(kCFSocketWriteCallBack) >= 2; }));
    } else {
        // A connected socket is nearly always writable, so a write event left in the mask would
        // keep waking the loop for nothing.
        ASSERT_TRUE(spinUntil([&] { return !watched.watches(platform::kSelectWriteEvent); }));
        drainMainLoop();
        EXPECT_EQ(watched.recorder.count(kCFSocketWriteCallBack), 0);
    }
    // Checked last, so that reports after the first have had the chance to be mistaken for another
    // connect.
    EXPECT_EQ(watched.recorder.count(kCFSocketConnectCallBack), 1);
    ::close(listener);
}

INSTANTIATE_TEST_SUITE_P(WriteCallback, ConnectDispatch,
                         testing::Values(ConnectCase{"Enabled", true}, ConnectCase{"Disabled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectOutcome, RefusedAttemptReportsItsErrorThroughTheConnectCallback) {
    sockaddr_in address{};
    ::close(tcpListener(&address));   // a port nobody listens on
    Watched watched(nonBlockingTcpSocket(), kCFSocketReadCallBack | kCFSocketConnectCallBack,
                    kCFSocketAutomaticallyReenableReadCallBack);

    // The refusal is not known yet when the call returns; it arrives later as the error of the
    // connect callback.
    ASSERT_EQ(CFSocketConnectToAddress(watched.socket, bytesOf(address), -1.0), kCFSocketSuccess);
    ASSERT_TRUE(spinUntil([&] { return watched.recorder.count(kCFSocketConnectCallBack) == 1; }));
    // The failed attempt also makes the socket readable; its outcome comes first.
    EXPECT_EQ(watched.recorder.calls.front().type, kCFSocketConnectCallBack);
    EXPECT_EQ(watched.recorder.calls.front().error, ECONNREFUSED);
}

TEST(ConnectOutcome, ConnectThatFailsAtOnceReturnsErrorAndChangesNothing) {
    sockaddr_in address{};
    const int listener = tcpListener(&address);
    // The Watched owns the listener from here on and closes it when it is destroyed.
    Watched watched(listener, kCFSocketReadCallBack | kCFSocketConnectCallBack, 0);
    // A listening socket cannot connect anywhere.
    EXPECT_EQ(CFSocketConnectToAddress(watched.socket, bytesOf(address), -1.0), kCFSocketError);
    // Three bytes are too few for a socket address, so this fails as well.
    EXPECT_EQ(CFSocketConnectToAddress(watched.socket, {1, 2, 3}, -1.0), kCFSocketError);
    // A failed start must not leave the write event watched, or a later report could pass for the
    // end of an attempt.
    EXPECT_FALSE(watched.watches(platform::kSelectWriteEvent));
}

TEST(Registry, OneSourcePerSocketAndNothingWithoutARecord) {
    sockaddr_in address{};
    const int fd = boundSocket(SOCK_DGRAM, &address);
    CallbackRecorder recorder;
    CFSocketContext context = recorder.context();
    CFSocketRef socket = CFSocketCreateWithNative(nullptr, fd, kCFSocketReadCallBack, &CallbackRecorder::callback, &context);
    ASSERT_TRUE(socket);
    // Closing on invalidation is the default, so tests that want the handle kept must clear this
    // flag.
    EXPECT_EQ(CFSocketGetSocketFlags(socket), kCFSocketCloseOnInvalidate);
    EXPECT_EQ(CFSocketGetNative(socket), fd);
    CFRunLoopSourceRef first = CFSocketCreateRunLoopSource(nullptr, socket, 0);
    ASSERT_TRUE(first);
    // Asking again gives the source already made, not a second one watching the same handle.
    EXPECT_EQ(CFSocketCreateRunLoopSource(nullptr, socket, 0), first);

    // With the flag cleared, invalidating leaves the handle open and the test closes it at the
    // end.
    CFSocketSetSocketFlags(socket, 0);
    CFSocketInvalidate(socket);
    // Invalidating the socket takes its source with it, and from then on calls on the socket find
    // no record.
    EXPECT_FALSE(CFRunLoopSourceIsValid(first));
    EXPECT_EQ(CFSocketGetSocketFlags(socket), 0u);
    EXPECT_FALSE(CFSocketCreateRunLoopSource(nullptr, socket, 0));
    EXPECT_EQ(CFSocketConnectToAddress(socket, bytesOf(address), -1.0), kCFSocketError);
    CFSocketEnableCallBacks(socket, kCFSocketWriteCallBack);   // no record: nothing happens
    EXPECT_FALSE(CFSocketCreateWithNative(nullptr, -1, 0, nullptr, nullptr));
    ::close(fd);
}

// Two socket objects carry the same handle number, one of them out of date. The record must follow
// the newer object, and calls through the older one must neither read nor change it.
TEST(Registry, AReusedHandleNumberBelongsToTheNewerSocket) {
    sockaddr_in address{};
    const int fd = boundSocket(SOCK_DGRAM, &address);
    CFSocketRef stale = CFSocketCreateWithNative(nullptr, fd, 0, nullptr, nullptr);
    ::close(fd);   // closed without invalidating
    // POSIX hands out the lowest free descriptor, so the number just closed comes back; the
    // assertion makes sure of it.
    const int reused = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(reused, fd);
    CFSocketRef fresh = CFSocketCreateWithNative(nullptr, reused, 0, nullptr, nullptr);
    // Differs from the default flags, so an answer taken from the wrong record would show.
    CFSocketSetSocketFlags(fresh, kCFSocketAutomaticallyReenableReadCallBack);

    CFSocketInvalidate(stale);
    EXPECT_EQ(CFSocketGetSocketFlags(fresh), kCFSocketAutomaticallyReenableReadCallBack);
    EXPECT_EQ(CFSocketGetSocketFlags(stale), 0u);
    // The older socket was created with closing on by default, so a lookup by number alone would
    // have closed the newer socket's handle here.
    EXPECT_TRUE(isOpen(reused));
    CFSocketSetSocketFlags(fresh, kCFSocketCloseOnInvalidate);
    CFSocketInvalidate(fresh);
    EXPECT_FALSE(isOpen(reused));
}

struct InvalidateCase {
    const char* name;
    CFOptionFlags flags;
    // Whether the socket also has a source in the main loop when it is invalidated.
    bool watched;
    bool staysOpen;
};

class Invalidation : public testing::TestWithParam<InvalidateCase> {};

// The flag alone decides whether the handle is closed, with or without a source in the loop. In
// both cases no callback may follow.
TEST_P(Invalidation, ClosesTheHandleOnlyWithCloseOnInvalidate) {
    sockaddr_in address{};
    const int fd = boundSocket(SOCK_DGRAM, &address);
    CallbackRecorder recorder;
    CFSocketContext context = recorder.context();
    CFSocketRef socket = CFSocketCreateWithNative(nullptr, fd, kCFSocketReadCallBack, &CallbackRecorder::callback, &context);
    CFSocketSetSocketFlags(socket, GetParam().flags);
    CFRunLoopSourceRef source;
    if (GetParam().watched) {
        source = CFSocketCreateRunLoopSource(nullptr, socket, 0);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    }
    // Data is waiting before the socket is invalidated, so a read report could be on its way; it
    // must be dropped.
    sendDatagram(address);
    CFSocketInvalidate(socket);
    // Lets a close that waits for the end of the watch take place before the handle is checked.
    drainMainLoop();
    EXPECT_EQ(isOpen(fd), GetParam().staysOpen);
    EXPECT_TRUE(recorder.calls.empty());   // nothing after invalidation
    // Closes the handle only where the test still owns it; the number of a closed one may already
    // belong to something else.
    if (GetParam().staysOpen) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Invalidation,
    testing::Values(InvalidateCase{"ReenableReadLeavesOpen", kCFSocketAutomaticallyReenableReadCallBack, false, true},
                    InvalidateCase{"ReenableReadWatchedLeavesOpen", kCFSocketAutomaticallyReenableReadCallBack, true, true},
                    InvalidateCase{"CloseOnInvalidateCloses", kCFSocketCloseOnInvalidate, false, false},
                    InvalidateCase{"CloseOnInvalidateWatchedCloses", kCFSocketCloseOnInvalidate, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Away from the main thread, adding a source holds the caller until its thread is cancelled, while
// the events are dispatched on the main loop.
TEST(RunLoop, AddingASourceParksTheThreadUntilItIsCancelled) {
    sockaddr_in address{};
    const int fd = boundSocket(SOCK_DGRAM, &address);
    CallbackRecorder recorder;
    CFSocketContext context = recorder.context();
    CFSocketRef socket = CFSocketCreateWithNative(nullptr, fd, kCFSocketReadCallBack, &CallbackRecorder::callback, &context);
    CFSocketSetSocketFlags(socket, kCFSocketAutomaticallyReenableReadCallBack);
    CFRunLoopSourceRef source = CFSocketCreateRunLoopSource(nullptr, socket, 0);
    // Written by the parked thread and read by the main one, hence atomic.
    std::atomic<bool> returned{false};
    platform::Thread parked([&] {
        CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        returned = true;
    });
    parked.start();

    // Events flow on the main thread while the caller stays parked.
    ASSERT_TRUE(spinUntil([&] { return source->isInMainLoop(); }));
    sendDatagram(address);
    ASSERT_TRUE(spinUntil([&] { return recorder.count(kCFSocketReadCallBack) >= 1; }));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(parked.isRunning());

    // Cancelling is what releases the parked call; without it the join below would wait forever.
    parked.cancel();
    EXPECT_TRUE(spinUntil([&] { return returned.load(); }, 5.0));
    parked.join();
    CFSocketInvalidate(socket);
    ::close(fd);
}

// One thread switches the write callback on and off while the main loop dispatches read reports,
// so both work on the same socket's state at once.
TEST(Concurrency, CallbacksChangeWhileReportsAreDispatched) {
    sockaddr_in address{};
    Watched watched(boundSocket(SOCK_DGRAM, &address), kCFSocketReadCallBack,
                    kCFSocketAutomaticallyReenableReadCallBack);
    // Never read, so with the automatic flag the read callbacks go on for as long as the loop
    // runs.
    sendDatagram(address);
    std::atomic<bool> done{false};
    platform::Thread toggler([&] {
        for (int i = 0; i < 2000; ++i) {
            CFSocketEnableCallBacks(watched.socket, kCFSocketWriteCallBack);
            CFSocketDisableCallBacks(watched.socket, kCFSocketWriteCallBack);
            (void)CFSocketGetSocketFlags(watched.socket);
        }
        done = true;
    });
    toggler.start();
    // Waits by running the main loop, which is what delivers the reports during the toggling; a
    // plain join would block them.
    ASSERT_TRUE(spinUntil([&] { return done.load() && watched.recorder.count(kCFSocketReadCallBack) >= 3; }));
    toggler.join();
    // Each round ends by disabling, so an event still in the mask would mean that a change was
    // lost between the threads.
    EXPECT_FALSE(watched.watches(platform::kSelectWriteEvent));
}

TEST(Concurrency, InvalidatingFromAnotherThreadStopsCallbacksAndClosesAfterTheWatch) {
    sockaddr_in address{};
    const int fd = boundSocket(SOCK_DGRAM, &address);
    CallbackRecorder recorder;
    CFSocketContext context = recorder.context();
    CFSocketRef socket = CFSocketCreateWithNative(nullptr, fd, kCFSocketReadCallBack, &CallbackRecorder::callback, &context);
    CFSocketSetSocketFlags(socket, kCFSocketAutomaticallyReenableReadCallBack);
    CFRunLoopSourceRef source = CFSocketCreateRunLoopSource(nullptr, socket, 0);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    sendDatagram(address);
    ASSERT_TRUE(spinUntil([&] { return recorder.count(kCFSocketReadCallBack) >= 1; }));

    platform::Thread closer([&] {
        socket->close();   // handed to the main thread, after the watch is gone
        CFSocketInvalidate(socket);
    });
    closer.start();
    closer.join();
    // The main loop has not run since the wait above, so no callback can slip in between the join
    // and this count.
    const size_t seen = recorder.calls.size();
    // The handle is closed by work on the main loop, so the loop has to run before the close can
    // be seen.
    ASSERT_TRUE(spinUntil([&] { return !isOpen(fd); }));
    drainMainLoop();
    EXPECT_EQ(recorder.calls.size(), seen);
}

} // namespace
