// The WebSocket server on loopback with Qt's own WebSocket client and raw
// sockets as peers: the page and 404 on the same port, ping, close, messages
// from clients ignored, slow and dead clients, a port taken.

#include "platform/Log.h"
#include "platform/WebSocketServer.h"
#include "tests/support/MainLoopSpin.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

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

// A client that completes the upgrade and then never reads; its receive
// buffer is small so that the server's backlog builds up quickly.
int stuckClient(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (::send(fd, request, sizeof request - 1, 0) != static_cast<ssize_t>(sizeof request - 1)) return -1;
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
    WebSocketServer::Options options{64 * 1024, 1.0, ":/web/index.html"};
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
