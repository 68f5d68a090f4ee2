// The WebSocket output end to end on loopback: frames go into a real
// distribution center beside the UDP output, and Qt's WebSocket client reads
// them; liblo and oscpack decode what it got.

#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "framework/websocket/OVWebSocketTUIOTrackingDataDistributor.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/MainLoopSpin.h"
#include "tests/support/TuioSourceClientModel.h"
#include "platform/MainLoop.h"

#include <QWebSocket>

#include <gtest/gtest.h>
#include <osc/OscReceivedElements.h>

#include <map>
#include <set>

using namespace output_test;
using testing_support::spinUntil;

namespace {

struct WsClient {
    explicit WsClient(std::uint16_t port, const QString& path = "") {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& m) { messages.emplace_back(m.begin(), m.end()); });
        socket.open(QUrl(QString("ws://127.0.0.1:%1%2").arg(port).arg(path)));
    }
    QWebSocket socket;
    std::vector<std::vector<std::uint8_t>> messages;
};

// Sends `bytes` as one datagram to liblo's server.
void sendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::close(fd);
}

// The bundle's bytes after its time tag: both outputs build the bundle of a
// frame on their own thread, so the stamps differ by the time between them.
std::vector<std::uint8_t> withoutTimeTag(std::vector<std::uint8_t> bytes) {
    if (bytes.size() >= 16) std::fill(bytes.begin() + 8, bytes.begin() + 16, 0);
    return bytes;
}

class WebSocketOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        osc = OVTUIOOSCTrackingDataDistributor::create();
        ASSERT_TRUE(osc->startDistributorWithObject({}));
        ASSERT_TRUE(osc->addTUIOClientAtHost(std::string("127.0.0.1"), udp.port()));
        ws = OVWebSocketTUIOTrackingDataDistributor::create();
        ws->setDelegate(&delegate);
        ASSERT_TRUE(ws->startDistributorWithObject(OVWebSocketTUIOStartConfiguration{0}));
        ASSERT_NE(ws->port(), 0);
        center.addDistributor(osc);
        center.addDistributor(ws);
    }
    void TearDown() override { center.invalidate(); }
    void feed(const OVBlobArray& active, const OVBlobArray& ended = {}) {
        center.distributeTrackingDataForActiveBlobs(active, ended);
    }

    ScopedScreen screen;
    RecordingDelegate delegate;
    osc_test::RawUdpReceiver udp;
    OVTrackingDataDistributionCenter center;
    OVTUIOOSCTrackingDataDistributorRef osc;
    OVWebSocketTUIOTrackingDataDistributorRef ws;
};

} // namespace

TEST_F(WebSocketOutputTest, EveryFrameIsOneMessageWithTheUdpBundleAndDecodesElsewhere) {
    WsClient client(ws->port());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 1; }));
    ASSERT_EQ(delegate.connected().size(), 1u);

    auto first = OVBlobLabel::labelWithInteger(3), second = OVBlobLabel::labelWithInteger(9);
    constexpr int kFrames = 30;
    // One at a time: frames that wait together in an output are merged, and
    // each output merges on its own.
    auto arrived = [&](std::size_t count) {
        return spinUntil([&] {
            udp.poll();
            return client.messages.size() >= count && udp.datagrams().size() >= count;
        });
    };
    for (int i = 0; i < kFrames; ++i) {
        feed({touch(first, 250, 100 + 10.0f * static_cast<float>(i), i > 0), touch(second, 750, 400, i > 0)});
        ASSERT_TRUE(arrived(static_cast<std::size_t>(i) + 1));
    }
    feed({}, {touch(first, 250, 390, true), touch(second, 750, 400, true)});
    ASSERT_TRUE(arrived(kFrames + 1));
    ASSERT_EQ(client.messages.size(), udp.datagrams().size());
    // The same bundles but for the time tag and the frame numbers: each output
    // numbers its own run from the moment it started.
    auto withoutFseq = [](std::vector<std::uint8_t> bytes) {
        bytes = withoutTimeTag(bytes);
        if (bytes.size() >= 4) bytes.resize(bytes.size() - 4);  // the guard also quiets g++ 12 at -O1
        return bytes;
    };
    for (std::size_t i = 0; i < client.messages.size(); ++i) {
        EXPECT_EQ(withoutFseq(client.messages[i]), withoutFseq(udp.datagrams()[i])) << "frame " << i;
    }

    osc_test::LoTuioServer lo;
    ASSERT_TRUE(lo.isValid());
    for (const auto& m : client.messages) sendTo(lo.port(), m);
    ASSERT_TRUE(spinUntil([&] {
        lo.poll();
        return lo.bundles().size() == client.messages.size();
    }));
    const auto& firstFrame = lo.bundles().front().messages;  // source, alive, set, set, fseq
    ASSERT_EQ(firstFrame.size(), 5u);
    EXPECT_EQ(std::get<std::string>(firstFrame[1].args[0]), "alive");
    EXPECT_EQ(std::get<std::string>(firstFrame[2].args[0]), "set");
    EXPECT_EQ(std::get<std::int32_t>(firstFrame[2].args[1]), 3);
    EXPECT_FLOAT_EQ(std::get<float>(firstFrame[2].args[2]), 0.25f);
    EXPECT_FLOAT_EQ(std::get<float>(firstFrame[2].args[3]), 0.8f) << "TUIO counts y from the top";
    EXPECT_EQ(std::get<std::int32_t>(firstFrame[3].args[1]), 9);
    EXPECT_EQ(lo.bundles().back().messages[1].args.size(), 1u) << "the last frame has nobody alive";

    // oscpack reads every message as a bundle of well-formed messages.
    for (const auto& bytes : client.messages) {
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        ASSERT_TRUE(packet.IsBundle());
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            EXPECT_STREQ(osc::ReceivedMessage(*e).AddressPattern(), "/tuio/2Dcur");
        }
    }
}

