// One TUIO frame, side by side: our direct frame writer (the bytes the TUIO
// output sends), our OSC bundle through the LWOSC object model (built and
// encoded), the same bytes with oscpack's OutboundPacketStream and with liblo's
// bundle API, and the frame's Flash XML text, written directly and through
// OVFlashXMLTUIOBundle(). Every variant computes the TUIO values of its touches
// the same way (OVBlobTUIO), so the differences are the encoders'. Counters:
// heap allocations per frame and bytes per frame.

#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/flashxml/OVFlashXMLTUIOBundle.h"
#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Screen.h"

#include <benchmark/benchmark.h>
#include <lo/lo.h>
#include <osc/OscOutboundPacketStream.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

// ---- Allocation counting: every operator new of this program -------------
namespace {
// Counts calls, not live memory: it only grows, and frees do not lower it. Being per thread, it
// needs no lock, and a benchmark that reads it before and after its loop sees only what its own
// thread allocated.
thread_local std::size_t tAllocations = 0;
}
// Replaces the global operator for the whole program, and the default new[] forwards here, so
// arrays and standard containers are counted too. malloc(0) may answer null, which would look like
// a failure, so a request for 0 bytes asks for 1.
void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both forms of delete must go to free() because the memory came from malloc(). The compiler may
// pick the sized form below for an object of known size, so replacing only one of the two would
// split the pair.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One fixed time for all frames. The oscpack and liblo variants spell the same time out by hand,
// so a change here must be made there as well.
constexpr double kTime = 819000000.25;

// n touches, all living and all moved (the most work a frame of n can take).
OVBlobArray makeFrame(int n) {
    OVBlobArray blobs;
    // Every touch sits (1.5, -1) away from its previous centre: touch 0 goes from (98.5, 901) to
    // (100, 900). The labels run from 1000 up, so no two touches share one.
    for (int i = 0; i < n; ++i) {
        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(100.0f + 53.3f * i, 900.0f - 21.7f * i));
        blob->setLabel(OVBlobLabel::labelWithInteger(1000 + i));
        // Touches 0, 4, 8 and so on are not marked as updates, so a frame of 10 mixes 3 such
        // touches with 7 updates.
        blob->setIsUpdate(i % 4 != 0);
        blob->setPreviousCenter(OVBlobPoint::pointWithX(98.5f + 53.3f * i, 901.0f - 21.7f * i));
        blob->setAcceleration(OVBlobPoint::pointWithX(0.25f * i, -0.5f));
        // Puts a fixed 1/60 s between the two creation times, so the interval does not depend on
        // how fast this loop runs.
        blob->setPreviousCreatedAt(blob->createdAt() - 1.0 / 60);
        blobs.push_back(blob);
    }
    return blobs;
}

// Used as a function-local static at the top of each benchmark, so the screen frame is set before
// any touch is made, whichever benchmarks a filter selects. The library may call a benchmark
// function several times; the static runs the constructor on the first call only.
struct Setup {
    Setup() { platform::setMainScreenFrameOverride({0, 0, 1920, 1080}); }
};

// Call it after the timing loop, when state.iterations() is final. The allocation total is spread
// over all iterations, so a buffer that grows 3 times in the first frame of 100000 shows as
// 0.00003, not 3. The byte count is passed in for a single frame and is not averaged. The caller
// computes its difference before this body runs, so allocations made by the counters are not
// included.
void report(benchmark::State& state, std::size_t allocations, std::size_t bytes) {
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.counters["bytes/frame"] = static_cast<double>(bytes);
}

// The direct writer: one buffer kept from frame to frame, as the output keeps it.
void BM_OSCWriter_Frame(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    OVTUIOOSCFrameWriter writer;
    // Read after the touches and the writer exist, so only allocations made inside the loop count,
    // including the buffer's growth in the first frames.
    std::size_t before = tAllocations;
    std::uint32_t frame = 0;
    // The same array is passed twice, as the living and as the moved touches, so each touch is in
    // both lists.
    for (auto _ : state) benchmark::DoNotOptimize(writer.writeFrame(blobs, blobs, frame++, kTime).data());
    report(state, tAllocations - before, writer.bytes().size());
}

