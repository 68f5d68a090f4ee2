// The Flash output and the sockets under a hostile machine: no thread to be
// had, no descriptor left, a burst of clients at once. Real sockets on
// loopback; the thread refusals come through the platform's thread start.

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/net/OVIPStreamSocket.h"
#include "platform/Log.h"
#include "platform/Thread.h"
#include "tests/framework/faults/FrameProducer.h"
#include "tests/framework/flashxml/FlashTestClient.h"
#include "tests/support/MainLoopSpin.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>

using namespace output_test;
using flash_test::FlashTestClient;
using testing_support::spinUntil;

namespace {

long countOf(const platform::ScopedLogCapture& log, const std::string& text) {
    auto messages = log.messages();
    return std::count_if(messages.begin(), messages.end(),
                         [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// Refuses every thread of the given name while alive.
class RefuseThreads {
public:
    explicit RefuseThreads(std::string name) {
        platform::Thread::setStartFailureHookForTesting([name](const std::string& given) { return given == name; });
    }
    ~RefuseThreads() { platform::Thread::setStartFailureHookForTesting(nullptr); }
};

class HostileEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        flash = OVFlashXMLTUIOTrackingDataDistributor::create();
        flash->setDelegate(&delegate);
        std::scoped_lock guard(flash->lock());
        ASSERT_TRUE(flash->startDistributorWithObject(std::any(loopback())));
    }
    void TearDown() override {
        center.invalidate();
        std::scoped_lock guard(flash->lock());
        flash->stopDistributor();
    }
    static OVFlashXMLTUIOStartConfiguration loopback() {
        return {std::string("127.0.0.1"), 0};
    }

    ScopedScreen screen;
    RecordingDelegate delegate;
    OVTrackingDataDistributionCenter center;
    OVFlashXMLTUIOTrackingDataDistributorRef flash;
};

TEST_F(HostileEnvironmentTest, ClientsWithoutAThreadAreClosedAndLoggedOnceTheOthersAreServed) {
    center.addDistributor(flash);
    FlashTestClient before;
    ASSERT_TRUE(before.connectTo(flash->port()));
    ASSERT_TRUE(spinUntil([&] { return flash->receiverCount() == 1; }));

    platform::ScopedLogCapture log;
    FlashTestClient refused[3];
    {
        RefuseThreads noClientThreads("xml-client");
        for (FlashTestClient& client : refused) ASSERT_TRUE(client.connectTo(flash->port()));
        EXPECT_TRUE(spinUntil([&] {
            return std::all_of(std::begin(refused), std::end(refused), [](FlashTestClient& c) {
                c.poll();
                return c.peerClosed();
            });
        })) << "a client that cannot be served is closed, not left hanging";
    }
    EXPECT_EQ(countOf(log, "refused a thread"), 1) << "one line for the run of refusals";
    EXPECT_EQ(flash->receiverCount(), 1u);
    EXPECT_TRUE(delegate.died().empty());

    FlashTestClient after;
    ASSERT_TRUE(after.connectTo(flash->port()));
    ASSERT_TRUE(spinUntil([&] { return flash->receiverCount() == 2; })) << "the server still accepts";
    EXPECT_TRUE(feedOneAtATime(center, 2, 5, [&](std::size_t n) {
        before.poll();
        after.poll();
        return before.texts().size() == n && after.texts().size() == n;
    }));
}

// The output's own thread or its server's socket thread: either refusal is
// said as a refused thread, not as a port that could not be had.
TEST_F(HostileEnvironmentTest, AnOutputWhoseThreadIsRefusedDoesNotStartAndSaysWhy) {
    for (const char* thread : {"xml-out", "xml-server"}) {
        SCOPED_TRACE(thread);
        auto other = OVFlashXMLTUIOTrackingDataDistributor::create();
        RefuseThreads refused(thread);
        OVError error;
        std::scoped_lock guard(other->lock());
        EXPECT_FALSE(other->startDistributorWithObject(std::any(loopback()), &error));
        EXPECT_EQ(error.code, OVErrorCouldNotStartThread);
        EXPECT_FALSE(other->isRunning());
        other->stopDistributor();
    }
}

TEST_F(HostileEnvironmentTest, AtTheFileLimitAcceptBacksOffInsteadOfSpinning) {
#if defined(__SANITIZE_ADDRESS__)
    // UndefinedBehaviorSanitizer (built with AddressSanitizer here) opens a
    // pipe to check each new dynamic type, which an exhausted descriptor table
    // cannot give it, and then reports a false type error. The normal and
    // ThreadSanitizer builds run this test.
    GTEST_SKIP() << "the sanitizer itself needs descriptors";
#endif
    int clientFds[2];
    for (int& fd : clientFds) fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The server is watched (its socket thread has scheduled it) before the
    // limit comes down.
    FlashTestClient first;
    ASSERT_TRUE(first.connectTo(flash->port()));
    ASSERT_TRUE(spinUntil([&] { return flash->receiverCount() == 1; }));
    testing_support::drainMainLoop();
    // No descriptor left: the limit is the lowest number not in use, and the
    // holes below it are filled.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int probe = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    ::close(probe);
    platform::ScopedLogCapture log;
    const unsigned long refusedBefore = OVIPStreamSocket::acceptsRefusedForDescriptors();
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(flash->port());
    for (int fd : clientFds) ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    // A fixed number of loop passes that do not wait: a level-triggered
    // notifier that is still watched would try to accept on every one.
    constexpr int kPasses = 500;
    for (int pass = 0; pass < kPasses; ++pass) QCoreApplication::processEvents();
    const unsigned long refused = OVIPStreamSocket::acceptsRefusedForDescriptors() - refusedBefore;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int fd : fillers) ::close(fd);

    EXPECT_GE(refused, 1u);
    EXPECT_LE(refused, 3u) << "accept failed " << refused << " times in " << kPasses << " loop passes";
    EXPECT_EQ(countOf(log, "Clients are being refused"), 1);
    EXPECT_TRUE(spinUntil([&] { return flash->receiverCount() == 3; })) << "queued clients are served once descriptors are back";
    EXPECT_EQ(countOf(log, "Clients are accepted again"), 1);
    for (int fd : clientFds) ::close(fd);
}

TEST_F(HostileEnvironmentTest, ABurstOf32ConnectionsIsAcceptedWithoutARetry) {
    constexpr int kBurst = 32;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(flash->port());
    int fds[kBurst];
    // All connections are started back to back while the main loop accepts
    // nothing: they wait in the listen queue, which must hold them all.
    for (int& fd : fds) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        const int started = ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
        ASSERT_TRUE(started == 0 || errno == EINPROGRESS);
    }
    EXPECT_TRUE(spinUntil([&] { return flash->receiverCount() == kBurst; })) << flash->receiverCount() << " accepted";
    int retransmitted = 0;
    for (int fd : fds) {
        tcp_info info{};
        socklen_t length = sizeof info;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
        EXPECT_EQ(info.tcpi_state, TCP_ESTABLISHED);
        retransmitted += static_cast<int>(info.tcpi_total_retrans);
        ::close(fd);
    }
    EXPECT_EQ(retransmitted, 0) << "SYNs were lost and sent again";
    EXPECT_GE(OVIPSocket::systemMaxBacklog(), 128);
}

} // namespace
