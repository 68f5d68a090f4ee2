// Steady state of the whole bridge on loopback (see BenchChain.h), with the
// application's own polling clock and sleep and a device sending reports at
// the frame rate:
// - load: 1000 frames per second, 10 moving touches, 10 OSC targets and 100
//   Flash clients: frames delivered against frames sent per receiver, resident
//   memory, threads and open files at the start and the end, and the bridge's
//   CPU time per frame (the process's CPU time less that of the bench's own
//   receiver and device threads);
// - slow: the same load with 10 of the 100 Flash clients on a slow link (a
//   32 KiB receive window, read at 50 kB/s);
// In both, after the window every touch is lifted: each Flash client's last
// text must show no living touch, and the time from the lift to that text is
// reported (slowest of the slow clients and of the others).
// - OSC beside Flash readers: the same load with one OSC target and no Flash
//   client, then 150: the OSC output's frames must not fall with the readers;
// - four touch screens: four stand-in devices at 240 Hz with ten fingers
//   each, read as one screen, one desktop stream or four TUIO sources;
// - idle: the bridge with a device but no touches at the default 60 frames
//   per second, one OSC target and one Flash client: CPU share of one core.
// - load with the main window open: the same load with the program's main
//   window shown (offscreen) and attached to the chain, as the program runs
//   it: its live view takes the latest frame at the display's rate and its
//   state panel reads every output twice a second.
// By default each runs 10 s; with BRENVO_BENCH_LONG=1 (scripts/bench --long)
// the load runs 120 s and the idle bridge 60 s.

#include "bench/BenchChain.h"
#include "src/ui/BVMainWindow.h"

#include <QGuiApplication>

#include <dirent.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace bench_chain;

namespace {

struct Figures {
    double rss, cpu, wall;
    long threads, files;
    std::uint64_t frames;  // received by the first receiver so far
};

// The alive message without arguments: the frame of a screen with no touch.
bool showsEveryTouchEnded(const std::string& text) {
    return text.find("VALUE=\"alive\" /></MESSAGE>") != std::string::npos;
}

// Lifts every touch and waits until every Flash client's last text shows it
// (or `seconds` pass); answers the slowest time from the lift, in seconds, of
// the slow clients and of the others, and how many never showed it.
struct FinalState {
    double slowSeconds = 0, otherSeconds = 0;
    int missing = 0;
};

FinalState liftAndWaitForTheFinalState(BridgeChain& chain, double seconds) {
    const auto& clients = chain.clients();
    std::vector<double> seen(clients.size(), -1);
    const std::int64_t lift = nowNs();
    chain.liftAll();
    BridgeChain::waitUntil([&] {
        bool all = true;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (seen[i] >= 0 || clients[i]->closedByPeer()) continue;
            if (showsEveryTouchEnded(clients[i]->lastText())) seen[i] = static_cast<double>(nowNs() - lift) / 1e9;
            else all = false;
        }
        return all;
    }, seconds);
    FinalState result;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (seen[i] < 0) {
            ++result.missing;
            continue;
        }
        double& slowest = clients[i]->isSlow() ? result.slowSeconds : result.otherSeconds;
        slowest = std::max(slowest, seen[i]);
    }
    return result;
}

Figures figuresNow(BridgeChain& chain, std::vector<std::unique_ptr<UdpSink>>& targets) {
    double bench = chain.driverCpuSeconds();
    for (auto& t : targets) bench += t->cpuSeconds();
    for (auto& c : chain.clients()) bench += c->cpuSeconds();
    return Figures{residentMiB(), cpuSeconds() - bench, static_cast<double>(nowNs()) / 1e9, threadCount(), openFiles(),
                   targets.empty() ? 0 : targets.front()->frames()};
}

// Times each thread of the process was switched in (the third field of
// /proc/self/task/N/schedstat), summed by thread name: a parked thread adds
// nothing, a thread that wakes to find nothing adds one per wake-up.
std::map<std::string, std::uint64_t> switchesByThreadName() {
    std::map<std::string, std::uint64_t> byName;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return byName;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(dir + "/comm"), name);
        std::uint64_t runNs = 0, waitNs = 0, slices = 0;
        std::ifstream(dir + "/schedstat") >> runNs >> waitNs >> slices;
        byName[name] += slices;
    }
    ::closedir(tasks);
    return byName;
}

// CPU time of the process's main thread (the Qt event loop: the window's
// painting and the sockets' readiness events), from its schedstat, seconds.
double mainThreadCpuSeconds() {
    std::uint64_t runNs = 0;
    std::ifstream("/proc/self/task/" + std::to_string(::getpid()) + "/schedstat") >> runNs;
    return static_cast<double>(runNs) / 1e9;
}