// The writer alone, from TUIO values computed beforehand: what is left of a
// frame once the values are known.
void BM_OSCWriter_FromValues(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    std::vector<std::int32_t> ids;
    std::vector<OVTUIOValues> values;
    // The two lists are parallel: ids[i] and values[i] describe the same touch, so they must be
    // filled in the same order.
    for (const auto& blob : blobs) {
        ids.push_back(blob->label()->intLabel());
        values.push_back(OVBlobTUIO::tuioValues(*blob));
    }
    OVTUIOOSCFrameWriter writer;
    std::size_t before = tAllocations;
    std::uint32_t frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(writer.writeFrameWithValues(ids, values, frame++, kTime).data());
    report(state, tAllocations - before, writer.bytes().size());
}

void BM_LWOSC_Frame(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    OVTUIOOSCServer::tuioSourceMessage();   // once-built pieces outside the timing
    std::size_t bytes = 0, before = tAllocations;
    std::int32_t frame = 0;
    for (auto _ : state) {
        // The bundle is a temporary that dies at the end of this statement, so the time covers
        // building, encoding and tearing down the object tree. The encoded data outlives it and is
        // freed at the end of each iteration.
        LWOSCData data = OVTUIOOSCServer::tuioBundleForFrameNumber(frame++, blobs, blobs, kTime)->packetizedData();
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    report(state, tAllocations - before, bytes);
}

// The same, encoded into one buffer reused from frame to frame (as a sender
// that keeps its datagram buffer would), like the oscpack variant below.
void BM_LWOSC_Frame_ReusedBuffer(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    OVTUIOOSCServer::tuioSourceMessage();
    LWOSCData data;
    // Reserved before the counter is read, so this one large allocation is not charged to the
    // frames.
    data.reserve(65536);
    std::size_t before = tAllocations;
    std::int32_t frame = 0;
    for (auto _ : state) {
        OVTUIOOSCServer::tuioBundleForFrameNumber(frame++, blobs, blobs, kTime)->packetizedDataInto(data);
        benchmark::DoNotOptimize(data.data());
    }
    report(state, tAllocations - before, data.size());
}

// Together with BM_LWOSC_EncodeOnly this splits the cost of BM_LWOSC_Frame in two. Freeing the
// bundle belongs to this half, since it is destroyed in each iteration. Nothing is encoded, so the
// size is reported as 0.
void BM_LWOSC_BuildOnly(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    std::size_t before = tAllocations;
    for (auto _ : state) benchmark::DoNotOptimize(OVTUIOOSCServer::tuioBundleForFrameNumber(1, blobs, blobs, kTime));
    report(state, tAllocations - before, 0);
}

void BM_LWOSC_EncodeOnly(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    // Built once outside the loop, so its allocations and its destruction stay out of the figures;
    // each iteration encodes the same bundle again.
    auto bundle = OVTUIOOSCServer::tuioBundleForFrameNumber(1, blobs, blobs, kTime);
    std::size_t before = tAllocations;
    for (auto _ : state) benchmark::DoNotOptimize(bundle->packetizedData());
    report(state, tAllocations - before, bundle->encodedSize());
}

// The share of a frame that the variants have in common. Subtract it from a whole-frame row with
// the same number of touches to estimate the encoder's own part.
void BM_TUIOValuesOnly(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const auto& blob : blobs) benchmark::DoNotOptimize(OVBlobTUIO::tuioValues(*blob));
}