// A browser that opens the page while a finger is held still must still see
// it: the first frame after a client joins sets every living touch, though
// the motion filter reported the finger's place before that client came.
TEST_F(WebSocketOutputTest, AClientThatJoinsGetsEveryLivingTouchSetInItsFirstFrame) {
    WsClient first(ws->port());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 1; }));
    auto held = OVBlobLabel::labelWithInteger(4), moving = OVBlobLabel::labelWithInteger(5);
    // One frame at a time: frames that wait together are merged.
    feed({touch(held, 300, 300, false), touch(moving, 600, 100, false)});
    ASSERT_TRUE(spinUntil([&] { return first.messages.size() == 1; }));
    feed({touch(held, 300, 300, true), touch(moving, 600, 150, true)});
    ASSERT_TRUE(spinUntil([&] { return first.messages.size() == 2; }));

    WsClient late(ws->port());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 2; }));
    feed({touch(held, 300, 300, true), touch(moving, 600, 200, true)});
    ASSERT_TRUE(spinUntil([&] { return !late.messages.empty() && first.messages.size() == 3; }));
    osc_test::LoTuioServer lo;
    ASSERT_TRUE(lo.isValid());
    sendTo(lo.port(), late.messages.front());
    sendTo(lo.port(), first.messages[1]);
    ASSERT_TRUE(spinUntil([&] {
        lo.poll();
        return lo.bundles().size() == 2;
    }));
    auto setIDs = [](const osc_test::DecodedBundle& bundle) {
        std::vector<std::int32_t> ids;
        for (const auto& m : bundle.messages)
            if (std::get<std::string>(m.args[0]) == "set") ids.push_back(std::get<std::int32_t>(m.args[1]));
        return ids;
    };
    EXPECT_EQ(setIDs(lo.bundles()[0]), (std::vector<std::int32_t>{4, 5})) << "the late client's first frame";
    EXPECT_EQ(setIDs(lo.bundles()[1]), (std::vector<std::int32_t>{5})) << "a frame with nobody new: moved only";
}