void run(benchmark::State& state, const ChainOptions& base, int oscTargets, double seconds, bool window = false) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<UdpSink>> targets;
        ChainOptions options = base;
        for (int i = 0; i < oscTargets; ++i) {
            targets.push_back(std::make_unique<UdpSink>());
            options.oscTargetPorts.push_back(targets.back()->port());
        }
        BridgeChain chain(options);
        if (!chain.connectClients({}) || !chain.start(0)) {
            state.SkipWithError("the chain could not be set up");
            return;
        }
        std::unique_ptr<BVMainWindow> mainWindow;
        if (window) {
            platform::runOnMainThread([&] {
                // The bench's event loop outlives the window.
                QGuiApplication::setQuitOnLastWindowClosed(false);
                mainWindow = std::make_unique<BVMainWindow>();
                mainWindow->attachChain(chain.bridgeChain());
                mainWindow->show();
            }, true);
        }
        if (options.touches > 0) chain.startDriver(options.framesPerSecond);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // warm-up
        const auto switchesBefore = switchesByThreadName();
        const Figures begin = figuresNow(chain, targets);
        const std::uint64_t cyclesBegin = chain.appCycles();
        const double mainBegin = mainThreadCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const Figures end = figuresNow(chain, targets);
        const double mainEnd = mainThreadCpuSeconds();
        auto switchesAfter = switchesByThreadName();
        if (options.touches == 0) {  // idle: who still wakes up, per second
            for (const auto& [name, count] : switchesAfter) {
                auto before = switchesBefore.find(name);
                const std::uint64_t was = before == switchesBefore.end() ? 0 : before->second;
                state.counters["wakeups_per_s_" + name] = static_cast<double>(count - std::min(count, was)) / seconds;
            }
        }
        const std::uint64_t cyclesEnd = chain.appCycles();
        chain.stopDriver();
        const FinalState final = options.touches > 0 ? liftAndWaitForTheFinalState(chain, 10) : FinalState{};
        // The window goes on the main thread, before the chain it watches.
        if (mainWindow) platform::runOnMainThread([&] { mainWindow.reset(); }, true);
        chain.stop();

        // Frames the OSC output sent: its numbers from the first any target
        // saw to the last (each output numbers its own run from the clock, so
        // the Flash clients' numbers are not compared with these).
        std::int64_t first = -1, last = -1;
        for (auto& t : targets) {
            if (t->firstFrameNumber() >= 0 && (first < 0 || t->firstFrameNumber() < first)) first = t->firstFrameNumber();
            last = std::max(last, t->lastFrameNumber());
        }
        const auto sent = static_cast<std::uint64_t>(first < 0 ? 0 : last - first + 1);
        // Every OSC target gets every frame the output sent; a Flash client
        // gets fewer when it cannot keep up (frames built for it skip the
        // ones it could not take), so its count is reported, not compared.
        auto allDelivered = [&] {
            for (auto& t : targets) if (t->frames() < sent) return false;
            return true;
        };
        BridgeChain::waitUntil(allDelivered, 20);
        std::uint64_t minUdp = sent, lost = 0;
        std::uint64_t minFast = UINT64_MAX, minSlow = UINT64_MAX, sumFast = 0, sumSlow = 0;
        int dropped = 0, fast = 0, slow = 0;
        for (auto& t : targets) {
            minUdp = std::min(minUdp, t->frames());
            lost += sent - std::min(sent, t->frames());
        }
        for (auto& c : chain.clients()) {
            (c->isSlow() ? minSlow : minFast) = std::min(c->isSlow() ? minSlow : minFast, c->frames());
            (c->isSlow() ? sumSlow : sumFast) += c->frames();
            ++(c->isSlow() ? slow : fast);
            dropped += c->closedByPeer();
        }
        const double wall = end.wall - begin.wall;
        const auto framesInWindow = static_cast<double>(end.frames - begin.frames);
        state.SetIterationTime(wall);
        state.counters["frames_sent"] = static_cast<double>(sent);
        if (oscTargets > 0) state.counters["min_recv_udp"] = static_cast<double>(minUdp);
        if (fast > 0) {
            state.counters["tcp_frames_min"] = static_cast<double>(minFast);
            state.counters["tcp_frames_mean"] = static_cast<double>(sumFast) / fast;
        }
        if (slow > 0) {
            state.counters["slow_frames_min"] = static_cast<double>(minSlow);
            state.counters["slow_frames_mean"] = static_cast<double>(sumSlow) / slow;
            state.counters["slow_final_s"] = final.slowSeconds;
        }
        if (options.touches > 0) {
            state.counters["final_s"] = final.otherSeconds;
            state.counters["final_missing"] = final.missing;
        }
        state.counters["udp_lost"] = static_cast<double>(lost);
        state.counters["cycles_per_s"] = static_cast<double>(cyclesEnd - cyclesBegin) / wall;
        state.counters["dropped_clients"] = dropped;
        state.counters["rss_start_MiB"] = begin.rss;
        state.counters["rss_end_MiB"] = end.rss;
        state.counters["threads_start"] = static_cast<double>(begin.threads);
        state.counters["threads_end"] = static_cast<double>(end.threads);
        state.counters["fds_start"] = static_cast<double>(begin.files);
        state.counters["fds_end"] = static_cast<double>(end.files);
        state.counters["fps_real"] = framesInWindow / wall;
        state.counters["rss_growth_MiB"] = end.rss - begin.rss;
        state.counters["cpu_core_pct"] = 100.0 * (end.cpu - begin.cpu) / wall;
        if (window) state.counters["main_thread_pct"] = 100.0 * (mainEnd - mainBegin) / wall;
        if (framesInWindow > 0) state.counters["cpu_us_frame"] = 1e6 * (end.cpu - begin.cpu) / framesInWindow;
    }
}