void BM_Oscpack_Frame(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    const char* name = OVTUIOConstantsSourceName().c_str();
    std::vector<char> buffer(65536);
    std::size_t bytes = 0, before = tAllocations;
    std::int32_t frame = 0;
    for (auto _ : state) {
        // A new stream in each iteration starts again at the front of the buffer, which is
        // allocated once before counting. The stream cannot grow it and throws when it is full.
        osc::OutboundPacketStream p(buffer.data(), buffer.size());
        // The upper 32 bits hold whole seconds: the sum is 4006296000, which still fits in 32
        // bits. The lower half is the fraction of a second: the .25 of kTime times 2^32 is
        // 0x40000000.
        p << osc::BeginBundle(osc::uint64(3187296000ull + 819000000ull) << 32 | 0x40000000u);
        p << osc::BeginMessage("/tuio/2Dcur") << "source" << name << osc::EndMessage;
        for (const auto& blob : blobs) {
            OVTUIOValues v = OVBlobTUIO::tuioValues(*blob);
            // A touch adds 56 bytes: 4 for the message length, 12 for the padded address, 12 for
            // the padded type tags, 4 for "set" and 24 for six arguments. 72 touches make 4032
            // bytes, far below the buffer's 65536.
            p << osc::BeginMessage("/tuio/2Dcur") << "set" << static_cast<osc::int32>(v.sessionID) << v.x << v.y
              << v.motionX << v.motionY << v.acceleration << osc::EndMessage;
        }
        // The argument list is as long as the number of touches; with none, the message still goes
        // out with the word "alive" alone.
        p << osc::BeginMessage("/tuio/2Dcur") << "alive";
        for (const auto& blob : blobs) p << static_cast<osc::int32>(blob->label()->intLabel());
        p << osc::EndMessage;
        p << osc::BeginMessage("/tuio/2Dcur") << "fseq" << static_cast<osc::int32>(frame++) << osc::EndMessage;
        p << osc::EndBundle;
        // Taken after EndBundle, when the last message has been closed and the size covers the
        // whole packet.
        bytes = p.Size();
        benchmark::DoNotOptimize(p.Data());
    }
    report(state, tAllocations - before, bytes);
}

void BM_Liblo_Frame(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    const char* name = OVTUIOConstantsSourceName().c_str();
    std::size_t bytes = 0;
    std::int32_t frame = 0;
    for (auto _ : state) {
        // The same time tag as in the oscpack variant, given as separate seconds and fraction; the
        // unsigned 32-bit sum does not wrap.
        lo_bundle bundle = lo_bundle_new(lo_timetag{3187296000u + 819000000u, 0x40000000u});
        lo_message source = lo_message_new();
        lo_message_add_string(source, "source");
        lo_message_add_string(source, name);
        // The bundle refers to the message instead of copying its contents, so no message may be
        // freed before the bundle is serialised.
        lo_bundle_add_message(bundle, "/tuio/2Dcur", source);
        for (const auto& blob : blobs) {
            OVTUIOValues v = OVBlobTUIO::tuioValues(*blob);
            lo_message set = lo_message_new();
            lo_message_add_string(set, "set");
            lo_message_add_int32(set, v.sessionID);
            for (float f : {v.x, v.y, v.motionX, v.motionY, v.acceleration}) lo_message_add_float(set, f);
            lo_bundle_add_message(bundle, "/tuio/2Dcur", set);
        }
        lo_message alive = lo_message_new();
        lo_message_add_string(alive, "alive");
        for (const auto& blob : blobs) lo_message_add_int32(alive, blob->label()->intLabel());
        lo_bundle_add_message(bundle, "/tuio/2Dcur", alive);
        lo_message fseq = lo_message_new();
        lo_message_add_string(fseq, "fseq");
        lo_message_add_int32(fseq, frame++);
        lo_bundle_add_message(bundle, "/tuio/2Dcur", fseq);
        std::size_t size = 0;
        // With a null destination liblo allocates the buffer itself with malloc, so each frame
        // pays for a new one and it must go back through free(), not delete.
        void* data = lo_bundle_serialise(bundle, nullptr, &size);
        bytes = size;
        benchmark::DoNotOptimize(data);
        std::free(data);
        // Frees the messages along with the bundle; a plain lo_bundle_free would leave each of
        // them to the caller and leak them in every iteration.
        lo_bundle_free_recursive(bundle);
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes);   // liblo allocates with malloc: not counted
}

void BM_FlashXML_Frame(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    // The result is dropped: calling it before the counter is read keeps any first-call work out
    // of the figures.
    OVFlashXMLTUIOSourceMessage();
    std::size_t bytes = 0, before = tAllocations;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        // Returns a string of its own for each frame, so its allocation is counted, unlike the
        // writer below, which is kept across frames and hands out a view. Both get the same host,
        // port and time, which keeps their rows comparable.
        std::string text = OVFlashXMLTUIOBundle(blobs, blobs, "0.0.0.0", 3000, frame++, kTime);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, tAllocations - before, bytes);
}

