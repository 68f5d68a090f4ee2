// Heap allocations per frame along the whole path from the touch library's
// report to the datagram: the real chain (bench/BenchChain.h), one OSC target,
// the Flash output without clients, "reports" pacing at a limit above the
// device's rate, so each report starts its own cycle. A driver thread of the
// bench hands a report of `touches` moving touches to the stand-in library
// every 1/200 s; the library delivers it on its own thread ("nwsim-delivery",
// where the source's report callback runs), the polling thread ("poll") runs
// the cycle: the source's blobs, the labelizer, the center, the OSC output's
// motion filter, writer and send. Every operator new is counted per thread
// (bench/CountingAllocator.h) over a steady window after a warm-up; the
// counters are allocations per frame the OSC output sent.
//
//     build/bin/bench_allocations --benchmark_counters_tabular=true

#include "bench/BenchChain.h"
#include "bench/CountingAllocator.h"

using namespace bench_chain;

namespace {

constexpr double kReportsPerSecond = 200;

void BM_AllocationsPerFrame(benchmark::State& state) {
    const int touches = static_cast<int>(state.range(0));
    const double window = longRuns() ? 10.0 : 2.0;
    std::map<std::string, std::size_t> before, after;
    std::uint64_t framesBefore = 0, framesAfter = 0;
    for (auto _ : state) {
        UdpSink target;
        {
            ChainOptions options{touches, 1000, {target.port()}, 0};
            options.benchTiming = false;
            options.pacing = "reports";
            BridgeChain chain(options);
            if (!chain.start(1)) {
                state.SkipWithError("the chain could not be set up");
                return;
            }
            chain.startDriver(kReportsPerSecond);
            std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up: pools and arrays grow here
            before = counting_allocator::countsByThreadName();
            framesBefore = chain.osc()->framesDistributed();
            std::this_thread::sleep_for(std::chrono::duration<double>(window));
            after = counting_allocator::countsByThreadName();
            framesAfter = chain.osc()->framesDistributed();
            chain.liftAll();
            chain.stop();
        }
        target.stop();
    }
    const double frames = static_cast<double>(framesAfter - framesBefore);
    if (frames <= 0) {
        state.SkipWithError("no frame went out");
        return;
    }
    auto perFrame = [&](const std::string& name) {
        return static_cast<double>(after[name] - before[name]) / frames;
    };
    state.counters["frames"] = frames;
    state.counters["poll/frame"] = perFrame("poll");
    state.counters["nwsim-delivery/frame"] = perFrame("nwsim-delivery");
    state.counters["osc-out/frame"] = perFrame("osc-out");
    // Everything else: the bench's driver and receiver, the main thread, the
    // other outputs' threads (not on the report's path).
    double rest = 0;
    for (const auto& [name, count] : after) {
        if (name == "poll" || name == "nwsim-delivery" || name == "osc-out") continue;
        rest += static_cast<double>(count - before[name]);
    }
    state.counters["others/frame"] = rest / frames;
}
BENCHMARK(BM_AllocationsPerFrame)->Arg(1)->Arg(10)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchMain(argc, argv); }
