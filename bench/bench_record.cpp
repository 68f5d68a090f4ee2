// Recordings of touches (scenario files with recorded reports) as the stand-in
// library loads and plays them:
// - BM_LoadTenMinuteRecording: ten fingers at 100 Hz for 10 minutes (600,000
//   event lines, 26 MB), from NWSimPlayScenarioFile() to a player ready at
//   time 0 (reading, parsing, sorting). Goal: under a second.
// - BM_ReplayTiming: the same kind of recording played in real time, every
//   report stamped as the library's callback receives it: how late each
//   report comes against its recorded time (median, 99th percentile, worst)
//   and the drift (median lateness over the last second minus the first's).
//   Goal: each event within 5 ms, no drift. 10 s by default;
//   BRENVO_BENCH_LONG=1 plays the whole 10 minutes.

#include "nwsim/NWSimControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Ten fingers circling, one report of all ten every 10 ms, as the recorder
// writes it (one move line per finger per report).
std::string writeRecording(double seconds) {
    char name[] = "/tmp/bench_record_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return {};
    ::close(fd);
    std::FILE* file = std::fopen(name, "w");
    std::fprintf(file, "display 1920 1080\n");
    std::fprintf(file, "device 1 serial=1 model=0 product=29220 vendor=3823 firmware=0.0 surface=1920x1080 "
                       "reports=recorded name=Bench%%20Screen\n");
    const long reports = std::lround(seconds * 100);
    for (long r = 0; r <= reports; ++r) {
        const double t = 0.01 + 0.01 * static_cast<double>(r);
        for (int finger = 0; finger < 10; ++finger) {
            const double angle = t + finger * 0.628;
            std::fprintf(file, "at %.6f %s 1 %d %.3f %.3f\n", t, r == 0 ? "down" : "move", finger,
                         960 + 400 * std::cos(angle) + finger, 540 + 400 * std::sin(angle));
        }
    }
    const double end = 0.02 + 0.01 * static_cast<double>(reports);
    for (int finger = 0; finger < 10; ++finger) std::fprintf(file, "at %.6f up 1 %d\n", end, finger);
    std::fclose(file);
    return name;
}

void BM_LoadTenMinuteRecording(benchmark::State& state) {
    static const std::string path = writeRecording(600);
    for (auto _ : state) {
        const int played = NWSimPlayScenarioFile(path.c_str(), 1);
        state.PauseTiming();
        if (played != 1) state.SkipWithError("the recording did not load");
        NWSimReset();
        state.ResumeTiming();
    }
    state.counters["event_lines"] = 600'000 + 20;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LoadTenMinuteRecording)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Stamps {
    std::mutex mutex;
    std::vector<double> arrivals;  // seconds since the first report
    Clock::time_point first;
};
Stamps g_stamps;

void onReport(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    const auto now = Clock::now();
    std::scoped_lock guard(g_stamps.mutex);
    if (g_stamps.arrivals.empty()) g_stamps.first = now;
    g_stamps.arrivals.push_back(std::chrono::duration<double>(now - g_stamps.first).count());
}

void BM_ReplayTiming(benchmark::State& state) {
    const double seconds = std::getenv("BRENVO_BENCH_LONG") ? 600 : 10;
    const std::string path = writeRecording(seconds);
    const std::size_t expected = static_cast<std::size_t>(std::lround(seconds * 100)) + 2;
    for (auto _ : state) {
        NWSimReset();
        {
            std::scoped_lock guard(g_stamps.mutex);
            g_stamps.arrivals.clear();
        }
        NWSimPlayScenarioFile(path.c_str(), 0);
        OpenDevice(1, &onReport);
        for (;;) {
            ::usleep(50'000);
            std::scoped_lock guard(g_stamps.mutex);
            if (g_stamps.arrivals.size() >= expected) break;
        }
    }
    std::vector<double> late;
    {
        std::scoped_lock guard(g_stamps.mutex);
        // Report i was recorded 10 ms after report i - 1 (the last, the lift, 10 ms after the last move).
        for (std::size_t i = 0; i < g_stamps.arrivals.size(); ++i)
            late.push_back((g_stamps.arrivals[i] - 0.01 * static_cast<double>(i)) * 1000.0);
    }
    // Drift: the median lateness over the last second against the first's.
    auto median = [](std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    const bool long_enough = late.size() > 200;
    const double firstSecond = long_enough ? median({late.begin(), late.begin() + 100}) : 0;
    const double lastSecond = long_enough ? median({late.end() - 100, late.end()}) : 0;
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
    state.counters["reports"] = static_cast<double>(late.size());
    state.counters["late_median_ms"] = at(0.5);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["drift_ms"] = lastSecond - firstSecond;
    NWSimReset();
    std::remove(path.c_str());
}
BENCHMARK(BM_ReplayTiming)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
