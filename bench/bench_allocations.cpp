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
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Screen.h"

#include <array>
#include <memory>
#include <vector>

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

// Two touch screens as two TUIO sources through the OSC output, one target
// in each profile: frames of source 1 and source 2 in turn, `touches` moving
// touches each, handed to the center on this thread (which sorts and sends
// there, as the polling thread does). Counted: this thread's allocations per
// frame after a warm-up, that is the per-source state, writers and names on
// the steady path. The blobs are made before counting (the touch source's
// pool does that in the chain).
void BM_AllocationsPerFrameTwoSources(benchmark::State& state) {
    const int touches = static_cast<int>(state.range(0));
    constexpr int kSteps = 64, kWarmUp = 256, kFrames = 4096;
    platform::setMainScreenFrameOverride({0, 0, 1000, 500});
    double perFrame = -1;
    for (auto _ : state) {
        std::vector<std::unique_ptr<UdpSink>> sinks;
        auto output = OVTUIOOSCTrackingDataDistributor::create();
        output->setSourceName("wall@10.0.0.5");
        output->setMotionThreshold(0);
        output->setSendsOnCallersThread(true);
        if (!output->startDistributorWithObject({})) {
            state.SkipWithError("the output could not start");
            return;
        }
        for (OVTUIOProfile profile : kOVTUIOProfiles) {
            sinks.push_back(std::make_unique<UdpSink>());
            auto target = OVTUIOOSCTrackingDataReceiver::create(std::string("127.0.0.1"), sinks.back()->port());
            target->setProfile(profile);
            output->addTUIOClient(target);
        }
        OVTrackingDataDistributionCenter center;
        center.setSortsOnCallersThread(true);
        center.addDistributor(output);
        // frames[source][step]: every touch a little further than the step before.
        std::array<std::vector<OVBlobArray>, 2> frames;
        for (std::size_t source = 0; source < 2; ++source) {
            std::vector<OVBlobLabelRef> labels;
            for (int i = 0; i < touches; ++i) labels.push_back(OVBlobLabel::labelWithInteger(i + 1));
            for (int step = 0; step < kSteps; ++step) {
                OVBlobArray blobs;
                for (int i = 0; i < touches; ++i) {
                    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(
                        static_cast<float>(100 + 400 * source + 4 * step), static_cast<float>(10 + 15 * i)));
                    blob->setLabel(labels[static_cast<std::size_t>(i)]);
                    blob->setIsUpdate(step > 0);
                    blobs.push_back(std::move(blob));
                }
                frames[source].push_back(std::move(blobs));
            }
        }
        const auto send = [&](int frame) {
            const std::size_t source = static_cast<std::size_t>(frame % 2);
            // After the first round every step is a continuing touch.
            const int step = frame / 2 < kSteps ? frame / 2 : 1 + (frame / 2) % (kSteps - 1);
            std::scoped_lock lock(center.lock());
            center.distributeTrackingDataForActiveBlobs(frames[source][static_cast<std::size_t>(step)], {},
                                                        static_cast<std::uint32_t>(source + 1));
        };
        for (int frame = 0; frame < kWarmUp; ++frame) send(frame);
        counting_allocator::Slot* slot = counting_allocator::slotOfThisThread();
        const std::uint64_t framesBefore = output->framesDistributed();
        const std::size_t before = slot->count.load();
        for (int frame = kWarmUp; frame < kWarmUp + kFrames; ++frame) send(frame);
        const std::size_t after = slot->count.load();
        const std::uint64_t sent = output->framesDistributed() - framesBefore;
        center.invalidate();
        {
            std::scoped_lock lock(output->lock());
            output->stopDistributor();
        }
        for (auto& sink : sinks) sink->stop();
        if (sent == 0) {
            state.SkipWithError("no frame went out");
            return;
        }
        perFrame = static_cast<double>(after - before) / static_cast<double>(kFrames);
        state.counters["frames"] = static_cast<double>(sent);
    }
    platform::clearMainScreenFrameOverride();
    state.counters["caller/frame"] = perFrame;
}
BENCHMARK(BM_AllocationsPerFrameTwoSources)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchMain(argc, argv); }
