// Plays a fixed touch scenario through the WebSocket output (and the UDP
// output beside it) for the Node and browser tests, on a 1000 x 500 pixel
// screen so that positions are exact:
//   frames 0..39  touch 1 from (100,100) to (490,100), touch 2 from (900,400) to (510,400)
//   frame 40      touch 1 ends;  frame 41  touch 2 ends   (not with --hold: both stay down)
// Prints "PORT <n>" once listening and "DONE" after the last frame; runs
// until it is terminated or its standard input closes.
//   ws_scenario_player [--clients N] [--udp PORT] [--hold]
// Playback starts once N WebSocket clients (default 1) are connected.

#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "framework/websocket/OVWebSocketTUIOTrackingDataDistributor.h"
#include "platform/Screen.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Arguments {
    std::size_t clients = 1;
    int udpPort = 0;
    bool hold = false;
};

Arguments parse(int argc, char** argv) {
    Arguments out;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--clients") && i + 1 < argc) out.clients = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--udp") && i + 1 < argc) out.udpPort = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--hold")) out.hold = true;
    }
    return out;
}

OVBlobRef touch(const OVBlobLabelRef& label, float x, float y, bool isUpdate) {
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(x, y));
    blob->setLabel(label);
    blob->setIsUpdate(isUpdate);
    return blob;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const Arguments args = parse(argc, argv);
    platform::setMainScreenFrameOverride({0, 0, 1000, 500});

    OVTrackingDataDistributionCenter center;
    auto osc = OVTUIOOSCTrackingDataDistributor::create();
    auto ws = OVWebSocketTUIOTrackingDataDistributor::create();
    OVError error;
    if (!osc->startDistributorWithObject({}) || !ws->startDistributorWithObject(OVWebSocketTUIOStartConfiguration{0}, &error)) {
        std::fprintf(stderr, "cannot start the outputs: %s\n", error.localizedDescription().c_str());
        return 1;
    }
    if (args.udpPort > 0) osc->addTUIOClientAtHost(std::string("127.0.0.1"), static_cast<std::uint16_t>(args.udpPort));
    center.addDistributor(osc);
    center.addDistributor(ws);
    std::printf("PORT %u\n", ws->port());
    std::fflush(stdout);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) <= 0) app.quit();
    });

    auto one = OVBlobLabel::labelWithInteger(1), two = OVBlobLabel::labelWithInteger(2);
    int step = 0;
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        if (step == 0 && ws->receiverCount() < args.clients) return;  // wait for the audience
        const int i = std::min(step, 39);
        const float dx = 10.0f * static_cast<float>(i);
        auto first = touch(one, 100 + dx, 100, step > 0), second = touch(two, 900 - dx, 400, step > 0);
        if (step < 40 || args.hold) center.distributeTrackingDataForActiveBlobs({first, second}, {});
        else if (step == 40) center.distributeTrackingDataForActiveBlobs({second}, {first});
        else if (step == 41) center.distributeTrackingDataForActiveBlobs({}, {second});
        if (step == 41 && !args.hold) {
            std::printf("DONE\n");
            std::fflush(stdout);
        }
        if (step < 42) ++step;
    });
    frames.start(16);
    const int status = app.exec();
    center.invalidate();
    return status;
}
