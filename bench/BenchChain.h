#pragma once
// The whole bridge on loopback, for the end-to-end benchmarks: the stand-in
// touch library's control API delivers reports -> BVNextwindowTouchInputSource
// -> the polling loop -> BVBlobLabelizer -> distribution center -> the TUIO/OSC
// and Flash XML distributors -> UDP targets and TCP clients on 127.0.0.1. The
// chain is the program's own BVBridgeChain, built from a private settings
// store (the Flash server on 127.0.0.1 on a port the system picks). Each
// receiver is a plain socket on a thread of its own that
// time-stamps every frame and reads its frame number (fseq).
//
// Threads: the benchmark body runs on a worker thread (benchMain below); the
// main thread runs the Qt event loop, which the socket layer needs for
// accepting clients and finishing partial writes. Building and tearing down
// the chain is done on the main thread (runOnMainThread, waiting).
//
// Timing: the polling loop's clock is wrapped, so the first clock reading of
// each cycle is recorded as that cycle's start; the loop's sleep delivers the
// next report (and waits until the library has handed it to the source), then
// sleeps until the next cycle is due. Cycle k therefore carries report k and,
// because touches are down in every cycle, becomes frame number k of both
// outputs.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "nwsim/NWSimControl.h"
#include "platform/MainLoop.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "src/chain/BVBridgeChain.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/flashxml/BVFlashXMLOutput.h"
#include "src/outputs/osc/BVOSCOutput.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench_chain {

inline std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps until 0.3 ms before `dueNs` (steady ns), then spins until it: the
// loop's cycles start on time whatever the system's timer slack.
inline void waitUntilNs(std::int64_t dueNs) {
    const std::int64_t left = dueNs - nowNs() - 300'000;
    if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    while (nowNs() < dueNs) {}
}

inline bool longRuns() {
    const char* value = std::getenv("BRENVO_BENCH_LONG");
    return value != nullptr && std::string(value) == "1";
}

// ---- process figures ----------------------------------------------------------

inline long countEntries(const char* directory) {
    long count = 0;
    if (DIR* dir = ::opendir(directory)) {
        while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
        ::closedir(dir);
        --count;  // the directory handle of this count
    }
    return count;
}
inline long openFiles() { return countEntries("/proc/self/fd"); }
inline long threadCount() { return countEntries("/proc/self/task") + 1; }
inline double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
inline double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double threadCpuSeconds(std::thread& thread) {
    clockid_t clock{};
    timespec ts{};
    if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// ---- statistics ---------------------------------------------------------------

struct Summary {
    double median = NAN, p99 = NAN, max = NAN;  // microseconds
    std::size_t count = 0;
};
inline Summary summarize(std::vector<double> microseconds) {
    Summary s;
    s.count = microseconds.size();
    if (microseconds.empty()) return s;
    std::sort(microseconds.begin(), microseconds.end());
    auto at = [&](double q) { return microseconds[std::min(microseconds.size() - 1, static_cast<std::size_t>(q * static_cast<double>(microseconds.size())))]; };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = microseconds.back();
    return s;
}

// ---- receivers ----------------------------------------------------------------

// Called on the receiver's thread with the frame number, the arrival time and
// the frame's bytes.
using FrameCallback = std::function<void(std::uint32_t fseq, std::int64_t arrivalNs, const std::uint8_t* bytes, std::size_t length)>;

inline sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}
inline std::uint16_t localPort(int fd) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    return ntohs(sa.sin_port);
}

// The fseq of a TUIO bundle: its last message is "fseq" with one int32.
inline std::uint32_t oscFrameNumber(const std::uint8_t* bytes, std::size_t length) {
    if (length < 4) return UINT32_MAX;
    std::uint32_t value;
    std::memcpy(&value, bytes + length - 4, 4);
    return ntohl(value);
}

// The fseq of a Flash XML frame text: the integer argument after "fseq".
inline std::uint32_t xmlFrameNumber(const char* text, std::size_t length) {
    static const std::string marker = "VALUE=\"fseq\"";
    const std::string_view view(text, length);
    std::size_t at = view.find(marker);
    if (at == std::string_view::npos) return UINT32_MAX;
    at = view.find("VALUE=\"", at + marker.size());
    if (at == std::string_view::npos) return UINT32_MAX;
    return static_cast<std::uint32_t>(std::strtoul(text + at + 7, nullptr, 10));
}