void BM_FlashXMLWriter_Frame(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    OVFlashXMLTUIOFrameWriter writer;
    std::size_t bytes = 0, before = tAllocations;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        std::string_view text = writer.writeFrame(blobs, blobs, "0.0.0.0", 3000, frame++, kTime);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, tAllocations - before, bytes);
}

// The Flash counterpart of BM_OSCWriter_FromValues: the gap to BM_FlashXMLWriter_Frame at the same
// number of touches is roughly the cost of computing the values.
void BM_FlashXMLWriter_FromValues(benchmark::State& state) {
    static Setup setup;
    OVBlobArray blobs = makeFrame(static_cast<int>(state.range(0)));
    std::vector<std::int32_t> ids;
    std::vector<OVTUIOValues> values;
    for (const auto& blob : blobs) {
        ids.push_back(blob->label()->intLabel());
        values.push_back(OVBlobTUIO::tuioValues(*blob));
    }
    OVFlashXMLTUIOFrameWriter writer;
    std::size_t before = tAllocations;
    std::uint32_t frame = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.writeFrameWithValues(ids, values, "0.0.0.0", 3000, frame++, kTime).data());
    report(state, tAllocations - before, writer.text().size());
}

// The float formatting of a 32-touch XML frame (160 values), ours and printf's.
std::vector<float> frameFloats() {
    std::vector<float> values;
    // The callers create their Setup first, so the screen frame is already fixed when these values
    // are computed.
    for (const auto& blob : makeFrame(32)) {
        OVTUIOValues v = OVBlobTUIO::tuioValues(*blob);
        values.insert(values.end(), {v.x, v.y, v.motionX, v.motionY, v.acceleration});
    }
    return values;
}

void BM_Format160Floats_Ours(benchmark::State& state) {
    static Setup setup;
    std::vector<float> values = frameFloats();
    std::string text;
    for (auto _ : state) {
        // Clearing keeps the string's capacity, so after the first pass the loop measures
        // formatting and not memory growth. One iteration formats all 160 values; divide by 160
        // for the cost of one.
        text.clear();
        for (float v : values) OVFlashXMLText::appendFloat(text, v);
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_Format160Floats_Snprintf(benchmark::State& state) {
    static Setup setup;
    std::vector<float> values = frameFloats();
    std::string text;
    for (auto _ : state) {
        text.clear();
        char buffer[64];
        // snprintf returns the length without the terminator, which is just what append needs. The
        // text cannot be cut short: the largest float takes 39 digits, and a sign, the point and 6
        // decimals make 47 characters, under the 64 available.
        for (float v : values) text.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(v))));
        benchmark::DoNotOptimize(text.data());
    }
}

} // namespace

// The arguments are touches per frame. Only the direct OSC writer, oscpack and liblo also run with
// 72, so compare the other variants at 32 or fewer.
BENCHMARK(BM_OSCWriter_Frame)->Arg(0)->Arg(1)->Arg(10)->Arg(32)->Arg(72);
BENCHMARK(BM_LWOSC_Frame)->Arg(0)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_LWOSC_Frame_ReusedBuffer)->Arg(0)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_Oscpack_Frame)->Arg(0)->Arg(1)->Arg(10)->Arg(32)->Arg(72);
BENCHMARK(BM_Liblo_Frame)->Arg(0)->Arg(1)->Arg(10)->Arg(32)->Arg(72);
BENCHMARK(BM_FlashXMLWriter_Frame)->Arg(0)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_FlashXML_Frame)->Arg(0)->Arg(1)->Arg(10)->Arg(32);
BENCHMARK(BM_OSCWriter_FromValues)->Arg(0)->Arg(1)->Arg(32);
BENCHMARK(BM_FlashXMLWriter_FromValues)->Arg(0)->Arg(1)->Arg(32);
BENCHMARK(BM_LWOSC_BuildOnly)->Arg(0)->Arg(1)->Arg(32);
BENCHMARK(BM_LWOSC_EncodeOnly)->Arg(0)->Arg(1)->Arg(32);
// No run with 0 touches here, as the inner loop would have nothing to compute.
BENCHMARK(BM_TUIOValuesOnly)->Arg(1)->Arg(32);
BENCHMARK(BM_Format160Floats_Ours);
BENCHMARK(BM_Format160Floats_Snprintf);

BENCHMARK_MAIN();
