// The two TUIO outputs fanning one frame out on loopback: the OSC output to
// 1, 10 and 100 UDP targets, the Flash XML output to 1, 100 and 1,000 TCP
// clients, each beside the bare system calls it makes (one sendto per target,
// one send per client, of the same bytes).
//
// The frame is one touch that is alive and moved. Each benchmark calls the
// output's transport (what its distribution thread runs once per frame)
// directly on the benchmark thread, so "CPU" is the CPU time of one frame's
// fan-out on that thread. Peers are drained by one thread of their own with
// epoll; after each run the bench waits until every peer has what was sent and
// reports what is missing as "lost" (datagrams for UDP; frames, and dropped
// clients, for TCP). items_per_second is frames per second through the
// transport by the wall clock, with nothing lost when "lost" is 0.

#include "framework/flashxml/OVFlashXMLTUIOBundle.h"
#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Screen.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <QCoreApplication>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- the outputs with their transport callable from the bench ----

// The output's one source (its name comes from the output's own setting).
const std::string kSourceName = "bench";
const OVTUIOFrameSource kSource{0, kSourceName};

struct BenchOSC : OVTUIOOSCTrackingDataDistributor {
    using OVTUIOOSCTrackingDataDistributor::distributeTUIODataWithLivingTouches;
};
struct BenchFlash : OVFlashXMLTUIOTrackingDataDistributor {
    using OVFlashXMLTUIOTrackingDataDistributor::distributeTUIODataWithLivingTouches;
};

struct Frame {
    OVBlobArray living;
    OVBlobArray moved;
    Frame() {
        platform::setMainScreenFrameOverride({0, 0, 1920, 1080});
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(960, 540));
        blob->setLabel(OVBlobLabel::labelWithInteger(1));
        living = {blob};
        moved = {blob};
    }
};

void spinMainLoopUntil(const std::function<bool()>& done, double seconds = 60) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// ---- peers ----

