// End-to-end latency of the whole bridge on loopback (see BenchChain.h): from
// the start of the polling cycle that reads a report to the OSC datagram
// arriving at a UDP receiver and to the zero-terminated XML text arriving at a
// TCP client, with 1, 10 and 32 touches at 60, 240 and 1000 frames per second.
// Beside it, the bare system path for the same bytes: sendto of the frame's
// datagram, and a TCP write of the frame's text, to a receiver of the same
// kind, once per frame interval with the same sleep-then-spin timing as the
// bridge's cycles: a receiver that slept for a whole interval wakes much more
// slowly than one woken back to back (on this machine 58 µs against 8 µs at
// 240 per second), so only the paced path is the same run's cost. "added" =
// bridge minus paced bare (median from median, p99 from p99); the back-to-back
// medians are reported beside it (b2b).
//
// Frames per run: 10,000 (after 20 warm-up frames); at 60 frames per second
// 1,000 by default (17 s per run) and 10,000 with BRENVO_BENCH_LONG=1.
//
// BM_ReportToDatagram: from the moment a touch report is handed to the
// stand-in touch library (which delivers it to the source on its own thread)
// to the moment the UDP receiver's thread has the first datagram carrying it
// (or a later report: a report merged into the next cycle is carried by that
// one), for a device reporting at 100 Hz and a limit of 60 frames per second,
// with "reports" and with "fixed" pacing, on the application's own loop timing.
// "prompt" counts the reports carried within 1 ms and gives their median. A
// third row, a 50 Hz device (slower than the limit), has every report start a
// cycle at once: the bridge's own cost without the wait for the limit.

#include "bench/BenchChain.h"

#include <algorithm>
#include <iterator>

using namespace bench_chain;

namespace {

constexpr std::size_t kWarmUp = 20;
constexpr int kBareRounds = 5000;
// Paced rounds: 4 s of the frame rate's intervals.
int pacedRounds(double fps) { return std::clamp(static_cast<int>(4 * fps), 240, kBareRounds); }

std::size_t framesFor(double fps) { return fps < 100 && !longRuns() ? 1000 : 10000; }

// Latency of the bare path: one message at a time, sent and timed until the
// receiver's thread has it; with `fps` > 0 one message per 1/fps seconds.
Summary bareUdp(const std::vector<std::uint8_t>& datagram, double fps) {
    std::atomic<std::int64_t> arrival{0};
    UdpSink sink([&](std::uint32_t, std::int64_t t, const std::uint8_t*, std::size_t) { arrival.store(t); });
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = loopback(sink.port());
    std::vector<double> samples;
    const int rounds = fps > 0 ? pacedRounds(fps) : kBareRounds;
    for (int i = 0; i < rounds; ++i) {
        const std::uint64_t before = sink.frames();
        const std::int64_t t0 = nowNs();
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (!BridgeChain::waitUntil([&] { return sink.frames() > before; }, 5)) break;
        samples.push_back(static_cast<double>(arrival.load() - t0) / 1e3);
        if (fps > 0) waitUntilNs(t0 + static_cast<std::int64_t>(1e9 / fps));
    }
    ::close(fd);
    return summarize(samples);
}

Summary bareTcp(const std::string& text, double fps) {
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
    const int rounds = fps > 0 ? pacedRounds(fps) : kBareRounds;
    for (int i = 0; i < rounds; ++i) {
        const std::uint64_t before = sink.frames();
        const std::int64_t t0 = nowNs();
        ::send(server, framed.data(), framed.size(), MSG_NOSIGNAL);
        if (!BridgeChain::waitUntil([&] { return sink.frames() > before; }, 5)) break;
        samples.push_back(static_cast<double>(arrival.load() - t0) / 1e3);
        if (fps > 0) waitUntilNs(t0 + static_cast<std::int64_t>(1e9 / fps));
    }
    ::close(server);
    ::close(listener);
    return summarize(samples);
}

struct Arrivals {
    explicit Arrivals(std::size_t n) : times(std::make_unique<std::atomic<std::int64_t>[]>(n)), size(n) {}
    void record(std::uint32_t index, std::int64_t t) {
        if (index < size && times[index].load() == 0) times[index].store(t);
    }
    // Cycle k's frame carries report k, whose leftmost touch is at
    // x = 100 + 4 (k mod 100) pixels (BenchChain's reports): frames arrive in
    // order, so the next frame with that x is the next cycle with that
    // remainder (an output that merged waiting frames skipped cycles; frame
    // numbers would not tell). Answers the cycle, or SIZE_MAX for no touch.
    // One receiver thread calls it.
    std::size_t recordLeftmostX(float normalisedX, std::int64_t t) {
        if (std::isnan(normalisedX)) return SIZE_MAX;
        const long remainder = std::lround((normalisedX * 1920.0 - 100.0) / 4.0) % 100;
        // An x left of the first report's (no report of this bench has one)
        // names no cycle; without this the search below would never end.
        if (remainder < 0) return SIZE_MAX;
        std::size_t cycle = next;
        while (static_cast<long>(cycle % 100) != remainder) ++cycle;
        record(static_cast<std::uint32_t>(cycle), t);
        next = cycle + 1;
        return cycle;
    }
    std::size_t next = 0;
    std::unique_ptr<std::atomic<std::int64_t>[]> times;
    std::size_t size;
};

// The smallest x of the "set" messages of a /tuio/2Dcur bundle (after the
// "set" argument come the session id and x, big-endian float32), NAN if none.
float leftmostSetX(const std::uint8_t* bytes, std::size_t length) {
    static const char set[4] = {'s', 'e', 't', '\0'};
    float leftmost = NAN;
    for (std::size_t at = 0; at + 12 <= length; at += 4) {
        if (std::memcmp(bytes + at, set, 4) != 0) continue;
        std::uint32_t raw;
        std::memcpy(&raw, bytes + at + 8, 4);
        raw = ntohl(raw);
        float x;
        std::memcpy(&x, &raw, 4);
        if (!(x >= leftmost)) leftmost = x;
    }
    return leftmost;
}

// The same for the Flash XML text: the float argument after each "set" and its id.
float leftmostXmlSetX(const std::uint8_t* bytes, std::size_t length) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), length);
    static constexpr std::string_view set = R"(VALUE="set")", value = R"(VALUE=")";
    float leftmost = NAN;
    for (std::size_t at = text.find(set); at != std::string_view::npos; at = text.find(set, at + set.size())) {
        const std::size_t id = text.find(value, at + set.size());
        const std::size_t x = id == std::string_view::npos ? id : text.find(value, id + value.size());
        if (x == std::string_view::npos) break;
        const float parsed = std::strtof(text.data() + x + value.size(), nullptr);
        if (!(parsed >= leftmost)) leftmost = parsed;
    }
    return leftmost;
}