TEST_F(WebSocketOutputTest, ClientsAreReceiversThatCloseQuitAndGoWithStop) {
    WsClient a(ws->port()), b(ws->port()), c(ws->port());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 3; }));
    a.socket.close();
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 2 && delegate.disconnected().size() == 1; }));

    auto receivers = ws->receivers();
    ASSERT_TRUE(ws->canAskReceiversToQuit());
    ws->askReceiverToQuit(receivers.front());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 1; }));
    EXPECT_TRUE(delegate.died().empty());

    center.invalidate();
    EXPECT_EQ(ws->receiverCount(), 0u);
    EXPECT_EQ(ws->port(), 0);
    EXPECT_TRUE(spinUntil([&] {
        return b.socket.state() == QAbstractSocket::UnconnectedState &&
               c.socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(delegate.disconnected().size(), 3u);
}

// Quitting stops the outputs on the main thread, where the server's sockets
// live: the last frame (nobody alive) must still reach every client before
// its connection closes, or a browser keeps the touch for ever.
TEST_F(WebSocketOutputTest, AStopOnTheMainThreadSendsTheLastFrameBeforeClosing) {
    ASSERT_TRUE(platform::isMainThread());
    WsClient client(ws->port());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 1; }));
    feed({touch(OVBlobLabel::labelWithInteger(4), 250, 100, false)});
    ASSERT_TRUE(spinUntil([&] { return client.messages.size() == 1; }));

    center.invalidate();
    ASSERT_TRUE(spinUntil([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_EQ(client.messages.size(), 2u) << "the touch's frame, then the last frame";
    osc_test::LoTuioServer lo;
    ASSERT_TRUE(lo.isValid());
    sendTo(lo.port(), client.messages.back());
    ASSERT_TRUE(spinUntil([&] {
        lo.poll();
        return lo.bundles().size() == 1;
    }));
    const auto& alive = lo.bundles().front().messages[1];
    EXPECT_EQ(std::get<std::string>(alive.args[0]), "alive");
    EXPECT_EQ(alive.args.size(), 1u) << "nobody alive";
}

TEST_F(WebSocketOutputTest, ATakenPortFailsTheStartAndAPortChangeThereKeepsServing) {
    auto other = OVWebSocketTUIOTrackingDataDistributor::create();
    OVError error;
    EXPECT_FALSE(other->startDistributorWithObject(OVWebSocketTUIOStartConfiguration{ws->port()}, &error));
    EXPECT_EQ(error.code, OVErrorCouldNotCreateTUIOWebSocketServer);
    EXPECT_NE(error.localizedDescription().find(std::to_string(ws->port())), std::string::npos);
    EXPECT_FALSE(other->isRunning());

    ASSERT_TRUE(other->startDistributorWithObject(OVWebSocketTUIOStartConfiguration{0}));
    const std::uint16_t before = other->port();
    EXPECT_FALSE(other->changeServerPortTo(ws->port(), &error));
    EXPECT_EQ(other->port(), before);
    WsClient client(before);
    EXPECT_TRUE(spinUntil([&] { return other->receiverCount() == 1; }));
    other->stopDistributor();
}

namespace {

// A WebSocket client on a bare socket, so that it can stop reading: its
// receive buffer is small, and while it does not read the server's backlog
// for it grows past the limit. It parses every server frame it reads.
class StallableWsClient {
public:
    explicit StallableWsClient(std::uint16_t port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                    "Sec-WebSocket-Version: 13\r\n\r\n";
        if (_connected) _connected = ::send(_fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size());
    }
    ~StallableWsClient() { ::close(_fd); }
    bool connected() const { return _connected; }

    // Reads what has arrived (without waiting) and parses whole frames.
    void pump() {
        std::uint8_t chunk[65536];
        ssize_t got = 0;
        while ((got = ::recv(_fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) _buffer.insert(_buffer.end(), chunk, chunk + got);
        if (!_upgraded) {
            const std::string text(_buffer.begin(), _buffer.end());
            const auto end = text.find("\r\n\r\n");
            if (end == std::string::npos) return;
            _upgraded = text.rfind("HTTP/1.1 101", 0) == 0;
            _buffer.erase(_buffer.begin(), _buffer.begin() + static_cast<std::ptrdiff_t>(end + 4));
        }
        while (parseOneFrame()) {}
    }
    bool upgraded() const { return _upgraded; }
    // Every frame the server sent, as (FIN and binary, payload).
    const std::vector<std::pair<bool, std::vector<std::uint8_t>>>& frames() const { return _frames; }

private:
    bool parseOneFrame() {
        if (_buffer.size() < 2) return false;
        std::size_t header = 2;
        std::uint64_t length = _buffer[1] & 0x7F;
        if (length == 126) header = 4;
        if (length == 127) header = 10;
        if (_buffer.size() < header) return false;
        if (header > 2) {
            length = 0;
            for (std::size_t i = 2; i < header; ++i) length = (length << 8) | _buffer[i];
        }
        if (_buffer.size() < header + length) return false;
        const bool wholeBinary = _buffer[0] == 0x82;  // FIN, binary
        _frames.emplace_back(wholeBinary, std::vector<std::uint8_t>(_buffer.begin() + static_cast<std::ptrdiff_t>(header),
                                                                    _buffer.begin() + static_cast<std::ptrdiff_t>(header + length)));
        _buffer.erase(_buffer.begin(), _buffer.begin() + static_cast<std::ptrdiff_t>(header + length));
        return true;
    }

    int _fd = -1;
    bool _connected = false;
    bool _upgraded = false;
    std::vector<std::uint8_t> _buffer;
    std::vector<std::pair<bool, std::vector<std::uint8_t>>> _frames;
};

// What a TUIO client knows after these bundles (oscpack decodes them): the
// position of every living session id.
std::map<std::int32_t, std::pair<float, float>> tuioState(const std::vector<std::vector<std::uint8_t>>& bundles) {
    std::map<std::int32_t, std::pair<float, float>> state;
    for (const auto& bytes : bundles) {
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            osc::ReceivedMessage message(*e);
            auto arg = message.ArgumentsBegin();
            const std::string command = (arg++)->AsString();
            if (command == "alive") {
                std::set<std::int32_t> alive;
                for (; arg != message.ArgumentsEnd(); ++arg) alive.insert(arg->AsInt32());
                std::erase_if(state, [&](const auto& entry) { return !alive.contains(entry.first); });
            } else if (command == "set") {
                const std::int32_t id = (arg++)->AsInt32();
                const float x = (arg++)->AsFloat();
                state[id] = {x, arg->AsFloat()};
            }
        }
    }
    return state;
}

} // namespace

// A client that stops reading while touches move, and then rest, must end up
// where a reading client is once it reads again: the frame it gets when it can
// take one again carries every touch that moved in the frames it missed.
TEST_F(WebSocketOutputTest, AClientThatStallsWhileTouchesMoveCatchesUpWithTheirRestingPlaces) {
    platform::WebSocketServer::Options options;
    options.backlogLimitBytes = 2048;
    options.deadClientSeconds = 600;  // not dropped while the test holds it
    auto slowOutput = OVWebSocketTUIOTrackingDataDistributor::create(options);
    ASSERT_TRUE(slowOutput->startDistributorWithObject(OVWebSocketTUIOStartConfiguration{0}));
    center.addDistributor(slowOutput);
    WsClient reader(slowOutput->port());
    StallableWsClient stalled(slowOutput->port());
    ASSERT_TRUE(stalled.connected());
    ASSERT_TRUE(spinUntil([&] {
        stalled.pump();
        return slowOutput->receiverCount() == 2 && stalled.upgraded() && reader.socket.isValid();
    }));

    auto a = OVBlobLabel::labelWithInteger(1), b = OVBlobLabel::labelWithInteger(2);
    auto frame = [&](float ax, float bx, bool update) {
        const std::size_t before = reader.messages.size();
        feed({touch(a, ax, 200, update), touch(b, bx, 600, update)});
        return spinUntil([&] { return reader.messages.size() > before; });
    };
    ASSERT_TRUE(frame(100, 900, false));
    // Moving frames, unread by the stalled client, until its backlog is over
    // the limit; then `a` moves once more and both rest.
    float x = 100;
    auto overLimit = [&] {
        for (const auto& client : slowOutput->server().clientStatistics())
            if (client.unsentBytes > options.backlogLimitBytes) return true;
        return false;
    };
    while (!overLimit() && x < 900) {
        x += 2;
        ASSERT_TRUE(frame(x, 1000 - x, true));
    }
    ASSERT_TRUE(overLimit()) << "the stalled client never went over its backlog";
    ASSERT_TRUE(frame(x + 37, 1000 - x, true));
    ASSERT_TRUE(frame(x + 37, 1000 - x - 11, true));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame(x + 37, 1000 - x - 11, true));  // resting: nothing moved

    const auto expected = tuioState(reader.messages);
    ASSERT_EQ(expected.size(), 2u);
    auto payloads = [&] {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& [whole, bytes] : stalled.frames()) out.push_back(bytes);
        return out;
    };
    EXPECT_TRUE(spinUntil([&] {
        stalled.pump();
        return tuioState(payloads()) == expected;
    })) << "the stalled client kept a stale position";
    for (const auto& [whole, bytes] : stalled.frames()) {
        ASSERT_TRUE(whole) << "a message in pieces or not binary";
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        ASSERT_TRUE(packet.IsBundle());
    }
    EXPECT_LT(stalled.frames().size(), reader.messages.size()) << "frames were held back, not queued";
}

// The path chooses the profile: every client gets each frame in its own,
// each profile written once; the 2Dcur clients' bytes are the same whichever
// path named 2Dcur.
TEST_F(WebSocketOutputTest, ThePathChoosesTheProfile) {
    WsClient root(ws->port()), cursors(ws->port(), "/2Dcur"), blobs(ws->port(), "/2Dcur+2Dblb"),
        tuio2(ws->port(), "/tuio2"), other(ws->port(), "/unknown");
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 5; }));
    auto label = OVBlobLabel::labelWithInteger(6);
    feed({touch(label, 250, 100, false)});
    std::vector<WsClient*> all = {&root, &cursors, &blobs, &tuio2, &other};
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(all.begin(), all.end(), [](WsClient* c) { return !c->messages.empty(); });
    }));
    auto addresses = [](const std::vector<std::uint8_t>& bytes) {
        std::set<std::string> seen;
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e)
            seen.insert(osc::ReceivedMessage(*e).AddressPattern());
        return seen;
    };
    using Set = std::set<std::string>;
    EXPECT_EQ(addresses(root.messages[0]), Set{"/tuio/2Dcur"});
    EXPECT_EQ(withoutTimeTag(cursors.messages[0]), withoutTimeTag(root.messages[0]));
    EXPECT_EQ(withoutTimeTag(other.messages[0]), withoutTimeTag(root.messages[0]));
    EXPECT_EQ(addresses(blobs.messages[0]), (Set{"/tuio/2Dcur", "/tuio/2Dblb"}));
    EXPECT_EQ(addresses(tuio2.messages[0]), (Set{"/tuio2/frm", "/tuio2/ptr", "/tuio2/alv"}));
}