// A socket read on a thread of its own until stopped.
class Sink {
public:
    virtual ~Sink() { stop(); }
    void stop() {
        _stopping = true;
        if (_thread.joinable()) _thread.join();
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }
    std::uint64_t frames() const { return _frames.load(); }
    // The highest frame number seen, or -1.
    std::int64_t lastFrameNumber() const { return _last.load(); }
    // The first frame number seen, or -1. A run numbers its frames on from
    // the clock's milliseconds, so frames sent = last - first + 1.
    std::int64_t firstFrameNumber() const { return _first.load(); }
    int fd() const { return _fd; }
    double cpuSeconds() { return _thread.joinable() ? threadCpuSeconds(_thread) : 0; }

protected:
    void startThread(FrameCallback callback) {
        _callback = std::move(callback);
        _thread = std::thread([this] { run(); });
    }
    virtual bool readOnce() = 0;  // false: the stream ended
    void run() {
        pollfd p{_fd, POLLIN, 0};
        while (!_stopping) {
            if (::poll(&p, 1, 100) <= 0) continue;
            if (!readOnce()) break;
        }
    }
    void deliver(std::uint32_t fseq, std::int64_t t, const std::uint8_t* bytes, std::size_t length) {
        _frames.fetch_add(1);
        if (fseq != UINT32_MAX && _first.load() < 0) _first.store(fseq);
        if (fseq != UINT32_MAX && static_cast<std::int64_t>(fseq) > _last.load()) _last.store(fseq);
        if (_callback) _callback(fseq, t, bytes, length);
    }
    int _fd = -1;
    std::atomic<bool> _stopping{false};
    std::atomic<std::uint64_t> _frames{0};
    std::atomic<std::int64_t> _last{-1};
    std::atomic<std::int64_t> _first{-1};
    FrameCallback _callback;
    std::thread _thread;
};

class UdpSink : public Sink {
public:
    explicit UdpSink(FrameCallback callback = {}) : _buffer(65536) {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 4 << 20;
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in sa = loopback(0);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        _port = localPort(_fd);
        startThread(std::move(callback));
    }
    ~UdpSink() override { stop(); }
    std::uint16_t port() const { return _port; }

private:
    bool readOnce() override {
        for (;;) {
            const ssize_t n = ::recv(_fd, _buffer.data(), _buffer.size(), MSG_DONTWAIT);
            if (n < 0) return true;
            const std::int64_t t = nowNs();
            deliver(oscFrameNumber(_buffer.data(), static_cast<std::size_t>(n)), t, _buffer.data(), static_cast<std::size_t>(n));
        }
    }
    std::vector<std::uint8_t> _buffer;
    std::uint16_t _port = 0;
};

// A slow link for a Flash client: a small receive window, read at a bounded rate.
struct SlowLink {
    int receiveWindow = 0;      // bytes; 0: the system's default
    double bytesPerSecond = 0;  // 0: read as fast as it comes
};

// A Flash client: splits the stream at zero bytes; keeps the last text.
class TcpSink : public Sink {
public:
    TcpSink(std::uint16_t port, FrameCallback callback = {}, SlowLink link = {}) : _buffer(1 << 16), _link(link) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (link.receiveWindow > 0)
            ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &link.receiveWindow, sizeof link.receiveWindow);
        _text.reserve(1 << 16);
        _lastText.reserve(1 << 16);
        sockaddr_in sa = loopback(port);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        startThread(std::move(callback));
    }
    ~TcpSink() override { stop(); }
    bool connected() const { return _connected; }
    bool closedByPeer() const { return _closed.load(); }
    bool isSlow() const { return _link.bytesPerSecond > 0; }
    // The last whole text received (empty before the first).
    std::string lastText() const {
        std::scoped_lock guard(_lastGuard);
        return _lastText;
    }

