// The WebSocket server on loopback with Qt's own WebSocket client and raw
// sockets as peers: the page and 404 on the same port, ping, close, messages
// from clients ignored, slow and dead clients, a port taken.

#include "platform/Log.h"
#include "platform/WebSocketOrigin.h"
#include "platform/WebSocketServer.h"
#include "tests/support/MainLoopSpin.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

using platform::WebSocketServer;
using testing_support::spinUntil;

namespace {

struct Client {
    explicit Client(std::uint16_t port) {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& m) { binary.push_back(m); });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString&) { ++texts; });
        QObject::connect(&socket, &QWebSocket::pong, [this](quint64, const QByteArray& p) { pongs.push_back(p); });
        socket.open(QUrl(QString("ws://127.0.0.1:%1/").arg(port)));
    }
    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
    QWebSocket socket;
    std::vector<QByteArray> binary, pongs;
    int texts = 0;
};

// A blocking HTTP exchange would stall the server's main thread, so the
// request is read back while the loop spins.
QByteArray httpGet(std::uint16_t port, const QByteArray& requestLine) {
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", port);
    socket.write(requestLine + "\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    spinUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answer + socket.readAll();
}

// A client that completes the upgrade (with these extra header lines) and
// then never reads; its receive buffer is small so that the server's backlog
// builds up quickly.
int stuckClient(std::uint16_t port, const std::string& extraHeaders = {}) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                                extraHeaders + "\r\n";
    if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return -1;
    return fd;
}

class WebSocketServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<WebSocketServer>(options);
        server->setCallbacks([this](std::uint64_t id, const std::string&) { connected.push_back(id); },
                             [this](std::uint64_t id, bool died) { disconnected.push_back({id, died}); },
                             [this](std::uint64_t id) { ready.push_back(id); });
        ASSERT_TRUE(server->listen(0));
        ASSERT_NE(server->port(), 0);
    }
    WebSocketServer::Options options{
        .backlogLimitBytes = 64 * 1024, .deadClientSeconds = 1.0, .pagePath = ":/web/index.html",
        .dropLimitBytes = 256 * 1024, .maxIncomingBytes = 64 * 1024, .allowedOrigins = {"https://kiosk.example"},
        .maxPendingRequests = 4, .requestTimeoutSeconds = 0.5};
    // Before the server: its stop at teardown still reports to them.
    std::vector<std::uint64_t> connected;
    std::vector<std::pair<std::uint64_t, bool>> disconnected;
    std::vector<std::uint64_t> ready;
    std::unique_ptr<WebSocketServer> server;
};

} // namespace