// The steady load: 1000 reports a second of 10 moving touches, 100 Flash
// clients (and 10 OSC targets, given to run()), on the application's own timing.
ChainOptions steadyLoad() {
    ChainOptions options;
    options.touches = 10;
    options.framesPerSecond = 1000;
    options.flashClients = 100;
    options.benchTiming = false;
    return options;
}

double steadySeconds() { return longRuns() ? 120 : 10; }

void BM_SteadyLoad(benchmark::State& state) { run(state, steadyLoad(), 10, steadySeconds()); }

void BM_SteadyLoadWindowOpen(benchmark::State& state) { run(state, steadyLoad(), 10, steadySeconds(), true); }

void BM_SteadyLoadSlowClients(benchmark::State& state) {
    ChainOptions options = steadyLoad();
    options.slowFlashClients = 10;
    options.slowLink = SlowLink{32 * 1024, 50e3};
    run(state, options, 10, steadySeconds());
}

// One output must not slow another: the steady load's OSC frames with no
// Flash client (argument 0) and with 150 Flash readers (150). The goal: the
// OSC output's frames_sent with 150 readers within 10 % of those without.
void BM_OSCBesideFlashReaders(benchmark::State& state) {
    ChainOptions options = steadyLoad();
    options.flashClients = static_cast<int>(state.range(0));
    run(state, options, 1, steadySeconds());
}

// Four touch screens of the stand-in reporting at 240 Hz with ten moving
// fingers each, one OSC target and one Flash client; argument 0: "first"
// (the one-screen figure to compare with), 1: "desktop", 2: "sources".
void BM_FourTouchScreens(benchmark::State& state) {
    static const char* const modes[] = {"first", "desktop", "sources"};
    ChainOptions options;
    options.touches = 10;
    options.framesPerSecond = 240;
    options.flashClients = 1;
    options.benchTiming = false;
    options.pacing = "reports";
    options.devices = 4;
    options.touchScreens = modes[state.range(0)];
    run(state, options, 1, steadySeconds());
}

// Argument 0: "reports" pacing, 1: "fixed". Keep-alive off.
void BM_Idle(benchmark::State& state) {
    ChainOptions options;
    options.touches = 0;
    options.framesPerSecond = 60;
    options.flashClients = 1;
    options.benchTiming = false;
    options.pacing = state.range(0) == 0 ? "reports" : "fixed";
    run(state, options, 1, longRuns() ? 60 : 10);
}

// The ceiling of the Flash fan-out on this machine: one frame's worth of text
// (the size of a 10-touch frame) written with bare send() calls to 100
// loopback TCP connections whose readers keep up, as the Flash distributor's
// thread writes it to its clients. Time per frame = 100 sends.
void BM_BareFlashFanOut(benchmark::State& state) {
    constexpr int kClients = 100;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = loopback(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, kClients);
    std::vector<std::unique_ptr<TcpSink>> sinks;
    std::vector<int> servers;
    for (int i = 0; i < kClients; ++i) {
        sinks.push_back(std::make_unique<TcpSink>(localPort(listener)));
        const int server = ::accept(listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        servers.push_back(server);
    }
    std::string text(2900, 'x');  // a 10-touch frame text is about 2.9 KB
    text.push_back('\0');
    std::uint64_t frames = 0;
    for (auto _ : state) {
        for (int fd : servers) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        ++frames;
        if (frames % 64 == 0) BridgeChain::waitUntil([&] { return sinks.back()->frames() + 32 >= frames; }, 10);
    }
    state.counters["sends_per_frame"] = kClients;
    for (int fd : servers) ::close(fd);
    ::close(listener);
}

BENCHMARK(BM_BareFlashFanOut)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SteadyLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SteadyLoadWindowOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SteadyLoadSlowClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_OSCBesideFlashReaders)->Arg(0)->Arg(150)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FourTouchScreens)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Idle)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) { return benchMain(argc, argv); }
