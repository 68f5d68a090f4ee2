// The UDP output with two touch screens as two TUIO sources, for the Node
// test of npm tuio-client (two-sources.test.mjs):
//   tuio_two_sources_sender <port>
// sends to 127.0.0.1:<port>, on a 1000 x 500 pixel screen, under the name
// "wall@10.0.0.5": each source's finger (label 1 on both) goes down, moves
// five times, then source 1's lifts while source 2's moves on three more
// times; the stop ends both. Each frame is sent before the next is handed
// over (none merged). Exits 0 when everything went out.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Screen.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

OVBlobRef finger(const OVBlobLabelRef& label, float x, float y, bool isUpdate) {
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(x, y));
    blob->setLabel(label);
    blob->setIsUpdate(isUpdate);
    return blob;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "usage: tuio_two_sources_sender <port>\n");
        return 2;
    }
    platform::setMainScreenFrameOverride({0, 0, 1000, 500});
    auto output = OVTUIOOSCTrackingDataDistributor::create();
    output->setSourceName("wall@10.0.0.5");
    output->setMotionThreshold(0);
    if (!output->startDistributorWithObject({}) ||
        !output->addTUIOClientAtHost(std::string("127.0.0.1"), static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "the output could not start\n");
        return 1;
    }
    OVTrackingDataDistributionCenter center;
    center.addDistributor(output);

    bool sent = true;
    const auto frame = [&](std::uint32_t source, const OVBlobArray& active, const OVBlobArray& ended) {
        const std::uint64_t before = output->framesDistributed();
        center.distributeTrackingDataForActiveBlobs(active, ended, source);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (output->framesDistributed() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        sent = sent && output->framesDistributed() > before;
    };
    auto left = OVBlobLabel::labelWithInteger(1), right = OVBlobLabel::labelWithInteger(1);
    for (int i = 0; i <= 5; ++i) {
        frame(1, {finger(left, 100.0f + 20.0f * static_cast<float>(i), 100, i > 0)}, {});
        frame(2, {finger(right, 800, 400.0f - 20.0f * static_cast<float>(i), i > 0)}, {});
    }
    frame(1, {}, {finger(left, 200, 100, true)});
    for (int i = 6; i <= 8; ++i) frame(2, {finger(right, 800, 400.0f - 20.0f * static_cast<float>(i), true)}, {});
    {
        std::scoped_lock lock(output->lock());
        output->stopDistributor();   // the last frame of each source
    }
    center.invalidate();
    platform::clearMainScreenFrameOverride();
    return sent ? 0 : 1;
}
