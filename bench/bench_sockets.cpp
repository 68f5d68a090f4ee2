// Datagrams per second through one OVIPUDPSocket on loopback, next to a bare
// sendto() of the same bytes on a raw socket. Both send 128-byte datagrams (the
// size of a small TUIO bundle) to a bound loopback socket that nobody reads, so
// the kernel's share is the same on both sides. The framework socket is open
// and scheduled on the main thread, as the OSC server's is, and each send is
// made under the socket's own lock, as the OSC server makes it.

#include "framework/net/OVIPUDPSocket.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace {

constexpr size_t kDatagramLength = 128;

struct Receiver {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    Receiver() {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    }
    ~Receiver() { ::close(fd); }
};

void BM_BareSendto(benchmark::State& state) {
    Receiver receiver;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const std::vector<uint8_t> datagram(kDatagramLength, 0x2f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(::sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                          reinterpret_cast<const sockaddr*>(&receiver.address), sizeof receiver.address));
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}
BENCHMARK(BM_BareSendto);

void BM_OVIPUDPSocketSendData(benchmark::State& state) {
    Receiver receiver;
    OVIPUDPSocketRef socket = OVIPUDPSocket::socket();
    if (!socket->open() || !socket->scheduleOnCurrentRunLoop()) {
        state.SkipWithError("socket could not be opened");
        return;
    }
    const OVEndpoint to = OVEndpointFromSocketAddress(receiver.address);
    const std::vector<uint8_t> datagram(kDatagramLength, 0x2f);
    for (auto _ : state) {
        std::scoped_lock guard(socket->lock());
        socket->sendData(datagram, &to);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["left_queued"] = static_cast<double>(socket->queuedDatagramCount());
    socket->close();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_OVIPUDPSocketSendData);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);   // the main loop the socket's event source attaches to
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