int udpPeer(std::uint16_t* port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int size = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

int tcpClient(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// Reads every peer socket as fast as it can on a thread of its own and
// counts datagrams (UDP) or zero bytes, i.e. whole frames (TCP), per peer.
class Drainer {
public:
    Drainer(std::vector<int> fds, bool stream) : _fds(std::move(fds)), _stream(stream), _counts(_fds.size()) {
        _epoll = ::epoll_create1(0);
        for (std::size_t i = 0; i < _fds.size(); ++i) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = i;
            ::epoll_ctl(_epoll, EPOLL_CTL_ADD, _fds[i], &event);
        }
        _thread = std::thread([this] { run(); });
    }
    ~Drainer() {
        _stop = true;
        _thread.join();
        ::close(_epoll);
        for (int fd : _fds) ::close(fd);
    }
    // Waits (up to a deadline) until every peer has `expected`; answers the
    // total shortfall.
    std::uint64_t missingAfterWaiting(std::uint64_t expected, double seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            std::uint64_t missing = 0;
            for (auto& c : _counts) {
                auto n = c.load();
                if (n < expected) missing += expected - n;
            }
            if (missing == 0 || std::chrono::steady_clock::now() >= deadline) return missing;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void reset() {
        for (auto& c : _counts) c = 0;
    }

private:
    void run() {
        std::vector<epoll_event> events(256);
        std::vector<char> buffer(1 << 16);
        while (!_stop) {
            int n = ::epoll_wait(_epoll, events.data(), static_cast<int>(events.size()), 50);
            for (int e = 0; e < n; ++e) {
                std::size_t i = events[e].data.u64;
                for (;;) {
                    ssize_t got = ::recv(_fds[i], buffer.data(), buffer.size(), 0);
                    if (got <= 0) break;
                    if (!_stream) {
                        ++_counts[i];
                    } else {
                        _counts[i] += static_cast<std::uint64_t>(std::count(buffer.data(), buffer.data() + got, '\0'));
                    }
                }
            }
        }
    }

    std::vector<int> _fds;
    bool _stream;
    std::vector<std::atomic<std::uint64_t>> _counts;
    int _epoll = -1;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Threads of this process, and its resident memory (the client side's
// sockets included: they are the bench's, but a few KiB of kernel buffers
// that are not counted in the resident set).
long taskCount() {
    long count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}
double residentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

void report(benchmark::State& state, std::uint64_t lost, int peers) {
    state.SetItemsProcessed(state.iterations());
    state.counters["peers"] = peers;
    state.counters["lost"] = static_cast<double>(lost);
}

// ---- OSC ----

void BM_OscOutputFrame(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    Frame frame;
    auto distributor = std::make_shared<BenchOSC>();
    if (!distributor->startDistributorWithObject({})) {
        state.SkipWithError("no OSC socket");
        return;
    }
    std::vector<int> fds;
    for (int i = 0; i < targets; ++i) {
        std::uint16_t port = 0;
        fds.push_back(udpPeer(&port));
        distributor->addTUIOClientAtHost(std::string("127.0.0.1"), port);
    }
    Drainer drainer(fds, false);
    std::uint32_t frameNumber = 0;
    for (auto _ : state) distributor->distributeTUIODataWithLivingTouches(frame.living, frame.moved, frameNumber++, kSource);
    report(state, drainer.missingAfterWaiting(state.iterations()), targets);
    std::scoped_lock lock(distributor->lock());
    distributor->stopDistributor();
}

void BM_OscBareSendto(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    Frame frame;
    const auto bytes = OVTUIOOSCServer::tuioBundleForFrameNumber(0, frame.living, frame.moved)->packetizedData();
    int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<int> fds;
    std::vector<sockaddr_in> addresses;
    for (int i = 0; i < targets; ++i) {
        std::uint16_t port = 0;
        fds.push_back(udpPeer(&port));
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        addresses.push_back(sa);
    }
    Drainer drainer(fds, false);
    for (auto _ : state) {
        for (const auto& sa : addresses) {
            ::sendto(sender, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        }
    }
    report(state, drainer.missingAfterWaiting(state.iterations()), targets);
    ::close(sender);
}

// The same datagram to the same targets in sendmmsg() batches of 256 on a raw
// socket: the floor of the output's batched send.
void BM_OscBareSendmmsg(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    Frame frame;
    auto bytes = OVTUIOOSCServer::tuioBundleForFrameNumber(0, frame.living, frame.moved)->packetizedData();
    int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<int> fds;
    std::vector<sockaddr_in> addresses(static_cast<std::size_t>(targets));
    std::vector<mmsghdr> headers(static_cast<std::size_t>(targets));
    iovec payload{bytes.data(), bytes.size()};
    for (int i = 0; i < targets; ++i) {
        std::uint16_t port = 0;
        fds.push_back(udpPeer(&port));
        sockaddr_in& sa = addresses[static_cast<std::size_t>(i)];
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        mmsghdr& h = headers[static_cast<std::size_t>(i)];
        h.msg_hdr.msg_name = &sa;
        h.msg_hdr.msg_namelen = sizeof sa;
        h.msg_hdr.msg_iov = &payload;
        h.msg_hdr.msg_iovlen = 1;
    }
    Drainer drainer(fds, false);
    for (auto _ : state) {
        for (int done = 0; done < targets;) {
            const int n = ::sendmmsg(sender, headers.data() + done, static_cast<unsigned>(std::min(256, targets - done)),
                                     MSG_NOSIGNAL);
            done += n > 0 ? n : 1;
        }
    }
    report(state, drainer.missingAfterWaiting(state.iterations()), targets);
    ::close(sender);
}

// liblo sending the same bundle (source, alive, set, fseq of the same touch)
// to the same targets through one server socket, its own way: the bundle is
// built once, lo_send_bundle_from() serialises it for each target and sends.
void BM_OscLibloSend(benchmark::State& state) {
    const int targets = static_cast<int>(state.range(0));
    Frame frame;
    lo_server server = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
    if (server == nullptr) {
        state.SkipWithError("no liblo server");
        return;
    }
    std::vector<int> fds;
    std::vector<lo_address> addresses;
    for (int i = 0; i < targets; ++i) {
        std::uint16_t port = 0;
        fds.push_back(udpPeer(&port));
        addresses.push_back(lo_address_new("127.0.0.1", std::to_string(port).c_str()));
    }
    const OVTUIOValues v = OVBlobTUIO::tuioValues(*frame.moved.front());
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message source = lo_message_new();
    lo_message_add_string(source, "source");
    lo_message_add_string(source, OVTUIOConstantsSourceName().c_str());
    lo_bundle_add_message(bundle, "/tuio/2Dcur", source);
    lo_message alive = lo_message_new();
    lo_message_add_string(alive, "alive");
    lo_message_add_int32(alive, v.sessionID);
    lo_bundle_add_message(bundle, "/tuio/2Dcur", alive);
    lo_message set = lo_message_new();
    lo_message_add_string(set, "set");
    lo_message_add_int32(set, v.sessionID);
    for (float f : {v.x, v.y, v.motionX, v.motionY, v.acceleration}) lo_message_add_float(set, f);
    lo_bundle_add_message(bundle, "/tuio/2Dcur", set);
    lo_message fseq = lo_message_new();
    lo_message_add_string(fseq, "fseq");
    lo_message_add_int32(fseq, 1);
    lo_bundle_add_message(bundle, "/tuio/2Dcur", fseq);
    Drainer drainer(fds, false);
    for (auto _ : state) {
        for (lo_address address : addresses) lo_send_bundle_from(address, server, bundle);
    }
    report(state, drainer.missingAfterWaiting(state.iterations()), targets);
    state.counters["bytes"] = static_cast<double>(lo_bundle_length(bundle));
    lo_bundle_free_recursive(bundle);
    for (lo_address address : addresses) lo_address_free(address);
    lo_server_free(server);
}

// ---- Flash XML ----

void BM_FlashOutputFrame(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    Frame frame;
    auto distributor = std::make_shared<BenchFlash>();
    const OVFlashXMLTUIOStartConfiguration configuration{std::string("127.0.0.1"), 0};
    if (!distributor->startDistributorWithObject(configuration)) {
        state.SkipWithError("no Flash XML server");
        return;
    }
    // What each client costs the process: its own socket thread and memory.
    const long threadsBefore = taskCount();
    const double residentBefore = residentKiB();
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        int fd = tcpClient(distributor->port());
        if (fd < 0) break;
        fds.push_back(fd);
        // Let the main loop accept in batches so that the backlog never fills.
        if (i % 5 == 4) spinMainLoopUntil([&] { return distributor->receiverCount() == fds.size(); });
    }
    spinMainLoopUntil([&] { return distributor->receiverCount() == fds.size(); });
    if (static_cast<int>(distributor->receiverCount()) != clients) {
        state.SkipWithError("not every client was accepted");
        return;
    }
    const long threadsPerClient = taskCount() - threadsBefore;
    const double residentPerClient = residentKiB() - residentBefore;
    Drainer drainer(fds, true);
    std::uint32_t frameNumber = 0;
    for (auto _ : state) distributor->distributeTUIODataWithLivingTouches(frame.living, frame.moved, frameNumber++, kSource);
    state.counters["threads_added"] = static_cast<double>(threadsPerClient);
    state.counters["rss_kib_per_client"] = residentPerClient / clients;
    // Remainders of partial writes are finished by the main loop.
    std::uint64_t missing = 0;
    spinMainLoopUntil([&] { return (missing = drainer.missingAfterWaiting(state.iterations(), 0)) == 0; }, 20);
    report(state, missing, clients);
    state.counters["dropped"] = clients - static_cast<double>(distributor->receiverCount());
    std::scoped_lock lock(distributor->lock());
    distributor->stopDistributor();
}

void BM_FlashBareSend(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    Frame frame;
    std::string bytes = OVFlashXMLTUIOBundle(frame.living, frame.moved, "127.0.0.1", 3000, 0);
    bytes.push_back('\0');
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listener, 128);
    socklen_t len = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
    std::vector<int> peers, senders;
    for (int i = 0; i < clients; ++i) {
        peers.push_back(tcpClient(ntohs(sa.sin_port)));
        int fd = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        senders.push_back(fd);
    }
    Drainer drainer(peers, true);
    for (auto _ : state) {
        for (int fd : senders) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    report(state, drainer.missingAfterWaiting(state.iterations()), clients);
    for (int fd : senders) ::close(fd);
    ::close(listener);
}

// Resident memory while one client never reads: frames of 20 moving touches
// (about 5 KB of text each) go to a stalled client with a 4 KB receive buffer
// and to a client that reads everything, with the main loop run every 16
// frames as the server's socket events would be. The stalled client's backlog
// is capped, so the process grows by the kernel's buffers and that cap, not by
// what is fed. Reported: the peak growth of the resident set over the run
// (/proc/self/statm) and whether the stalled client was dropped.
double residentMiB() {
    long size = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_FlashStalledClientMemory(benchmark::State& state) {
    platform::setMainScreenFrameOverride({0, 0, 1920, 1080});
    OVBlobArray living;
    for (int i = 0; i < 20; ++i) {
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(100.0f + 40.0f * static_cast<float>(i), 540));
        blob->setLabel(OVBlobLabel::labelWithInteger(i + 1));
        living.push_back(blob);
    }
    auto distributor = std::make_shared<BenchFlash>();
    const OVFlashXMLTUIOStartConfiguration configuration{std::string("127.0.0.1"), 0};
    if (!distributor->startDistributorWithObject(configuration)) {
        state.SkipWithError("no Flash XML server");
        return;
    }
    int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(distributor->port());
    const bool connected = ::connect(stalled, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    const int reader = tcpClient(distributor->port());
    spinMainLoopUntil([&] { return distributor->receiverCount() == 2; });
    if (!connected || reader < 0 || distributor->receiverCount() != 2) {
        state.SkipWithError("clients not accepted");
        return;
    }
    Drainer drainer({reader}, true);
    const double before = residentMiB();
    double peak = before;
    std::uint32_t frameNumber = 0;
    for (auto _ : state) {
        distributor->distributeTUIODataWithLivingTouches(living, living, frameNumber++, kSource);
        if (frameNumber % 16 == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            peak = std::max(peak, residentMiB());
        }
    }
    state.counters["resident_growth_MiB"] = peak - before;
    state.counters["stalled_dropped"] = distributor->receiverCount() < 2 ? 1 : 0;
    std::scoped_lock lock(distributor->lock());
    distributor->stopDistributor();
    ::close(stalled);
}

} // namespace

BENCHMARK(BM_FlashStalledClientMemory)->Iterations(30000)->UseRealTime();
BENCHMARK(BM_OscOutputFrame)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
BENCHMARK(BM_OscBareSendto)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
BENCHMARK(BM_OscBareSendmmsg)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
BENCHMARK(BM_OscLibloSend)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
BENCHMARK(BM_FlashOutputFrame)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_FlashBareSend)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

int main(int argc, char** argv) {
    // 1,000 clients need 2,000 descriptors and then some.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