// Two touch screens as two sources: every path's client gets each source's
// frames under its own string ("name:N@address", TUIO 2.0's frm too), and a
// client that joins while both fingers rest learns each of them from its
// first frame of that source.
TEST_F(WebSocketOutputTest, EachSourceIsNamedOnEveryPathAndAJoiningClientLearnsEverySource) {
    ws->setSourceName("wall@10.0.0.5");
    WsClient root(ws->port()), blobs(ws->port(), "/2Dcur+2Dblb"), tuio2(ws->port(), "/tuio2");
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 3; }));
    auto left = OVBlobLabel::labelWithInteger(4), right = OVBlobLabel::labelWithInteger(4);
    std::size_t sent = 0;
    const auto frame = [&](std::uint32_t source, const OVBlobRef& blob, WsClient& wait) {
        const std::size_t before = wait.messages.size();
        center.distributeTrackingDataForActiveBlobs({blob}, {}, source);
        ++sent;
        ASSERT_TRUE(spinUntil([&] { return wait.messages.size() > before; }));
    };
    frame(1, touch(left, 100, 100, false), root);
    frame(2, touch(right, 900, 400, false), root);
    ASSERT_TRUE(spinUntil([&] { return blobs.messages.size() == 2 && tuio2.messages.size() == 2; }));

    const auto sourcesOf = [](const WsClient& client) {
        std::vector<std::string> names;
        for (const auto& bytes : client.messages) {
            osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
            osc::ReceivedBundle bundle(packet);
            for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
                osc::ReceivedMessage m(*e);
                auto arg = m.ArgumentsBegin();
                if (std::string(m.AddressPattern()) == "/tuio2/frm") {
                    ++arg, ++arg, ++arg;
                    names.push_back(arg->AsString());
                } else if (std::string(m.AddressPattern()) == "/tuio/2Dcur" && std::string(arg->AsString()) == "source") {
                    names.push_back((++arg)->AsString());
                }
            }
        }
        return names;
    };
    const std::vector<std::string> expected = {"wall:1@10.0.0.5", "wall:2@10.0.0.5"};
    for (WsClient* client : {&root, &blobs, &tuio2}) EXPECT_EQ(sourcesOf(*client), expected);

    WsClient late(ws->port());
    ASSERT_TRUE(spinUntil([&] { return ws->receiverCount() == 4; }));
    frame(1, touch(left, 100, 100, true), late);    // resting: no set for clients that knew it
    frame(2, touch(right, 900, 400, true), late);
    const auto expectAt = [](testing_support::TuioSourceClientModel& model, const std::string& source, float x, float y) {
        ASSERT_EQ(model.sources[source].cursors.count(4), 1u) << source;
        EXPECT_FLOAT_EQ(model.sources[source].cursors[4].first, x) << source;
        EXPECT_FLOAT_EQ(model.sources[source].cursors[4].second, y) << source;
    };
    testing_support::TuioSourceClientModel model;
    for (const auto& bytes : late.messages) model.receive(bytes);
    EXPECT_EQ(model.sources.size(), 2u);
    // Each source's first frame for the late client sets its resting finger.
    expectAt(model, "wall:1@10.0.0.5", 0.1f, 0.8f);
    expectAt(model, "wall:2@10.0.0.5", 0.9f, 0.2f);
    testing_support::TuioSourceClientModel early;
    for (const auto& bytes : root.messages) early.receive(bytes);
    expectAt(early, "wall:2@10.0.0.5", 0.9f, 0.2f);
    EXPECT_EQ(sent, 4u);
}