void BM_EndToEndLatency(benchmark::State& state) {
    const int touches = static_cast<int>(state.range(0));
    const double fps = static_cast<double>(state.range(1));
    const std::size_t frames = kWarmUp + framesFor(fps);
    for (auto _ : state) {
        Arrivals udp(frames), tcp(frames);
        std::mutex sampleMutex;
        std::vector<std::uint8_t> datagram;
        std::string text;
        UdpSink target([&](std::uint32_t, std::int64_t t, const std::uint8_t* bytes, std::size_t length) {
            if (udp.recordLeftmostX(leftmostSetX(bytes, length), t) == kWarmUp) {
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
                return [&](std::uint32_t, std::int64_t t, const std::uint8_t* bytes, std::size_t length) {
                    if (tcp.recordLeftmostX(leftmostXmlSetX(bytes, length), t) == kWarmUp) {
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
        const Summary bu = bareUdp(datagram, fps), bc = bareTcp(text, fps);
        const Summary bu2 = bareUdp(datagram, 0), bc2 = bareTcp(text, 0);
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
        state.counters["b2b_udp_med"] = bu2.median;
        state.counters["b2b_tcp_med"] = bc2.median;
        state.counters["add_udp_med"] = u.median - bu.median;
        state.counters["add_udp_p99"] = u.p99 - bu.p99;
        state.counters["add_tcp_med"] = c.median - bc.median;
        state.counters["add_tcp_p99"] = c.p99 - bc.p99;
        // The noise rule: the bridge's path contains the bare one, so a p99
        // below the bare path's says the run was too noisy to compare, not
        // that the bridge is faster (1: discard the row's p99).
        state.counters["noisy_udp"] = u.p99 < bu.p99 ? 1 : 0;
        state.counters["noisy_tcp"] = c.p99 < bc.p99 ? 1 : 0;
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

// ---- report delivered by the library -> datagram -------------------------------

constexpr std::size_t kReportWarmUp = 20;
// One touch, 4 pixels to the right per report (above the 3-pixel motion
// threshold, so every frame sends it); report k is at x = 100 + 4 k pixels of
// the 1920-pixel screen, which names the report in the datagram.
constexpr float kFirstX = 100, kStepX = 4, kScreenWidth = 1920;

// 4 s of reports per case (after the warm-up): at 100 Hz the touch travels
// to x = 100 + 4 * 419 = 1776 pixels, still on the screen, so no long variant.
std::size_t reportsPerCase(double deviceHz) {
    return kReportWarmUp + static_cast<std::size_t>(4 * deviceHz);
}

// The report a normalised x belongs to, or -1 if it is none of them.
long reportAt(float x, std::size_t reports) {
    const double step = (static_cast<double>(x) * kScreenWidth - kFirstX) / kStepX;
    const double k = std::round(step);
    if (!(std::fabs(step - k) < 0.25) || k < 0 || k >= static_cast<double>(reports)) return -1;
    return static_cast<long>(k);
}

bool deliverMovingReport(std::size_t k) {
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    report.packetID = static_cast<std::uint32_t>(k + 1);
    NWSimTouch& touch = report.touches[report.touchCount++];
    touch.slot = 0;
    touch.x = kFirstX + kStepX * static_cast<float>(k);
    touch.y = 300;
    touch.eventType = TE_TOUCHING;
    return NWSimDeliverReport(1, &report) == 1;
}

// Report k's latency: the first arrival of a datagram carrying report k or a
// later one (datagrams on loopback arrive in order), minus k's hand-over.
std::vector<double> reportLatencies(const std::vector<std::int64_t>& handedNs, const Arrivals& arrivals) {
    std::vector<double> samples;
    std::int64_t firstLater = 0;
    std::vector<std::int64_t> reached(handedNs.size(), 0);
    for (std::size_t k = handedNs.size(); k-- > 0;) {
        const std::int64_t t = arrivals.times[k].load();
        if (t > 0 && (firstLater == 0 || t < firstLater)) firstLater = t;
        reached[k] = firstLater;
    }
    for (std::size_t k = kReportWarmUp; k < handedNs.size(); ++k)
        if (reached[k] > 0 && handedNs[k] > 0) samples.push_back(static_cast<double>(reached[k] - handedNs[k]) / 1e3);
    return samples;
}

// Where a report's time goes when each report has a cycle of its own (a
// device slower than the limit): medians over the reports whose stamps belong
// together (callback after hand-over, cycle after callback, send after cycle):
// the stand-in library's hand-over to its own delivery thread (handed ->
// callback: the vendor's side), the polling thread's wake-up (callback ->
// cycle start), the cycle up to the end of its sends (cycle -> sent), and the
// datagram's way to the receiving thread (cycle -> arrival, and callback ->
// arrival, the bridge's whole part).
void splitReportPath(benchmark::State& state, const std::vector<std::int64_t>& handed,
                     const std::vector<std::int64_t>& callback, const std::vector<std::int64_t>& cycle,
                     const std::vector<std::int64_t>& sent, const Arrivals& carried) {
    std::vector<double> library, wakeUp, cycleToSent, cycleToArrival, callbackToArrival;
    for (std::size_t k = kReportWarmUp; k + 1 < handed.size(); ++k) {
        const std::int64_t arrival = carried.times[k].load();
        if (arrival == 0 || !(handed[k] < callback[k] && callback[k] <= cycle[k] && cycle[k] < sent[k])) continue;
        library.push_back(static_cast<double>(callback[k] - handed[k]) / 1e3);
        wakeUp.push_back(static_cast<double>(cycle[k] - callback[k]) / 1e3);
        cycleToSent.push_back(static_cast<double>(sent[k] - cycle[k]) / 1e3);
        cycleToArrival.push_back(static_cast<double>(arrival - cycle[k]) / 1e3);
        callbackToArrival.push_back(static_cast<double>(arrival - callback[k]) / 1e3);
    }
    state.counters["split_n"] = static_cast<double>(library.size());
    state.counters["lib_med_us"] = summarize(library).median;
    state.counters["wake_med_us"] = summarize(wakeUp).median;
    state.counters["cyc_send_med_us"] = summarize(cycleToSent).median;
    state.counters["cyc_arr_med_us"] = summarize(cycleToArrival).median;
    state.counters["cb_arr_med_us"] = summarize(callbackToArrival).median;
    state.counters["cb_arr_p99_us"] = summarize(callbackToArrival).p99;
}

void BM_ReportToDatagram(benchmark::State& state) {
    const std::string pacing = state.range(0) == 0 ? "reports" : "fixed";
    const double deviceHz = static_cast<double>(state.range(1));
    const std::size_t reports = reportsPerCase(deviceHz);
    for (auto _ : state) {
        Arrivals carried(reports);
        std::atomic<std::uint64_t> unnamed{0};
        std::vector<std::uint8_t> oneDatagram;  // receiver's thread until it stops
        UdpSink target([&](std::uint32_t, std::int64_t t, const std::uint8_t* bytes, std::size_t length) {
            const float x = leftmostSetX(bytes, length);
            if (std::isnan(x)) return;  // a frame without a moved touch (none expected)
            if (oneDatagram.empty()) oneDatagram.assign(bytes, bytes + length);
            const long k = reportAt(x, reports);
            if (k < 0) unnamed.fetch_add(1);
            else carried.record(static_cast<std::uint32_t>(k), t);
        });
        std::vector<std::int64_t> handedNs(reports, 0);
        // Per report, read just before the next one is handed (long after it
        // went out when the device is slower than the limit): the library's
        // call of the source's callback, the start of the cycle that took it,
        // and the end of the OSC output's send on the polling thread.
        std::vector<std::int64_t> callbackNs(reports, 0), cycleNs(reports, 0), sentNs(reports, 0);
        std::atomic<std::int64_t> lastSentNs{0};
        std::uint64_t cycles = 0;
        double seconds = 0;
        {
            ChainOptions options{1, 60, {target.port()}, 0};
            options.benchTiming = false;
            options.pacing = pacing;
            BridgeChain chain(options);
            // Report 0 (the touch going down at x = 100) is delivered by start().
            if (!chain.start(1)) {
                state.SkipWithError("the chain could not be set up");
                return;
            }
            // Called on the polling thread right after the transport's sends.
            chain.osc()->setFrameObserver([&](const OVBlobArray&, const OVBlobArray&, std::uint32_t, std::uint32_t) {
                lastSentNs.store(nowNs(), std::memory_order_relaxed);
            });
            const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / deviceHz));
            auto due = std::chrono::steady_clock::now();
            const std::int64_t begin = nowNs();
            for (std::size_t k = 1; k < reports; ++k) {
                due += period;
                std::this_thread::sleep_until(due);
                callbackNs[k - 1] = static_cast<std::int64_t>(NWSimLastCallbackNs(1));
                cycleNs[k - 1] = chain.lastAppCycleStartNs();
                sentNs[k - 1] = lastSentNs.load();
                handedNs[k] = nowNs();
                if (!deliverMovingReport(k)) {
                    state.SkipWithError("the library refused a report");
                    return;
                }
            }
            BridgeChain::waitUntil([&] { return carried.times[reports - 1].load() > 0; }, 5);
            seconds = static_cast<double>(nowNs() - begin) / 1e9;
            cycles = chain.appCycles();
            chain.liftAll();
            chain.stop();
        }
        target.stop();
        const std::vector<double> samples = reportLatencies(handedNs, carried);
        std::size_t own = 0;
        for (std::size_t k = kReportWarmUp; k < reports; ++k) own += carried.times[k].load() > 0;
        const Summary s = summarize(samples);
        std::vector<double> prompt;
        std::copy_if(samples.begin(), samples.end(), std::back_inserter(prompt), [](double us) { return us < 1000; });
        const Summary p = summarize(prompt);
        state.SetIterationTime(seconds);
        state.counters["reports"] = static_cast<double>(reports - kReportWarmUp);
        state.counters["med_us"] = s.median;
        state.counters["p99_us"] = s.p99;
        state.counters["max_us"] = s.max;
        state.counters["prompt"] = static_cast<double>(prompt.size());
        state.counters["prompt_med_us"] = p.median;
        state.counters["own_frame"] = static_cast<double>(own);  // reports with a datagram of their own
        state.counters["unreached"] = static_cast<double>(reports - kReportWarmUp - samples.size());
        state.counters["unnamed"] = static_cast<double>(unnamed.load());
        state.counters["cycles_s"] = seconds > 0 ? static_cast<double>(cycles) / seconds : 0;
        if (deviceHz < 60) {
            splitReportPath(state, handedNs, callbackNs, cycleNs, sentNs, carried);
            // The anchor, in the same run: the same datagram by a bare
            // sendto() at the device's rate, sent until the receiving thread has it.
            const Summary bare = bareUdp(oneDatagram, deviceHz);
            state.counters["bare_med_us"] = bare.median;
            state.counters["bare_p99_us"] = bare.p99;
            state.counters["noisy"] = s.p99 < bare.p99 ? 1 : 0;   // the rule of BM_EndToEndLatency
        }
        if (samples.empty()) state.SkipWithError("no datagram carried a report");
    }
}

BENCHMARK(BM_ReportToDatagram)
    ->ArgNames({"fixed", "device_hz"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 50})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) { return benchMain(argc, argv); }