private:
    // How many bytes the link lets through now.
    std::size_t budget() {
        if (_link.bytesPerSecond <= 0) return _buffer.size();
        const std::int64_t now = nowNs();
        if (_linkStart == 0) _linkStart = now;
        const double allowed = _link.bytesPerSecond * static_cast<double>(now - _linkStart) / 1e9;
        return static_cast<std::size_t>(std::clamp(allowed - static_cast<double>(_taken), 0.0,
                                                   static_cast<double>(_buffer.size())));
    }
    bool readOnce() override {
        const std::size_t room = budget();
        if (room == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        }
        const ssize_t n = ::recv(_fd, _buffer.data(), room, MSG_DONTWAIT);
        if (n > 0) _taken += static_cast<std::uint64_t>(n);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            _closed = true;
            return false;
        }
        if (n < 0) return true;
        const std::int64_t t = nowNs();
        for (ssize_t i = 0; i < n; ++i) {
            if (_buffer[static_cast<std::size_t>(i)] != 0) {
                _text.push_back(static_cast<char>(_buffer[static_cast<std::size_t>(i)]));
                continue;
            }
            deliver(xmlFrameNumber(_text.data(), _text.size()), t, reinterpret_cast<const std::uint8_t*>(_text.data()),
                    _text.size());
            {
                std::scoped_lock guard(_lastGuard);
                _lastText.assign(_text);
            }
            _text.clear();
        }
        return true;
    }
    std::vector<std::uint8_t> _buffer;
    std::string _text;
    SlowLink _link;
    std::int64_t _linkStart = 0;
    std::uint64_t _taken = 0;
    mutable std::mutex _lastGuard;
    std::string _lastText;
    bool _connected = false;
    std::atomic<bool> _closed{false};
};

// ---- the chain ------------------------------------------------------------------

struct ChainOptions {
    int touches = 10;
    double framesPerSecond = 240;
    std::vector<std::uint16_t> oscTargetPorts;  // UDP receivers on 127.0.0.1
    int flashClients = 1;
    // The first `slowFlashClients` of them read over `slowLink`.
    int slowFlashClients = 0;
    SlowLink slowLink{};
    // True: the loop's clock and sleep are the bench's (cycle starts recorded,
    // report k delivered before cycle k, the rate kept by sleeping and then
    // spinning the last 300 us). False: the application's own clock and sleep,
    // and reports come from startDriver() as a device would send them.
    bool benchTiming = true;
    // "FramePacing". The bench's own timing delivers each report from inside
    // the loop's sleep, so it goes with "fixed".
    std::string pacing = "fixed";
    double keepAliveInterval = 0;  // "KeepAliveInterval": off, so idle means silent
    // Stand-in touch screens, each with `touches` fingers in every report, and
    // "MultipleTouchScreens" ("first" reads only the first of them).
    int devices = 1;
    std::string touchScreens = "first";
};

class BridgeChain {
public:
    explicit BridgeChain(const ChainOptions& options)
        : _options(options), _interval(1.0 / options.framesPerSecond),
          _defaults(std::make_unique<platform::UserDefaults>(_dir.path().toStdString() + "/bench.conf")) {
        _defaults->setDouble(PrefKeyFPS, options.framesPerSecond);
        _defaults->setString(PrefKeyFramePacing, options.pacing);
        _defaults->setDouble(PrefKeyKeepAliveInterval, options.keepAliveInterval);
        _defaults->setString(PrefKeyMultipleTouchScreens, options.touchScreens);
        if (!options.oscTargetPorts.empty()) {
            _defaults->setString(PrefKeyOSCTargetHost, "127.0.0.1");
            _defaults->setInteger(PrefKeyOSCTargetPort, options.oscTargetPorts.front());
        }
        platform::runOnMainThread([this] { build(); }, true);
    }
    ~BridgeChain() {
        stopDriver();
        _clients.clear();  // before the server goes, so they do not count as dropped
        platform::runOnMainThread([this] { tearDown(); }, true);
    }
    BridgeChain(const BridgeChain&) = delete;
    BridgeChain& operator=(const BridgeChain&) = delete;

    // Connects the Flash clients (each with its own reader) and waits until the
    // output has registered them all.
    bool connectClients(const std::function<FrameCallback(int index)>& callbackFor) {
        for (int i = 0; i < _options.flashClients; ++i) {
            _clients.push_back(std::make_unique<TcpSink>(_flash->port(), callbackFor ? callbackFor(i) : FrameCallback{},
                                                         i < _options.slowFlashClients ? _options.slowLink : SlowLink{}));
            if (!_clients.back()->connected()) return false;
        }
        return waitUntil([&] { return _flash->receiverCount() == static_cast<std::size_t>(_options.flashClients); }, 30);
    }
    const std::vector<std::unique_ptr<TcpSink>>& clients() const { return _clients; }
    // The program's chain itself (main thread).
    BVBridgeChain& bridgeChain() { return *_chain; }

