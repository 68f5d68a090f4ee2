// One frame of touches through the path of the polling thread: blobs as the
// touch source makes them (pooled; and, for comparison, fresh heap objects)
// -> touch-label labelizer -> distribution center
// -> a distributor that only counts. Reports the time per frame (pipelined,
// and round trip to the distributor) and the resident memory after 10,000 and
// after 1,000,000 frames.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "src/chain/BVBlobLabelizer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

class CountingDistributor : public OVTrackingDataDistributor {
public:
    bool startDistributorWithObject(const std::any&, OVError*) override { return true; }
    void stopDistributor() override {}
    bool canAskReceiversToQuit() const override { return false; }
    void distributeTrackingDataDictionary(const OVTrackingDataRef& data) override {
        benchmark::DoNotOptimize(data->updatedTouches.size());
        frames.fetch_add(1, std::memory_order_release);
        frames.notify_all();
    }
    void waitFor(std::uint64_t count) {
        for (auto seen = frames.load(std::memory_order_acquire); seen < count; seen = frames.load(std::memory_order_acquire)) {
            frames.wait(seen, std::memory_order_acquire);
        }
    }
    std::atomic<std::uint64_t> frames{0};
};

struct Pipeline {
    // `pooled`: the blobs come from a block pool and the arrays are kept from
    // frame to frame, as the touch source and the loop make them now; else
    // every blob part is a fresh heap object and every array a new one (the
    // way before the pools, for the same run's comparison).
    explicit Pipeline(bool pooled = false) : pooled(pooled) { center->addDistributor(counter); }
    ~Pipeline() { center->invalidate(); }

    // Builds and sends frame number `frame` of `touches` touches. Every 50th
    // frame is empty, so touches also end and start again.
    void send(std::uint64_t frame, int touches) {
        if (pooled) return sendPooled(frame, touches);
        OVBlobArray received;
        if (frame % 50 != 49) {
            received.reserve(static_cast<std::size_t>(touches));
            for (int i = 0; i < touches; ++i) {
                float x = static_cast<float>(i * 40) + static_cast<float>(frame % 7);
                auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(x, 300.0f));
                blob->setLabel(OVBlobLabel::labelWithInteger(i + 1));
                received.push_back(std::move(blob));
            }
        }
        OVBlobArray ended;
        OVBlobArray active;
        {
            std::scoped_lock guard(labelizer.lock());
            active = labelizer.labelizeBlobs(received, &ended, true);
        }
        if (active.empty() && ended.empty()) return;
        std::scoped_lock guard(center->lock());
        center->distributeTrackingDataForActiveBlobs(active, ended);
        ++sent;
    }
    void sendPooled(std::uint64_t frame, int touches) {
        if (frame % 50 != 49) {
            for (int i = 0; i < touches; ++i) {
                auto blob = OVBlob::blobInPool(pool);
                blob->center()->setX(static_cast<float>(i * 40) + static_cast<float>(frame % 7));
                blob->center()->setY(300.0f);
                blob->label()->setIntLabel(i + 1);
                kept.received.push_back(std::move(blob));
            }
        }
        {
            std::scoped_lock guard(labelizer.lock());
            labelizer.labelizeBlobsInto(kept.received, kept.active, kept.ended);
        }
        if (!kept.active.empty() || !kept.ended.empty()) {
            std::scoped_lock guard(center->lock());
            center->distributeTrackingDataForActiveBlobs(kept.active, kept.ended);
            ++sent;
        }
        kept.received.clear();
        kept.active.clear();
        kept.ended.clear();
    }
    void drain() { counter->waitFor(sent); }

    bool pooled;
    OVBlockPoolRef pool = OVBlockPool::create();
    struct {
        OVBlobArray received, active, ended;
    } kept;
    BVBlobLabelizer labelizer;
    std::shared_ptr<OVTrackingDataDistributionCenter> center = std::make_shared<OVTrackingDataDistributionCenter>();
    std::shared_ptr<CountingDistributor> counter = std::make_shared<CountingDistributor>();
    std::uint64_t sent = 0;
};

double residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// The polling thread's cost: frames are queued back to back, the center works
// in parallel; the queue is drained before the clock stops.
void BM_FramePipelined(benchmark::State& state) {
    Pipeline pipeline;
    int touches = static_cast<int>(state.range(0));
    std::uint64_t frame = 0;
    for (auto _ : state) {
        pipeline.send(frame++, touches);
        if (frame % 1024 == 0) pipeline.drain();  // keep the queue short, as a paced loop would
    }
    pipeline.drain();
    state.SetItemsProcessed(static_cast<std::int64_t>(frame));
}
BENCHMARK(BM_FramePipelined)->Arg(1)->Arg(10)->Arg(32)->UseRealTime();

// The same with pooled blobs and kept arrays: the polling thread's path now.
void BM_FramePipelinedPooled(benchmark::State& state) {
    Pipeline pipeline(true);
    int touches = static_cast<int>(state.range(0));
    std::uint64_t frame = 0;
    for (auto _ : state) {
        pipeline.send(frame++, touches);
        if (frame % 1024 == 0) pipeline.drain();
    }
    pipeline.drain();
    state.SetItemsProcessed(static_cast<std::int64_t>(frame));
}
BENCHMARK(BM_FramePipelinedPooled)->Arg(1)->Arg(10)->Arg(32)->UseRealTime();

// From the touch source's blobs to the distributor having the dictionary,
// one frame at a time (includes the hand-over to the center's thread).
void BM_FrameRoundTrip(benchmark::State& state) {
    Pipeline pipeline;
    int touches = static_cast<int>(state.range(0));
    std::uint64_t frame = 0;
    for (auto _ : state) {
        pipeline.send(frame++, touches);
        pipeline.drain();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frame));
}
BENCHMARK(BM_FrameRoundTrip)->Arg(1)->Arg(10)->Arg(32)->UseRealTime();

// Resident memory after 10,000 and after 1,000,000 frames: it must stay flat,
// since everything a frame makes is released once the distributor is done.
void BM_ResidentMemory(benchmark::State& state) {
    int touches = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Pipeline pipeline;
        std::uint64_t frame = 0;
        auto runUntil = [&](std::uint64_t count) {
            for (; frame < count; ++frame) {
                pipeline.send(frame, touches);
                if (frame % 16 == 15) pipeline.drain();  // a paced loop keeps the queue near empty
            }
            pipeline.drain();
        };
        runUntil(10'000);
        double after10k = residentKilobytes();
        runUntil(100'000);
        state.counters["rss_100k_kB"] = residentKilobytes();
        runUntil(1'000'000);
        double after1M = residentKilobytes();
        state.counters["rss_10k_kB"] = after10k;
        state.counters["rss_1M_kB"] = after1M;
        state.counters["growth_kB"] = after1M - after10k;
    }
}
BENCHMARK(BM_ResidentMemory)->Arg(1)->Arg(10)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
