// The WebSocket output as the bridge runs it: the whole application launched
// with its built-in outputs and the stand-in touch library, two fingers
// moving, a UDP target and a browser-like client (Qt's QWebSocket) side by
// side. Every frame reaches the client as one binary message with the bytes
// of the UDP datagram of the same frame number, except the time tag: the
// WebSocket output always sends OSC's "immediate" tag (browser clients hold
// a bundle stamped ahead of their own clock), the UDP output the clock's.
// liblo and oscpack read every message.

#include "tests/src/BridgeTestSupport.h"

#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"
#include "src/app/AppDelegate.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/outputs/websocket/BVWebSocketOutput.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"

#include <QWebSocket>

#include <gtest/gtest.h>
#include <osc/OscReceivedElements.h>

#include <arpa/inet.h>

#include <cstring>
#include <map>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

// Our bundles end with the fseq message, whose last argument is the frame number.
std::int32_t frameNumberOf(const std::vector<std::uint8_t>& bundle) {
    std::uint32_t raw = 0;
    if (bundle.size() >= 4) std::memcpy(&raw, bundle.data() + bundle.size() - 4, 4);
    return static_cast<std::int32_t>(ntohl(raw));
}

std::vector<std::uint8_t> timeTagOf(const std::vector<std::uint8_t>& bundle) {
    if (bundle.size() < 16) return {};
    return {bundle.begin() + 8, bundle.begin() + 16};
}

std::vector<std::uint8_t> withoutTimeTagAndFrameNumber(std::vector<std::uint8_t> bundle) {
    if (bundle.size() >= 20) {
        std::fill(bundle.begin() + 8, bundle.begin() + 16, 0);
        std::fill(bundle.end() - 4, bundle.end(), 0);
    }
    return bundle;
}

NWSimReport fingers(float x, bool down) {
    NWSimReport report{};
    report.status = DS_TOUCH_INFO;
    if (!down) return report;
    for (std::uint32_t slot : {0u, 1u}) {
        report.touches[report.touchCount++] =
            NWSimTouch{slot, x + 600.0f * static_cast<float>(slot), 300.0f + 200.0f * static_cast<float>(slot), TE_TOUCHING};
    }
    return report;
}

class WebSocketBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1920, 1080});
        auto& store = defaults.store();
        store.setString(PrefKeyOSCTargetHost, "127.0.0.1");
        store.setInteger(PrefKeyOSCTargetPort, target.port());
        store.setInteger(PrefKeyFlashXMLServerPort, freeTcpPort());
        store.setInteger(PrefKeyWebSocketServerPort, freeTcpPort());
        // Idle bundles would be numbered while no browser is connected.
        store.setObject(PrefKeyKeepAliveInterval, 0.0);
        const NWDeviceInfo info{1001, 3, 2, 1, 1, 0x1926};
        ASSERT_EQ(NWSimAddDevice(1, &info, 0), 1);
        app = std::make_unique<AppDelegate>(store, presenter);
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->prepareAfterLayoutLoaded();
        app->applicationDidFinishLaunching();
        ASSERT_TRUE(presenter->alerts().empty());
        output = app->chain().output<BVWebSocketOutput>();
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(output->isServing());
    }
    void TearDown() override {
        if (app) app->applicationShouldTerminate();
        app.reset();
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::clearMainScreenFrameOverride();
    }
    void deliver(const NWSimReport& report) {
        ASSERT_EQ(NWSimDeliverReport(1, &report), 1);
        ASSERT_EQ(NWSimWaitUntilIdle(20), 1);
    }

    TempDefaults defaults;
    UdpReceiver target;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::unique_ptr<AppDelegate> app;
    BVWebSocketOutput* output = nullptr;
};

} // namespace

TEST_F(WebSocketBridgeTest, EveryFrameIsOneMessageWithTheUdpDatagramOfTheSameFrame) {
    QWebSocket browser;
    std::vector<std::vector<std::uint8_t>> messages;
    QObject::connect(&browser, &QWebSocket::binaryMessageReceived,
                     [&](const QByteArray& m) { messages.emplace_back(m.begin(), m.end()); });
    browser.open(QUrl(QString("ws://127.0.0.1:%1").arg(output->port())));
    ASSERT_TRUE(spinUntil([&] { return output->distributor()->receiverCount() == 1; }));

    // Each report is awaited on the wire before the next, so that every one
    // makes a frame of its own.
    constexpr int kMoves = 20;
    for (int i = 0; i <= kMoves; ++i) {
        const std::size_t before = messages.size();
        deliver(fingers(100.0f + 20.0f * static_cast<float>(i), i < kMoves));
        ASSERT_TRUE(spinUntil([&] { return messages.size() > before; })) << "report " << i;
    }
    ASSERT_TRUE(spinUntil([&] {
        target.poll();
        return target.datagrams().size() >= messages.size();
    }));
    EXPECT_EQ(target.datagrams().size(), messages.size()) << "one message per frame";
    // Each output numbers its runs from the clock at its own start, so the two
    // counts run side by side at a fixed distance: the same frame is the UDP
    // datagram numbered that distance further.
    const std::int32_t distance = frameNumberOf(target.datagrams().front()) - frameNumberOf(messages.front());
    std::map<std::int32_t, std::vector<std::uint8_t>> udpByFrame;
    for (const auto& datagram : target.datagrams()) udpByFrame[frameNumberOf(datagram)] = datagram;
    const std::vector<std::uint8_t> immediate{0, 0, 0, 0, 0, 0, 0, 1};
    for (const auto& message : messages) {
        const std::int32_t frame = frameNumberOf(message) + distance;
        ASSERT_EQ(udpByFrame.count(frame), 1u) << "frame " << frame << " never reached the UDP target";
        EXPECT_EQ(withoutTimeTagAndFrameNumber(message), withoutTimeTagAndFrameNumber(udpByFrame[frame]))
            << "frame " << frame;
        EXPECT_EQ(timeTagOf(message), immediate) << "frame " << frame;
    }

    osc_test::LoTuioServer lo;
    ASSERT_TRUE(lo.isValid());
    for (const auto& message : messages) ASSERT_TRUE(target.sendTo(lo.port(), message));
    ASSERT_TRUE(spinUntil([&] {
        lo.poll();
        return lo.bundles().size() == messages.size();
    }));
    EXPECT_EQ(lo.bundles().front().messages.size(), 5u) << "source, two sets, alive, fseq";
    EXPECT_EQ(lo.bundles().back().messages[1].args.size(), 1u) << "the last frame has nobody alive";
    for (const auto& bytes : messages) {
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        ASSERT_TRUE(packet.IsBundle());
        osc::ReceivedBundle bundle(packet);
        EXPECT_TRUE(bundle.TimeTag() == 1u);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            EXPECT_STREQ(osc::ReceivedMessage(*e).AddressPattern(), "/tuio/2Dcur");
        }
    }
}
