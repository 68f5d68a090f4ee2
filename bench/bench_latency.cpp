// End-to-end latency of the whole bridge on loopback (see BenchChain.h): from
// the start of the polling cycle that reads a report to the OSC datagram
// arriving at a UDP receiver and to the zero-terminated XML text arriving at a
// TCP client, with 1, 10 and 32 touches at 60, 240 and 1000 frames per second.
// Beside it, the bare system path for the same bytes: sendto of the frame's
// datagram, and a TCP write of the frame's text, to a receiver of the same
// kind. "added" = bridge minus bare (median from median, p99 from p99).
//
// Frames per run: 10,000 (after 20 warm-up frames); at 60 frames per second
// 1,000 by default (17 s per run) and 10,000 with BRENVO_BENCH_LONG=1.

#include "bench/BenchChain.h"

using namespace bench_chain;

namespace {

constexpr std::size_t kWarmUp = 20;
constexpr int kBareRounds = 5000;

std::size_t framesFor(double fps) { return fps < 100 && !longRuns() ? 1000 : 10000; }

// Latency of the bare path: one message at a time, sent and timed until the
// receiver's thread has it.
Summary bareUdp(const std::vector<std::uint8_t>& datagram) {
    std::atomic<std::int64_t> arrival{0};
    UdpSink sink([&](std::uint32_t, std::int64_t t, const std::uint8_t*, std::size_t) { arrival.store(t); });
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = loopback(sink.port());
    std::vector<double> samples;
    for (int i = 0; i < kBareRounds; ++i) {
        const std::uint64_t before = sink.frames();
        const std::int64_t t0 = nowNs();
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (!BridgeChain::waitUntil([&] { return sink.frames() > before; }, 5)) break;
        samples.push_back(static_cast<double>(arrival.load() - t0) / 1e3);
    }
    ::close(fd);
    return summarize(samples);
}

Summary bareTcp(const std::string& text) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = loopback(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, 1);
    std::atomic<std::int64_t> arrival{0};
    TcpSink sink(localPort(listener), [&](std::uint32_t, std::int64_t t, const std::uint8_t*, std::size_t) { arrival.store(t); });
    const int server = ::accept(listener, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string framed = text;
    framed.push_back('\0');
    std::vector<double> samples;
    for (int i = 0; i < kBareRounds; ++i) {
        const std::uint64_t before = sink.frames();
        const std::int64_t t0 = nowNs();
        ::send(server, framed.data(), framed.size(), MSG_NOSIGNAL);
        if (!BridgeChain::waitUntil([&] { return sink.frames() > before; }, 5)) break;
        samples.push_back(static_cast<double>(arrival.load() - t0) / 1e3);
    }
    ::close(server);
    ::close(listener);
    return summarize(samples);
}

struct Arrivals {
    explicit Arrivals(std::size_t n) : times(std::make_unique<std::atomic<std::int64_t>[]>(n)), size(n) {}
    void record(std::uint32_t fseq, std::int64_t t) {
        if (fseq < size && times[fseq].load() == 0) times[fseq].store(t);
    }
    std::unique_ptr<std::atomic<std::int64_t>[]> times;
    std::size_t size;
};

void BM_EndToEndLatency(benchmark::State& state) {
    const int touches = static_cast<int>(state.range(0));
    const double fps = static_cast<double>(state.range(1));
    const std::size_t frames = kWarmUp + framesFor(fps);
    for (auto _ : state) {
        Arrivals udp(frames), tcp(frames);
        std::mutex sampleMutex;
        std::vector<std::uint8_t> datagram;
        std::string text;
        UdpSink target([&](std::uint32_t fseq, std::int64_t t, const std::uint8_t* bytes, std::size_t length) {
            udp.record(fseq, t);
            if (fseq == kWarmUp) {
                std::scoped_lock guard(sampleMutex);
                datagram.assign(bytes, bytes + length);
            }
        });
        std::uint64_t cycles = 0;
        double seconds = 0;
        std::vector<double> toUdp, toTcp;
        std::size_t lostUdp = 0, lostTcp = 0;
        {
            BridgeChain chain(ChainOptions{touches, fps, {target.port()}, 1});
            const bool connected = chain.connectClients([&](int) -> FrameCallback {
                return [&](std::uint32_t fseq, std::int64_t t, const std::uint8_t* bytes, std::size_t length) {
                    tcp.record(fseq, t);
                    if (fseq == kWarmUp) {
                        std::scoped_lock guard(sampleMutex);
                        text.assign(reinterpret_cast<const char*>(bytes), length);
                    }
                };
            });
            if (!connected || !chain.start(frames)) {
                state.SkipWithError("the chain could not be set up");
                return;
            }
            const double deadline = static_cast<double>(frames) / fps * 3 + 30;
            BridgeChain::waitUntil([&] { return target.frames() >= frames && chain.clients()[0]->frames() >= frames; },
                                   deadline);
            chain.stop();
            cycles = chain.cycles();
            seconds = static_cast<double>(chain.cycleStart(frames - 1) - chain.cycleStart(0)) / 1e9;
            for (std::size_t k = kWarmUp; k < frames; ++k) {
                const std::int64_t start = chain.cycleStart(k);
                const std::int64_t u = udp.times[k].load(), c = tcp.times[k].load();
                if (u > 0 && start > 0) toUdp.push_back(static_cast<double>(u - start) / 1e3);
                else ++lostUdp;
                if (c > 0 && start > 0) toTcp.push_back(static_cast<double>(c - start) / 1e3);
                else ++lostTcp;
            }
        }
        target.stop();
        const Summary u = summarize(toUdp), c = summarize(toTcp);
        const Summary bu = bareUdp(datagram), bc = bareTcp(text);
        state.SetIterationTime(seconds);
        state.counters["frames"] = static_cast<double>(frames - kWarmUp);
        state.counters["fps_real"] = seconds > 0 ? static_cast<double>(frames - 1) / seconds : 0;
        state.counters["udp_med_us"] = u.median;
        state.counters["udp_p99_us"] = u.p99;
        state.counters["udp_max_us"] = u.max;
        state.counters["tcp_med_us"] = c.median;
        state.counters["tcp_p99_us"] = c.p99;
        state.counters["tcp_max_us"] = c.max;
        state.counters["bare_udp_med"] = bu.median;
        state.counters["bare_udp_p99"] = bu.p99;
        state.counters["bare_tcp_med"] = bc.median;
        state.counters["bare_tcp_p99"] = bc.p99;
        state.counters["add_udp_med"] = u.median - bu.median;
        state.counters["add_udp_p99"] = u.p99 - bu.p99;
        state.counters["add_tcp_med"] = c.median - bc.median;
        state.counters["add_tcp_p99"] = c.p99 - bc.p99;
        state.counters["lost_udp"] = static_cast<double>(lostUdp);
        state.counters["lost_tcp"] = static_cast<double>(lostTcp);
        benchmark::DoNotOptimize(cycles);
    }
}

BENCHMARK(BM_EndToEndLatency)
    ->ArgNames({"touches", "fps"})
    ->ArgsProduct({{1, 10, 32}, {60, 240, 1000}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) { return benchMain(argc, argv); }