TEST_F(WebSocketServerTest, RootAnswersThePageOtherPathsAndMethodsDoNot) {
    const QByteArray page = httpGet(server->port(), "GET / HTTP/1.1");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.left(80).toStdString();
    EXPECT_TRUE(page.contains("Content-Type: text/html"));
    EXPECT_TRUE(page.contains("new WebSocket(")) << "the live page itself, compiled in";
    EXPECT_TRUE(page.contains("window.brenvoTouches"));
    const struct {
        const char* request;
        const char* status;
    } cases[] = {
        {"GET /index.html HTTP/1.1", "HTTP/1.1 404 "},
        {"GET /../etc/passwd HTTP/1.1", "HTTP/1.1 404 "},
        {"POST / HTTP/1.1", "HTTP/1.1 405 "},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(httpGet(server->port(), c.request).startsWith(c.status)) << c.request;
    }
    EXPECT_TRUE(httpGet(server->port(), "GET /?x=1 HTTP/1.1").startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(server->clientCount(), 0u);
}

TEST_F(WebSocketServerTest, BroadcastArrivesAsOneBinaryMessagePingIsAnsweredNothingIsEchoed) {
    Client client(server->port());
    ASSERT_TRUE(spinUntil([&] { return client.open() && server->clientCount() == 1; }));
    client.socket.sendTextMessage("hello");
    client.socket.sendBinaryMessage(QByteArray("\x01\x02", 2));
    client.socket.ping("are you there");
    // The pong is written after anything an echo would have sent first.
    ASSERT_TRUE(spinUntil([&] { return !client.pongs.empty(); }));
    EXPECT_EQ(client.pongs.front(), QByteArray("are you there"));
    EXPECT_TRUE(client.binary.empty());
    EXPECT_EQ(client.texts, 0);

    const std::vector<std::uint8_t> bytes{'#', 'b', 0, 255, 7};
    server->broadcast(bytes);
    ASSERT_TRUE(spinUntil([&] { return !client.binary.empty(); }));
    EXPECT_EQ(client.binary.front(), QByteArray("#b\0\xff\x07", 5));
}

TEST_F(WebSocketServerTest, CloseByTheClientAndByStopAreOrderly) {
    Client leaving(server->port()), staying(server->port());
    ASSERT_TRUE(spinUntil([&] { return server->clientCount() == 2; }));
    leaving.socket.close();
    ASSERT_TRUE(spinUntil([&] { return server->clientCount() == 1 && disconnected.size() == 1; }));
    EXPECT_FALSE(disconnected[0].second) << "a close frame is not a death";

    server->stop();
    EXPECT_FALSE(server->isListening());
    ASSERT_TRUE(spinUntil([&] { return staying.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(staying.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    EXPECT_EQ(disconnected.size(), 2u);
}

TEST_F(WebSocketServerTest, AStuckClientStaysUnderItsBacklogIsDroppedAndTheOtherGetsEveryFrame) {
    Client reader(server->port());
    const int stuck = stuckClient(server->port());
    ASSERT_GE(stuck, 0);
    ASSERT_TRUE(spinUntil([&] { return reader.open() && server->clientCount() == 2; }));

    constexpr int kFrames = 300;
    constexpr std::size_t kFrameBytes = 32 * 1024;
    std::size_t worstBacklog = 0;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<std::uint8_t> frame(kFrameBytes, static_cast<std::uint8_t>(i));
        server->broadcast(frame);
        ASSERT_TRUE(spinUntil([&] { return reader.binary.size() == static_cast<std::size_t>(i + 1); })) << i;
        for (const auto& s : server->clientStatistics()) worstBacklog = std::max(worstBacklog, s.unsentBytes);
    }
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(static_cast<std::uint8_t>(reader.binary[i][0]), i % 256);
    // One frame may go out while the backlog is just under the limit.
    EXPECT_LE(worstBacklog, options.backlogLimitBytes + kFrameBytes + 16);
    EXPECT_GT(worstBacklog, 0u) << "the stuck client never built a backlog: the test shows nothing";

    platform::ScopedLogCapture log;
    ASSERT_TRUE(spinUntil([&] { return server->clientCount() == 1; }));
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(disconnected[0].second) << "a dropped client died";
    EXPECT_TRUE(spinUntil([&] { return log.contains("was dropped"); }));
    ::close(stuck);
}

// The per-client path of an owner that builds frames per client: a client over
// its limit is refused, and reported ready once, when it has read enough.
TEST_F(WebSocketServerTest, ARefusedClientIsReportedReadyOnceItReadsAgain) {
    const int slow = stuckClient(server->port());
    ASSERT_GE(slow, 0);
    ASSERT_TRUE(spinUntil([&] { return connected.size() == 1; }));
    const std::uint64_t id = connected.front();
    EXPECT_FALSE(server->canTakeFrame(id + 1000)) << "an unknown client";
    EXPECT_FALSE(server->sendTo(id + 1000, nullptr, 0));

    const std::vector<std::uint8_t> frame(16 * 1024, 'x');
    int sent = 0;
    ASSERT_TRUE(spinUntil([&] {
        if (!server->canTakeFrame(id)) return true;
        EXPECT_TRUE(server->sendTo(id, frame.data(), frame.size()));
        return ++sent > 1000;
    }));
    ASSERT_FALSE(server->canTakeFrame(id)) << "never over its limit after " << sent << " frames";
    EXPECT_TRUE(ready.empty()) << "not ready while it does not read";

    std::uint8_t sink[65536];
    ASSERT_TRUE(spinUntil([&] {
        while (::recv(slow, sink, sizeof sink, MSG_DONTWAIT) > 0) {}
        return !ready.empty();
    }));
    EXPECT_EQ(ready, std::vector<std::uint64_t>{id});
    EXPECT_TRUE(server->canTakeFrame(id));
    EXPECT_TRUE(disconnected.empty()) << "a client that reads again is not dead";
    ::close(slow);
}

TEST_F(WebSocketServerTest, ATakenPortIsRefusedWithItsNumberAndAMoveThereKeepsTheOldPort) {
    WebSocketServer other;
    std::string message;
    EXPECT_FALSE(other.listen(server->port(), &message));
    EXPECT_NE(message.find(std::to_string(server->port())), std::string::npos) << message;
    EXPECT_FALSE(other.isListening());

    ASSERT_TRUE(other.listen(0));
    Client kept(other.port());
    ASSERT_TRUE(spinUntil([&] { return other.clientCount() == 1; }));
    const std::uint16_t before = other.port();
    EXPECT_FALSE(other.moveTo(server->port(), &message));
    EXPECT_EQ(other.port(), before);
    EXPECT_TRUE(httpGet(before, "GET / HTTP/1.1").startsWith("HTTP/1.1 200 OK"));

    ASSERT_TRUE(other.moveTo(0));
    EXPECT_NE(other.port(), before);
    EXPECT_TRUE(httpGet(other.port(), "GET / HTTP/1.1").startsWith("HTTP/1.1 200 OK"));
    other.broadcast({1, 2, 3});
    EXPECT_TRUE(spinUntil([&] { return kept.binary.size() == 1; })) << "clients stay across a move";
}

namespace {

// What the server answered a raw client (the status line and headers), read
// while the loop spins; empty when it closed without a word.
std::string answerTo(int fd) {
    std::string answer;
    spinUntil([&] {
        char buffer[4096];
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) answer.append(buffer, got);
        const bool closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        return answer.find("\r\n\r\n") != std::string::npos || closed;
    });
    return answer.substr(0, answer.find("\r\n\r\n"));
}

// One masked ping frame from a client (mask 0: the payload as it stands).
bool sendPing(int fd, std::size_t payloadBytes) {
    std::string frame = {'\x89', static_cast<char>(0x80 | payloadBytes), 0, 0, 0, 0};
    frame.append(payloadBytes, 'p');
    return ::send(fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

long countOf(const platform::ScopedLogCapture& log, const std::string& text) {
    const auto messages = log.messages();
    return std::count_if(messages.begin(), messages.end(),
                         [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

} // namespace

// Progress is what a client takes, not how its backlog changes: a client that
// never reads but keeps sending pings (its backlog grows by each pong) is
// dropped as dead, while a reader of frames of one size, whose backlog may
// look the same at every check, stays for many times the dead-client time.
TEST_F(WebSocketServerTest, ProgressIsJudgedByBytesTakenNotByAChangingBacklog) {
    Client reader(server->port());
    const int pinger = stuckClient(server->port());
    ASSERT_GE(pinger, 0);
    ASSERT_TRUE(spinUntil([&] { return reader.open() && server->clientCount() == 2; }));
    platform::ScopedLogCapture log;
    constexpr std::size_t kFrameBytes = 4096;
    const auto started = std::chrono::steady_clock::now();
    std::size_t frames = 0;
    // Frames all along; and a ping every 50 ms: each pong lands in the
    // pinger's queue, which therefore changes between any two checks.
    auto nextPing = started;
    while (std::chrono::steady_clock::now() - started < std::chrono::duration<double>(4 * options.deadClientSeconds)) {
        server->broadcast(std::vector<std::uint8_t>(kFrameBytes, static_cast<std::uint8_t>(frames)));
        ++frames;
        ASSERT_TRUE(spinUntil([&] { return reader.binary.size() == frames; })) << frames;
        if (std::chrono::steady_clock::now() >= nextPing && server->clientCount() == 2) {
            sendPing(pinger, 8);
            nextPing += std::chrono::milliseconds(50);
        }
    }
    EXPECT_TRUE(reader.open()) << "the reader was dropped";
    EXPECT_EQ(server->clientCount(), 1u);
    ASSERT_EQ(disconnected.size(), 1u);
    EXPECT_TRUE(disconnected[0].second);
    EXPECT_EQ(countOf(log, "took nothing for"), 1);
    ::close(pinger);
}

// Nothing a client sends is used, so nothing it sends may cost much: a frame
// or a message (in small frames) over the cap closes it with "too much
// data", and a client that never reads and floods pings is dropped once its
// queued pongs pass the drop limit. A reader gets every frame meanwhile.
TEST_F(WebSocketServerTest, IncomingSizesAndQueuedControlRepliesAreCapped) {
    Client reader(server->port());
    ASSERT_TRUE(spinUntil([&] { return reader.open() && server->clientCount() == 1; }));
    const struct {
        const char* name;
        quint64 outgoingFrameBytes;
    } cases[] = {{"one large frame", 1024 * 1024}, {"a large message in small frames", 16 * 1024}};
    for (const auto& c : cases) {
        Client flooder(server->port());
        ASSERT_TRUE(spinUntil([&] { return flooder.open() && server->clientCount() == 2; })) << c.name;
        flooder.socket.setOutgoingFrameSize(c.outgoingFrameBytes);
        flooder.socket.sendBinaryMessage(QByteArray(1024 * 1024, 'x'));
        EXPECT_TRUE(spinUntil([&] { return !flooder.open() && server->clientCount() == 1; })) << c.name;
        EXPECT_EQ(flooder.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData) << c.name;
    }

    platform::ScopedLogCapture log;
    const int pinger = stuckClient(server->port());
    ASSERT_GE(pinger, 0);
    ASSERT_TRUE(spinUntil([&] { return server->clientCount() == 2; }));
    std::size_t pings = 0;
    std::size_t worstQueued = 0;
    EXPECT_TRUE(spinUntil([&] {
        for (int i = 0; i < 64 && sendPing(pinger, 125); ++i) ++pings;
        for (const auto& s : server->clientStatistics()) worstQueued = std::max(worstQueued, s.unsentBytes);
        return server->clientCount() == 1;
    })) << pings << " pings and still connected";
    EXPECT_EQ(countOf(log, "bytes queued"), 1);
    EXPECT_LE(worstQueued, 2 * options.dropLimitBytes);
    server->broadcast({9, 9});
    EXPECT_TRUE(spinUntil([&] { return reader.binary.size() == 1; }));
    EXPECT_TRUE(reader.open());
    ::close(pinger);
}

// Which pages may open the stream (the rule's own cases), and the server
// applying it: 101 for an allowed origin, 403 and one log line per refused
// origin, naming the setting that allows it.
TEST(WebSocketOriginTest, TheBuiltInOriginsTheListAndTheWildcard) {
    const std::vector<std::string> list{"https://kiosk.example/", "http://Tablet.Lan:8080"};
    const struct {
        bool hasOrigin;
        const char* origin;
        const char* host;
        std::vector<std::string> allowed;
        bool expected;
    } cases[] = {
        {false, "", "192.168.1.5:3343", {}, true},                      // a native client
        {true, "null", "127.0.0.1:3343", {}, true},                     // a page opened from a file
        {true, "http://127.0.0.1:8000", "192.168.1.5:3343", {}, true},  // loopback, any port
        {true, "https://localhost:5173", "192.168.1.5:3343", {}, true},
        {true, "http://[::1]:9", "192.168.1.5:3343", {}, true},
        {true, "http://127.8.9.10", "127.0.0.1:3343", {}, true},
        {true, "http://192.168.1.5:3343", "192.168.1.5:3343", {}, true},  // the live page itself
        {true, "http://[fe80::1]:3343", "[fe80::1]:3343", {}, true},
        {true, "http://brenvo-box:3343", "brenvo-box:3343", {}, true},    // by the machine's name
        {true, "http://brenvo-box.local:3343", "BRENVO-BOX.local:3343", {}, true},
        {true, "http://brenvo-box.lan:3343", "brenvo-box.lan:3343", {}, true},
        {true, "http://brenvo-boxer.example:3343", "brenvo-boxer.example:3343", {}, false},
        {true, "http://evil.example", "127.0.0.1:3343", {}, false},
        {true, "http://evil.example:3343", "evil.example:3343", {}, false},  // a name pointed here
        {true, "http://192.168.1.5:3344", "192.168.1.5:3343", {}, false},    // another port
        {true, "http://localhost.evil.example", "127.0.0.1:3343", {}, false},
        {true, "http://127.0.0.1@evil.example", "127.0.0.1:3343", {}, false},
        {true, "", "127.0.0.1:3343", {}, false},
        {true, "file://", "127.0.0.1:3343", {}, false},
        {true, "https://kiosk.example", "127.0.0.1:3343", list, true},
        {true, "http://tablet.lan:8080/", "127.0.0.1:3343", list, true},
        {true, "http://kiosk.example", "127.0.0.1:3343", list, false},  // another scheme
        {true, "http://evil.example", "127.0.0.1:3343", {"*"}, true},
        {true, "http://evil.example", "127.0.0.1:3343", {" * "}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::isAllowedWebSocketOrigin(c.hasOrigin, c.origin, c.host, c.allowed, "brenvo-box"),
                  c.expected)
            << c.origin << " to " << c.host;
    }
    EXPECT_EQ(platform::printableOrigin("http://a\x1b[2J\n"), "http://a\\x1b[2J\\x0a");
}

TEST_F(WebSocketServerTest, AForeignOriginIsRefusedWith403AndNamedOnce) {
    platform::ScopedLogCapture log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = stuckClient(server->port(), "Origin: http://evil.example\r\n");
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(answerTo(fd).starts_with("HTTP/1.1 403 ")) << attempt;
        ::close(fd);
    }
    EXPECT_EQ(server->clientCount(), 0u);
    EXPECT_TRUE(connected.empty());
    ASSERT_EQ(countOf(log, "\"http://evil.example\""), 1) << "one line per origin";
    EXPECT_TRUE(log.contains("WebSocketAllowedOrigins"));

    for (const char* origin : {"Origin: https://kiosk.example\r\n", "Origin: http://localhost:8080\r\n", ""}) {
        const int fd = stuckClient(server->port(), origin);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(answerTo(fd).starts_with("HTTP/1.1 101 ")) << origin;
        ::close(fd);
    }
    EXPECT_EQ(connected.size(), 3u);
}

// Connections that never finish their request are bounded in number and in
// time: beyond the bound a new one is closed at once, and once the idle ones
// have timed out the page is served again.
TEST_F(WebSocketServerTest, SlowRequestsAreBoundedAndTimedOut) {
    std::vector<int> idle;
    for (std::size_t i = 0; i < options.maxPendingRequests; ++i) {
        idle.push_back(stuckClient(server->port(), "X-Incomplete: "));   // no blank line yet: never finished
        ASSERT_GE(idle.back(), 0);
    }
    // The idle connections are taken in before the next one arrives.
    ASSERT_TRUE(spinUntil([&] { return httpGet(server->port(), "GET / HTTP/1.1").isEmpty(); }))
        << "a request beyond the bound was still served";
    for (int fd : idle) EXPECT_EQ(answerTo(fd), "") << "timed out without an answer";
    EXPECT_TRUE(spinUntil([&] { return httpGet(server->port(), "GET / HTTP/1.1").startsWith("HTTP/1.1 200 OK"); }));
    for (int fd : idle) ::close(fd);
}

// Out of descriptors, Qt's listener stops accepting for good; the server
// rests a moment, accepts again and says both once. The queued clients are
// answered once descriptors are back.
TEST_F(WebSocketServerTest, AtTheFileLimitAcceptingRestsAndResumes) {
#if defined(__SANITIZE_ADDRESS__)
    // UndefinedBehaviorSanitizer (built with AddressSanitizer here) needs a
    // descriptor for each new dynamic type it checks and reports a false type
    // error without one. The normal and ThreadSanitizer builds run this test.
    GTEST_SKIP() << "the sanitizer itself needs descriptors";
#endif
    int queued[2];
    for (int& fd : queued) fd = ::socket(AF_INET, SOCK_STREAM, 0);
    testing_support::drainMainLoop();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int probe = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    ::close(probe);
    platform::ScopedLogCapture log;
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server->port());
    for (int fd : queued) ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (int pass = 0; pass < 500; ++pass) QCoreApplication::processEvents();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int fd : fillers) ::close(fd);

    EXPECT_EQ(countOf(log, "WebSocket clients are being refused"), 1);
    const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int fd : queued) {
        ASSERT_EQ(::send(fd, request, sizeof request - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof request - 1));
        EXPECT_TRUE(answerTo(fd).starts_with("HTTP/1.1 200 OK")) << "a queued client was never answered";
        ::close(fd);
    }
    EXPECT_TRUE(httpGet(server->port(), "GET / HTTP/1.1").startsWith("HTTP/1.1 200 OK"));
    EXPECT_EQ(countOf(log, "WebSocket clients are accepted again"), 1);
}