    // Delivers report 0, then starts the loop; cycle k carries report k for
    // k < `reportedCycles` (later cycles repeat the last report).
    bool start(std::size_t reportedCycles) {
        _reportedCycles = reportedCycles;
        _cycleSlots = reportedCycles + 1;
        _cycleStarts = std::make_unique<std::atomic<std::int64_t>[]>(_cycleSlots);
        _cycles = 0;
        if (!deliverReport(0)) return false;
        if (!waitUntil([&] { return _source->isReceivingTouchData(); }, 10)) return false;
        _readings = 0;
        _startNs = nowNs();
        platform::runOnMainThread([this] { _chain->pollingLoop().start(); }, true);
        return true;
    }
    // A thread of the bench that delivers a report every 1/`reportsPerSecond`
    // seconds (moving touches), as the device's own reports would arrive.
    void startDriver(double reportsPerSecond) {
        _driving = true;
        _driver = std::thread([this, reportsPerSecond] {
            const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / reportsPerSecond));
            auto due = std::chrono::steady_clock::now();
            for (std::size_t k = 1; _driving; ++k) {
                due += period;
                deliverReport(k);
                std::this_thread::sleep_until(due);
            }
        });
    }
    void stopDriver() {
        _driving = false;
        if (_driver.joinable()) _driver.join();
    }
    // CPU seconds used by the driver thread so far (not the bridge's).
    double driverCpuSeconds() { return _driver.joinable() ? threadCpuSeconds(_driver) : 0; }

    void stop() {
        stopDriver();
        platform::runOnMainThread([this] { _chain->pollingLoop().stop(); }, true);
        waitUntil([&] { return !_chain->pollingLoop().isRunning(); }, 10);
    }
    // Start of cycle k (steady ns), 0 if it has not started.
    std::int64_t cycleStart(std::size_t k) const { return k < _cycleSlots ? _cycleStarts[k].load() : 0; }
    std::uint64_t cycles() const { return _cycles.load(); }
    // Cycles of the loop on the application's own timing (benchTiming false).
    std::uint64_t appCycles() const { return _appClockReadings.load() / 2; }
    // Start of the latest cycle on the application's own timing (steady ns).
    std::int64_t lastAppCycleStartNs() const { return _lastAppCycleStartNs.load(); }
    std::int64_t startNs() const { return _startNs; }
    // The touches of a frame that reached the source as the bench stops.
    void liftAll() { deliverReport(SIZE_MAX); }

    OVTUIOOSCTrackingDataDistributorRef osc() const { return _osc; }
    OVFlashXMLTUIOTrackingDataDistributorRef flash() const { return _flash; }

    static bool waitUntil(const std::function<bool()>& condition, double seconds) {
        const std::int64_t deadline = nowNs() + static_cast<std::int64_t>(seconds * 1e9);
        while (!condition()) {
            if (nowNs() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    void build() {
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        for (int device = 1; device <= _options.devices; ++device) {
            const NWDeviceInfo info{static_cast<std::uint32_t>(1000 + device), 3, 2, 1, 1, 0x1926};
            NWSimAddDevice(static_cast<std::uint32_t>(device), &info, 0);
        }
        _source = BVNextwindowTouchInputSource::create();
        _source->setTouchScreens(BVSettings::touchScreens(*_defaults));  // as its registration does
        _chain = std::make_unique<BVBridgeChain>(*_defaults);
        _chain->buildCenter();
        BVOutputLaunchContext context{*_defaults, nullptr, std::string("127.0.0.1")};
        _chain->launchOutputs(context);
        _osc = _chain->output<BVOSCOutput>()->oscDistributor();
        _flash = _chain->output<BVFlashXMLOutput>()->flashXMLDistributor();
        for (std::size_t i = 1; i < _options.oscTargetPorts.size(); ++i)
            _osc->addTUIOClientAtHost(std::string("127.0.0.1"), _options.oscTargetPorts[i]);
        _chain->buildLabelizer();
        _chain->setInputSource(_source);
        if (_options.benchTiming)
            _chain->pollingLoop().setLoopTiming(BVPollingLoop::LoopTiming{
                [this] { return clockReading(); }, [this](double) { return sleepUntilNextCycle(); }});
        else  // the steady clock, counted (a cycle reads it twice); the loop's own sleep
            _chain->pollingLoop().setLoopTiming(BVPollingLoop::LoopTiming{
                [this] {
                    const std::int64_t t = nowNs();
                    // The first reading of each cycle's pair is its start.
                    if ((_appClockReadings.fetch_add(1, std::memory_order_relaxed) & 1) == 0)
                        _lastAppCycleStartNs.store(t, std::memory_order_relaxed);
                    return static_cast<double>(t) / 1e9;
                },
                {}});
    }
    void tearDown() {
        // The loop first (it is waited for), then the source and the vendor
        // library, then the center and the outputs.
        _chain->pollingLoop().stop();
        _chain->pollingLoop().join();
        _chain->setInputSource(nullptr);
        _source.reset();
        BVNextwindowTouchInputSource::cleanUp();
        _osc.reset();
        _flash.reset();
        _chain.reset();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }

    // Polling thread: the loop reads the clock at the start and the end of
    // every cycle; the first reading of each pair starts a cycle.
    double clockReading() {
        const std::int64_t t = nowNs();
        if ((_readings++ & 1) == 0) {
            const std::uint64_t k = _cycles.load();
            if (k < _cycleSlots) _cycleStarts[k].store(t);
            _currentCycleStart = t;
            _cycles.store(k + 1);
        }
        return static_cast<double>(t) / 1e9;
    }
    bool sleepUntilNextCycle() {
        const std::uint64_t next = _cycles.load();
        if (next < _reportedCycles) deliverReport(next);
        waitUntilNs(_currentCycleStart + static_cast<std::int64_t>(_interval * 1e9));
        return true;
    }
    // Report k of every device: every touch moves 4 pixels (beyond the
    // 3-pixel motion threshold) per report, so every frame sends every touch.
    // SIZE_MAX lifts all.
    bool deliverReport(std::size_t k) {
        NWSimReport report{};
        report.status = DS_TOUCH_INFO;
        report.packetID = static_cast<std::uint32_t>(k + 1);
        if (k != SIZE_MAX) {
            for (int i = 0; i < _options.touches; ++i) {
                NWSimTouch& touch = report.touches[report.touchCount++];
                touch.slot = static_cast<std::uint32_t>(i);
                touch.x = 100.0f + 55.0f * static_cast<float>(i) + 4.0f * static_cast<float>(k % 100);
                touch.y = 200.0f + 20.0f * static_cast<float>(i);
                touch.eventType = k == 0 ? TE_TOUCH_DOWN : TE_TOUCHING;
            }
        }
        for (int device = 1; device <= _options.devices; ++device)
            if (NWSimDeliverReport(static_cast<std::uint32_t>(device), &report) != 1) return false;
        return NWSimWaitUntilIdle(5.0) == 1;
    }

    ChainOptions _options;
    double _interval;
    QTemporaryDir _dir;
    std::unique_ptr<platform::UserDefaults> _defaults;
    BVNextwindowTouchInputSourceRef _source;
    std::unique_ptr<BVBridgeChain> _chain;
    OVTUIOOSCTrackingDataDistributorRef _osc;
    OVFlashXMLTUIOTrackingDataDistributorRef _flash;
    std::vector<std::unique_ptr<TcpSink>> _clients;

    // Written by the polling thread; read by the benchmark after the frames arrived.
    std::unique_ptr<std::atomic<std::int64_t>[]> _cycleStarts;
    std::size_t _cycleSlots = 0;
    std::size_t _reportedCycles = 0;
    std::atomic<std::uint64_t> _cycles{0};
    std::uint64_t _readings = 0;
    std::atomic<std::uint64_t> _appClockReadings{0};
    std::atomic<std::int64_t> _lastAppCycleStartNs{0};
    std::int64_t _currentCycleStart = 0;
    std::int64_t _startNs = 0;
    std::thread _driver;
    std::atomic<bool> _driving{false};
};

// main() of a chain benchmark: the Qt application on the main thread, the
// benchmarks on a worker thread.
inline int benchMain(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    std::thread runner([&] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        platform::runOnMainThread([] { QCoreApplication::quit(); });
    });
    status = app.exec();
    runner.join();
    return status;
}

} // namespace bench_chain
