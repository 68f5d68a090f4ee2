// The WebSocket output's cost per frame beside its bare system calls, for 1
// and 100 clients on loopback.
//
// WebSocket rows: the server's broadcast of one frame (a real 1-touch TUIO
// bundle) and the main thread's work until it is written: posting, the send
// to every client (WebSocket framing, Qt's write buffer) and the flush. The
// benchmark body runs on the main thread, which owns every socket, so its
// CPU time is the output's whole cost. Bare rows: one send() per client of
// the same bytes already framed, on raw accepted TCP sockets. Every peer is
// drained by one epoll thread; `skipped` counts frames the backlog limit
// held back from some client (0 means every client got every frame).
// Readers at frame rate: 200 clients that read everything, 900 frames a
// second of one size for 20 s; `dropped` counts readers taken for dead.

#include "framework/blob/OVBlob.h"
#include "framework/osc/OVTUIOOSCServer.h"
#include "platform/Screen.h"
#include "platform/WebSocketServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A real TUIO bundle with this many touches, every one moved.
std::vector<std::uint8_t> frameBytes(int touches = 1) {
    platform::setMainScreenFrameOverride({0, 0, 1000, 500});
    OVBlobArray blobs;
    for (int i = 0; i < touches; ++i) {
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(250 + 10 * i, 100));
        blob->setLabel(OVBlobLabel::labelWithInteger(i + 1));
        blobs.push_back(blob);
    }
    return OVTUIOOSCServer::tuioBundleForFrameNumber(1, blobs, blobs)->packetizedData();
}

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// Reads everything that arrives on the peers until stopped.
class Drain {
public:
    explicit Drain(const std::vector<int>& fds) : _epoll(::epoll_create1(0)) {
        for (int fd : fds) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.fd = fd;
            ::epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &e);
        }
        _thread = std::thread([this] { run(); });
    }
    ~Drain() {
        _stop = true;
        _thread.join();
        ::close(_epoll);
    }

private:
    void run() {
        std::vector<char> buffer(1 << 16);
        epoll_event events[64];
        while (!_stop) {
            int n = ::epoll_wait(_epoll, events, 64, 50);
            for (int i = 0; i < n; ++i) while (::recv(events[i].data.fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {}
        }
    }
    int _epoll;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

void spinUntil(const std::function<bool()>& done, double seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    while (!done() && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_WebSocketOutput(benchmark::State& state) {
    const auto clients = static_cast<std::size_t>(state.range(0));
    const auto bytes = frameBytes();
    platform::WebSocketServer server;
    server.listen(0);
    std::vector<int> fds;
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (std::size_t i = 0; i < clients; ++i) {
        fds.push_back(connectTo(server.port()));
        ::send(fds.back(), upgrade.data(), upgrade.size(), 0);
        // One at a time: the server accepts on this thread, and a full
        // listen queue would stall the next connect.
        spinUntil([&] { return server.clientCount() == i + 1; });
    }
    Drain drain(fds);
    for (auto _ : state) {
        server.broadcast(bytes);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    std::uint64_t skipped = 0;
    for (const auto& s : server.clientStatistics()) skipped += s.framesSkipped;
    state.counters["skipped"] = static_cast<double>(skipped);
    state.counters["clients"] = static_cast<double>(server.clientCount());
    server.stop();
    for (int fd : fds) ::close(fd);
}

// Readers that take every frame must never be taken for dead: 200 clients,
// all drained by one thread, get a frame of one size (argument: touches in
// it) 900 times a second for 20 s (the dead-client time is 5 s). `dropped`
// must be 0.
void BM_WebSocketReadersAtFrameRate(benchmark::State& state) {
    constexpr std::size_t kClients = 200;
    constexpr double kRate = 900, kSeconds = 20;
    const auto bytes = frameBytes(static_cast<int>(state.range(0)));
    platform::WebSocketServer server;
    server.listen(0);
    std::vector<int> fds;
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (std::size_t i = 0; i < kClients; ++i) {
        fds.push_back(connectTo(server.port()));
        ::send(fds.back(), upgrade.data(), upgrade.size(), 0);
        spinUntil([&] { return server.clientCount() == i + 1; });
    }
    Drain drain(fds);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (; frames < static_cast<std::uint64_t>(kRate * kSeconds); ++frames) {
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(static_cast<double>(frames) / kRate));
            while (std::chrono::steady_clock::now() < due) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            server.broadcast(bytes);
        }
        spinUntil([] { return false; }, 0.5);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["dropped"] = static_cast<double>(kClients - server.clientCount());
    server.stop();
    for (int fd : fds) ::close(fd);
}

void BM_BareSystemCalls(benchmark::State& state) {
    const auto clients = static_cast<std::size_t>(state.range(0));
    auto bytes = frameBytes();
    // The server's framing of a binary message of this size, unmasked.
    std::vector<std::uint8_t> framed{0x82, 126, static_cast<std::uint8_t>(bytes.size() >> 8),
                                     static_cast<std::uint8_t>(bytes.size() & 0xff)};
    if (bytes.size() < 126) framed = {0x82, static_cast<std::uint8_t>(bytes.size())};
    framed.insert(framed.end(), bytes.begin(), bytes.end());
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1024);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> peers, served;
    for (std::size_t i = 0; i < clients; ++i) {
        peers.push_back(connectTo(ntohs(a.sin_port)));
        served.push_back(::accept(listener, nullptr, nullptr));
        int one = 1;
        ::setsockopt(served.back(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    Drain drain(peers);
    for (auto _ : state) {
        for (int fd : served) benchmark::DoNotOptimize(::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL));
    }
    for (int fd : peers) ::close(fd);
    for (int fd : served) ::close(fd);
    ::close(listener);
}

BENCHMARK(BM_WebSocketOutput)->Arg(1)->Arg(100);
BENCHMARK(BM_BareSystemCalls)->Arg(1)->Arg(100);
BENCHMARK(BM_WebSocketReadersAtFrameRate)->Arg(1)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
