// The Flash XML output end to end on loopback: frames go into a real
// distribution center and come out of TCP connections of plain clients, whose
// texts a real XML parser reads.

#include "framework/flashxml/OVFlashXMLTUIOTrackingDataDistributor.h"
#include "tests/framework/flashxml/FlashTestClient.h"
#include "tests/framework/flashxml/FlashXmlFrame.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/MainLoopSpin.h"

#include "platform/Localization.h"

#include <gtest/gtest.h>

#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace output_test;
using flash_test::FlashTestClient;
using flash_test::parseXmlFrame;
using testing_support::spinUntil;

namespace {

// A listening TCP socket of the test that holds a port, so that the output
// cannot have it. Without SO_REUSEADDR, as a foreign program would.
class PortBlocker {
public:
    explicit PortBlocker(std::uint32_t address = INADDR_LOOPBACK, std::uint16_t port = 0) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(address);
        sa.sin_port = htons(port);
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(_fd, 1) != 0) {
            ::close(_fd);
            _fd = -1;
            return;
        }
        socklen_t len = sizeof sa;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&sa), &len);
        _port = ntohs(sa.sin_port);
    }
    ~PortBlocker() {
        if (_fd >= 0) ::close(_fd);
    }
    bool holds() const { return _fd >= 0; }
    std::uint16_t port() const { return _port; }

private:
    int _fd = -1;
    std::uint16_t _port = 0;
};

OVFlashXMLTUIOStartConfiguration loopbackConfiguration(std::uint16_t port = 0) {
    return {std::string("127.0.0.1"), port};
}

std::string clientID(const FlashTestClient& client) {
    return "127.0.0.1:" + std::to_string(client.localPort()) + ":TUIO:FLASH:XML-SOCKET";
}

class FlashOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        distributor = OVFlashXMLTUIOTrackingDataDistributor::create();
        distributor->setDelegate(&delegate);
        center.addDistributor(distributor);
    }
    void TearDown() override { center.invalidate(); }

    bool start(const std::any& configuration, OVError* error = nullptr) {
        std::scoped_lock lock(distributor->lock());
        return distributor->startDistributorWithObject(configuration, error);
    }
    void stop() {
        std::scoped_lock lock(distributor->lock());
        distributor->stopDistributor();
    }
    // Connects and waits until the output has registered the client.
    bool connect(FlashTestClient& client, std::uint16_t port, int receiveBuffer = 0) {
        std::size_t before = distributor->receiverCount();
        return client.connectTo(port, receiveBuffer) &&
               spinUntil([&] { return distributor->receiverCount() == before + 1; });
    }
    void feedFrame(int touches = 1) {
        OVBlobArray active;
        for (int i = 0; i < touches; ++i) {
            if (labels.size() <= static_cast<std::size_t>(i)) labels.push_back(OVBlobLabel::labelWithInteger(i + 1));
            active.push_back(touch(labels[i], 10.0f * static_cast<float>(frames), 5.0f * static_cast<float>(i), frames > 0));
        }
        center.distributeTrackingDataForActiveBlobs(active, {});
        ++frames;
    }
    // Polls the clients until each has `count` texts.
    bool receive(std::vector<FlashTestClient*> clients, std::size_t count) {
        return spinUntil([&] {
            bool all = true;
            for (auto* c : clients) {
                c->poll();
                all = all && c->texts().size() >= count;
            }
            return all;
        });
    }

    ScopedScreen screen;
    RecordingDelegate delegate;
    OVTrackingDataDistributionCenter center;
    OVFlashXMLTUIOTrackingDataDistributorRef distributor;
    std::vector<OVBlobLabelRef> labels;
    int frames = 0;
};

// Every text is one well-formed frame; their frame numbers run on by one from
// the first (which the clock gives).
void expectFrames(const FlashTestClient& client, std::size_t count, const std::string& address, std::uint16_t port) {
    ASSERT_EQ(client.texts().size(), count);
    EXPECT_TRUE(client.partial().empty()) << "bytes after the last zero byte";
    long long first = 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto frame = parseXmlFrame(client.texts()[i]);
        ASSERT_TRUE(frame) << client.texts()[i];
        EXPECT_EQ(frame->address, address);
        EXPECT_EQ(frame->port, std::to_string(port));
        if (i == 0) first = frame->fseq();
        EXPECT_EQ(frame->fseq(), first + static_cast<long long>(i));
        EXPECT_EQ(frame->shape().front(), "source");
    }
}

// Every text is one well-formed frame, none torn; frame numbers only grow
// (frames that waited are merged, so numbers may be skipped).
void expectOrderedWholeFrames(const FlashTestClient& client) {
    EXPECT_TRUE(client.partial().empty()) << "bytes after the last zero byte";
    long long last = -1;
    for (const std::string& text : client.texts()) {
        auto frame = parseXmlFrame(text);
        ASSERT_TRUE(frame) << "torn or malformed: " << text.substr(0, 200);
        EXPECT_GT(frame->fseq(), last);
        last = frame->fseq();
    }
}

// The session ids of the alive message and of the set messages of a frame.
std::pair<std::vector<std::string>, std::vector<std::string>> aliveAndSet(const flash_test::XmlFrame& frame) {
    std::vector<std::string> alive, set;
    for (const auto& m : frame.messages) {
        if (m.arguments.empty()) continue;
        if (m.arguments[0].second == "alive")
            for (std::size_t i = 1; i < m.arguments.size(); ++i) alive.push_back(m.arguments[i].second);
        if (m.arguments[0].second == "set" && m.arguments.size() > 1) set.push_back(m.arguments[1].second);
    }
    return {alive, set};
}

// What a client knows after applying its texts in order, as a TUIO client
// does: the x and y of every living session, from the last set it got.
std::map<std::string, std::pair<std::string, std::string>> viewAfter(const FlashTestClient& client) {
    std::map<std::string, std::pair<std::string, std::string>> view;
    for (const std::string& text : client.texts()) {
        auto frame = parseXmlFrame(text);
        if (!frame) continue;
        for (const auto& m : frame->messages)
            if (m.arguments.size() >= 4 && m.arguments[0].second == "set")
                view[m.arguments[1].second] = {m.arguments[2].second, m.arguments[3].second};
        auto alive = aliveAndSet(*frame).first;
        std::erase_if(view, [&](const auto& entry) {
            return std::find(alive.begin(), alive.end(), entry.first) == alive.end();
        });
    }
    return view;
}

} // namespace

TEST_F(FlashOutputTest, TwoClientsEachReceiveEveryFrameAndTheirDataGetsNoAnswer) {
    ASSERT_TRUE(start(loopbackConfiguration()));
    const std::uint16_t port = distributor->port();
    ASSERT_NE(port, 0);
    FlashTestClient first, second;
    ASSERT_TRUE(connect(first, port));
    ASSERT_TRUE(connect(second, port));
    EXPECT_EQ(delegate.connected(), (std::vector<std::string>{clientID(first), clientID(second)}));

    // The first client pushes 32 MiB at the server: that only gets through if
    // the server keeps reading (and discarding) what arrives.
    const std::string chunk(64 * 1024, 'x');
    const std::size_t kPush = 32u * 1024 * 1024;  // far beyond what socket buffers hold
    std::size_t pushed = 0;
    ASSERT_TRUE(spinUntil([&] {
        pushed += first.sendSome(chunk);
        first.poll();
        return pushed >= kPush;
    }));
    first.poll();
    EXPECT_TRUE(first.texts().empty()) << "the server answered the client's data";

    // One at a time: frames that wait together are merged into one.
    constexpr int kFrames = 10;
    for (int i = 0; i < kFrames; ++i) {
        feedFrame(2);
        ASSERT_TRUE(receive({&first, &second}, static_cast<std::size_t>(i) + 1));
    }
    expectFrames(first, kFrames, "127.0.0.1", port);
    expectFrames(second, kFrames, "127.0.0.1", port);
    EXPECT_EQ(parseXmlFrame(first.texts()[0])->shape(),
              (std::vector<std::string>{"source", "set", "set", "alive", "fseq"}));
    EXPECT_EQ(first.texts(), second.texts());
}

TEST_F(FlashOutputTest, OneClientClosingLeavesTheOtherServed) {
    ASSERT_TRUE(start(loopbackConfiguration()));
    FlashTestClient leaving, staying;
    ASSERT_TRUE(connect(leaving, distributor->port()));
    ASSERT_TRUE(connect(staying, distributor->port()));
    feedFrame();
    ASSERT_TRUE(receive({&leaving, &staying}, 1));

    const std::string leavingID = clientID(leaving);
    leaving.close();
    ASSERT_TRUE(spinUntil([&] { return delegate.died().size() == 1; }));
    EXPECT_EQ(delegate.died(), std::vector<std::string>{leavingID});
    EXPECT_TRUE(delegate.disconnected().empty());
    EXPECT_EQ(distributor->receiverCount(), 1u);

    for (std::size_t i = 2; i <= 5; ++i) {
        feedFrame();
        ASSERT_TRUE(receive({&staying}, i));
    }
    expectFrames(staying, 5, "127.0.0.1", distributor->port());
    EXPECT_EQ(delegate.died().size(), 1u);
}

TEST_F(FlashOutputTest, StoppingSendsALastEmptyFrameThenDisconnectsEveryClientAndClosesTheServer) {
    ASSERT_TRUE(start(loopbackConfiguration()));
    const std::uint16_t port = distributor->port();
    FlashTestClient first, second;
    ASSERT_TRUE(connect(first, port));
    ASSERT_TRUE(connect(second, port));
    feedFrame();
    ASSERT_TRUE(receive({&first, &second}, 1));

    stop();
    // Before the clients went: one last frame, nobody alive, the next number.
    ASSERT_TRUE(receive({&first, &second}, 2));
    for (const FlashTestClient* client : {&first, &second}) {
        auto touch = parseXmlFrame(client->texts()[0]);
        auto last = parseXmlFrame(client->texts()[1]);
        ASSERT_TRUE(touch && last);
        EXPECT_EQ(last->shape(), (std::vector<std::string>{"source", "alive", "fseq"}));
        EXPECT_EQ(last->messages[1].arguments.size(), 1u) << "an alive list without ids";
        EXPECT_EQ(last->fseq(), touch->fseq() + 1);
    }
    auto disconnected = delegate.disconnected();
    std::sort(disconnected.begin(), disconnected.end());
    std::vector<std::string> expected{clientID(first), clientID(second)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(disconnected, expected);
    EXPECT_TRUE(delegate.died().empty());
    EXPECT_EQ(distributor->receiverCount(), 0u);
    EXPECT_EQ(distributor->server(), nullptr);
    ASSERT_TRUE(spinUntil([&] {
        first.poll();
        second.poll();
        return first.peerClosed() && second.peerClosed();
    }));
    FlashTestClient late;
    EXPECT_FALSE(late.connectTo(port)) << "the listening socket is still open";
}

TEST(FlashStartConfigurationTest, ReadsAddressAndPortWithDefaults) {
    using Config = OVFlashXMLTUIOStartConfiguration;
    struct Case {
        std::any object;
        std::optional<std::string> address;
        std::uint16_t port;
        const char* why;
    };
    const Case cases[] = {
        {std::any(), std::nullopt, 3000, "no configuration"},
        {std::any(std::string("not a configuration")), std::nullopt, 3000, "another object"},
        {Config{}, std::nullopt, 3000, "a configuration left at its defaults"},
        {Config{std::nullopt, 4000}, std::nullopt, 4000, "port 4000 on any address"},
        {Config{std::string("127.0.0.1"), 5000}, std::string("127.0.0.1"), 5000, "a port and an address"},
    };
    for (const auto& c : cases) {
        auto configuration = OVFlashXMLTUIOTrackingDataDistributor::listenConfigurationFromObject(c.object);
        EXPECT_EQ(configuration.localAddress, c.address) << c.why;
        EXPECT_EQ(configuration.port, c.port) << c.why;
    }
}

TEST_F(FlashOutputTest, DefaultStartListensOnPort3000OnAnyAddress) {
    {
        PortBlocker probe(INADDR_ANY, kOVFlashXMLTUIODefaultPort);
        if (!probe.holds()) GTEST_SKIP() << "port 3000 is taken on this machine; the configuration test covers the defaults";
    }
    OVError error;
    if (!start(std::any(), &error)) GTEST_SKIP() << "port 3000 was taken meanwhile: " << error.localizedDescription();
    EXPECT_EQ(distributor->localAddress(), "0.0.0.0");
    EXPECT_EQ(distributor->port(), 3000);
    FlashTestClient client;
    ASSERT_TRUE(connect(client, 3000));
    feedFrame();
    ASSERT_TRUE(receive({&client}, 1));
    expectFrames(client, 1, "0.0.0.0", 3000);
}

TEST_F(FlashOutputTest, StartOnATakenPortFailsWithError1053) {
    PortBlocker taken;
    ASSERT_TRUE(taken.holds());
    const std::string anyAddress = platform::localizedString("OVTUIOXMLFlashServerAnyAddressName", "any address");
    struct Case {
        std::optional<std::string> address;
        std::string named;
    };
    for (const Case& c : {Case{std::string("127.0.0.1"), "127.0.0.1"}, Case{std::nullopt, anyAddress}}) {
        const OVFlashXMLTUIOStartConfiguration configuration{c.address, taken.port()};
        OVError error;
        EXPECT_FALSE(start(configuration, &error));
        EXPECT_EQ(error.domain, "OVErrorDomain");
        EXPECT_EQ(error.code, 1053);
        const std::string description = error.localizedDescription();
        EXPECT_EQ(error.userInfo.size(), 1u);
        EXPECT_NE(description.find(c.named), std::string::npos) << description;
        EXPECT_NE(description.find(std::to_string(taken.port())), std::string::npos) << description;
        EXPECT_EQ(distributor->server(), nullptr);
        EXPECT_EQ(distributor->port(), 0);
    }
}

TEST_F(FlashOutputTest, PortChangesKeepClientsAndFallBackWhenTheyFail) {
    ASSERT_TRUE(start(loopbackConfiguration()));
    const std::uint16_t port = distributor->port();
    FlashTestClient client;
    ASSERT_TRUE(connect(client, port));

    // To the port in use: the server is replaced on the same port.
    auto before = distributor->server();
    EXPECT_TRUE(distributor->changeServerPortTo(port, std::string("127.0.0.1")));
    EXPECT_NE(distributor->server(), before);
    EXPECT_EQ(distributor->port(), port);
    FlashTestClient newcomer;
    ASSERT_TRUE(connect(newcomer, port));

    // To a taken port: nothing changes.
    PortBlocker taken;
    ASSERT_TRUE(taken.holds());
    before = distributor->server();
    OVError error;
    EXPECT_FALSE(distributor->changeServerPortTo(taken.port(), std::string("127.0.0.1"), &error));
    EXPECT_EQ(error.code, 1053);
    EXPECT_EQ(distributor->server(), before);
    EXPECT_EQ(distributor->port(), port);

    // The clients connected before the changes are still served.
    feedFrame();
    ASSERT_TRUE(receive({&client, &newcomer}, 1));
    expectFrames(client, 1, "127.0.0.1", port);
    expectFrames(newcomer, 1, "127.0.0.1", port);
    EXPECT_TRUE(delegate.died().empty());
}

TEST_F(FlashOutputTest, PortChangeAfterAFailedStartFallsBackToASystemChosenPort) {
    PortBlocker taken;
    ASSERT_TRUE(taken.holds());
    ASSERT_FALSE(start(loopbackConfiguration(taken.port())));
    ASSERT_EQ(distributor->server(), nullptr);

    OVError error;
    EXPECT_FALSE(distributor->changeServerPortTo(taken.port(), std::string("127.0.0.1"), &error));
    EXPECT_EQ(error.code, 1053);
    auto fallback = distributor->server();
    ASSERT_NE(fallback, nullptr) << "no fallback server";
    EXPECT_EQ(distributor->port(), 0);
    EXPECT_NE(fallback->sockPort(), 0);
    FlashTestClient client;
    EXPECT_TRUE(connect(client, fallback->sockPort()));

    // A later successful change replaces the fallback.
    EXPECT_TRUE(distributor->changeServerPortTo(0, std::string("127.0.0.1")));
    EXPECT_NE(distributor->server(), fallback);
    EXPECT_NE(distributor->port(), 0);
    EXPECT_EQ(distributor->localAddress(), "127.0.0.1");
}

TEST_F(FlashOutputTest, AClientThatNeverReadsIsDroppedWhileAnotherGetsEveryFrame) {
    ASSERT_TRUE(start(loopbackConfiguration()));
    FlashTestClient stalled, reader;
    ASSERT_TRUE(connect(stalled, distributor->port(), 4096));
    ASSERT_TRUE(connect(reader, distributor->port()));
    const std::string stalledID = clientID(stalled);

    // Large frames (40 touches) until the stalled client has been dropped.
    ASSERT_TRUE(spinUntil(
        [&] {
            if (delegate.died().empty() && frames < 20000) feedFrame(40);
            reader.poll();
            return !delegate.died().empty();
        },
        120.0));
    EXPECT_EQ(delegate.died(), std::vector<std::string>{stalledID});
    EXPECT_EQ(distributor->receiverCount(), 1u);

    // The reader kept up: whole frames, in order, and it gets each new one.
    for (int i = 0; i < 3; ++i) {
        const std::size_t before = reader.texts().size();
        feedFrame(40);
        ASSERT_TRUE(receive({&reader}, before + 1));
    }
    expectOrderedWholeFrames(reader);
    ASSERT_TRUE(spinUntil([&] {
        stalled.poll();
        return stalled.peerClosed();
    }));
}

// A client that stops reading gets no frames meanwhile and is not cut off;
// when it reads again, it gets one frame built for it with the current state
// (the newest alive list, every touch that moved since its last frame), and
// every text it ever received is whole.
TEST_F(FlashOutputTest, AClientThatStopsReadingAndResumesGetsTheCurrentFrame) {
    ASSERT_TRUE(start(loopbackConfiguration()));
    FlashTestClient slow, reader;
    ASSERT_TRUE(connect(slow, distributor->port(), 4096));
    ASSERT_TRUE(connect(reader, distributor->port()));
    // The slow client's receiver, by its peer's port (the table is kept by id).
    ASSERT_TRUE(spinUntil([&] { return distributor->receiverCount() == 2; }));
    std::shared_ptr<OVFlashXMLTUIOTrackingDataReceiver> slowReceiver;
    for (const auto& receiver : distributor->receivers()) {
        if (receiver->receiverID().find(":" + std::to_string(slow.localPort()) + ":") != std::string::npos)
            slowReceiver = std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(receiver);
    }
    ASSERT_NE(slowReceiver, nullptr);

    // 40 moving touches per frame until the slow client has been held back
    // for many of them (its receive window is full by then).
    ASSERT_TRUE(spinUntil([&] {
        feedFrame(40);
        reader.poll();
        return slowReceiver->framesHeldBack() >= 10;
    }));
    // One more frame where every touch moves, taken by the output on its own
    // (the reader gets it), then the state changes while the slow client
    // still does not read: only touches 1 to 3 stay, and only touch 2 moves.
    const std::size_t readerBefore = reader.texts().size();
    feedFrame(40);
    ASSERT_TRUE(spinUntil([&] {
        reader.poll();
        return reader.texts().size() > readerBefore;
    }));
    OVBlobArray three;
    for (int i = 0; i < 3; ++i)
        three.push_back(touch(labels[static_cast<std::size_t>(i)], i == 1 ? 777.0f : 10.0f * static_cast<float>(frames - 1),
                              5.0f * static_cast<float>(i), true));
    center.distributeTrackingDataForActiveBlobs(three, {});
    EXPECT_TRUE(delegate.died().empty()) << "a slow client is not cut off";

    // It reads again: its last text shows the current state.
    auto current = [](const FlashTestClient& client) {
        if (client.texts().empty()) return false;
        auto frame = parseXmlFrame(client.texts().back());
        return frame && aliveAndSet(*frame).first == std::vector<std::string>{"1", "2", "3"};
    };
    ASSERT_TRUE(spinUntil([&] {
        slow.poll();
        reader.poll();
        return current(slow) && current(reader);
    }));
    expectOrderedWholeFrames(slow);
    expectOrderedWholeFrames(reader);
    auto last = parseXmlFrame(slow.texts().back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fseq(), parseXmlFrame(reader.texts().back())->fseq()) << "the current frame number";
    EXPECT_LT(static_cast<long long>(slow.texts().size()), last->fseq() + 1)
        << "it skipped frames rather than queueing them";
    // Its frames carried every touch that moved while it was held back: it
    // knows the very positions the reader knows.
    const auto view = viewAfter(slow);
    EXPECT_EQ(view.size(), 3u);
    EXPECT_EQ(view, viewAfter(reader));
    EXPECT_TRUE(delegate.died().empty());
}

namespace {

// The source string of a frame's source message.
std::string sourceOf(const flash_test::XmlFrame& frame) {
    for (const auto& m : frame.messages)
        if (m.arguments.size() == 2 && m.arguments[0].second == "source") return m.arguments[1].second;
    return {};
}

// What a client that keeps sources apart knows after its texts: per source
// string, the x and y of every living session from the last set it got.
std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> viewsBySource(
    const FlashTestClient& client) {
    std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> views;
    for (const std::string& text : client.texts()) {
        auto frame = parseXmlFrame(text);
        if (!frame) continue;
        auto& view = views[sourceOf(*frame)];
        const auto [alive, set] = aliveAndSet(*frame);
        std::erase_if(view, [&alive](const auto& entry) {
            return std::find(alive.begin(), alive.end(), entry.first) == alive.end();
        });
        for (const auto& m : frame->messages) {
            if (m.arguments.size() > 3 && m.arguments[0].second == "set")
                view[m.arguments[1].second] = {m.arguments[2].second, m.arguments[3].second};
        }
    }
    return views;
}

} // namespace

// Two touch screens as two sources: each frame names its own ("name:N"); a
// client held back while both stream catches up with each source's newest
// state, in a frame of that source, as a client that kept up knows it.
TEST_F(FlashOutputTest, EachSourceIsNamedAndAHeldBackClientCatchesUpWithEverySource) {
    distributor->setSourceName("wall@10.0.0.5");
    ASSERT_TRUE(start(loopbackConfiguration()));
    FlashTestClient slow, reader;
    ASSERT_TRUE(connect(slow, distributor->port(), 4096));
    ASSERT_TRUE(connect(reader, distributor->port()));
    std::shared_ptr<OVFlashXMLTUIOTrackingDataReceiver> slowReceiver;
    for (const auto& receiver : distributor->receivers()) {
        if (receiver->receiverID().find(":" + std::to_string(slow.localPort()) + ":") != std::string::npos)
            slowReceiver = std::static_pointer_cast<OVFlashXMLTUIOTrackingDataReceiver>(receiver);
    }
    ASSERT_NE(slowReceiver, nullptr);

    std::map<std::uint32_t, std::vector<OVBlobLabelRef>> labels;
    int step = 0;
    const auto feed = [&](std::uint32_t source, int touches, float x) {
        auto& own = labels[source];
        OVBlobArray active;
        for (int i = 0; i < touches; ++i) {
            const bool known = own.size() > static_cast<std::size_t>(i);
            if (!known) own.push_back(OVBlobLabel::labelWithInteger(i + 1));
            active.push_back(touch(own[static_cast<std::size_t>(i)], x, 5.0f * static_cast<float>(i), known));
        }
        center.distributeTrackingDataForActiveBlobs(active, {}, source);
    };
    ASSERT_TRUE(spinUntil([&] {
        ++step;
        feed(1, 40, static_cast<float>(step));
        feed(2, 40, 500.0f + static_cast<float>(step));
        reader.poll();
        return slowReceiver->framesHeldBack() >= 6;   // a few frames of each source
    }));
    feed(1, 3, 111);   // the newest state of each, while the slow client still does not read
    feed(2, 2, 222);

    const auto caughtUp = [](const FlashTestClient& client) {
        const auto views = viewsBySource(client);
        const auto first = views.find("wall:1@10.0.0.5"), second = views.find("wall:2@10.0.0.5");
        return first != views.end() && second != views.end() && first->second.size() == 3 &&
               second->second.size() == 2 && first->second.begin()->second.first == "0.111000" &&
               second->second.begin()->second.first == "0.222000";
    };
    ASSERT_TRUE(spinUntil([&] {
        slow.poll();
        reader.poll();
        return caughtUp(slow) && caughtUp(reader);
    })) << ::testing::PrintToString(viewsBySource(slow)) << "\n" << ::testing::PrintToString(viewsBySource(reader))
        << "\nclients taken as stalled: " << delegate.died().size();
    const auto slowViews = viewsBySource(slow);
    EXPECT_EQ(slowViews.size(), 2u) << "only the two sources' names";
    EXPECT_EQ(slowViews, viewsBySource(reader));
    EXPECT_EQ(slowViews.at("wall:1@10.0.0.5").at("3"), (std::pair<std::string, std::string>{"0.111000", "0.980000"}));
    EXPECT_LT(slow.texts().size(), reader.texts().size()) << "it skipped frames rather than queueing them";
    EXPECT_TRUE(delegate.died().empty());
}

// A client that joins while the fingers of two sources rest learns each from
// its first frame of that source (a client there before gets no set: its
// fingers did not move).
TEST_F(FlashOutputTest, AJoiningClientLearnsEverySourcesRestingFinger) {
    distributor->setSourceName("wall@10.0.0.5");
    ASSERT_TRUE(start(loopbackConfiguration()));
    FlashTestClient early, late;
    ASSERT_TRUE(connect(early, distributor->port()));
    auto left = OVBlobLabel::labelWithInteger(1), right = OVBlobLabel::labelWithInteger(1);
    const auto frame = [&](std::uint32_t source, const OVBlobRef& blob, std::vector<FlashTestClient*> clients) {
        std::vector<std::size_t> before;
        for (FlashTestClient* client : clients) before.push_back(client->texts().size());
        center.distributeTrackingDataForActiveBlobs({blob}, {}, source);
        ASSERT_TRUE(spinUntil([&] {
            for (std::size_t i = 0; i < clients.size(); ++i) {
                clients[i]->poll();
                if (clients[i]->texts().size() <= before[i]) return false;
            }
            return true;
        }));
    };
    frame(1, touch(left, 100, 100, false), {&early});
    frame(2, touch(right, 900, 100, false), {&early});
    ASSERT_TRUE(connect(late, distributor->port()));
    frame(1, touch(left, 100, 100, true), {&early, &late});
    frame(2, touch(right, 900, 100, true), {&early, &late});
    frame(2, touch(right, 900, 100, true), {&early, &late});
    const auto summary = [](const std::string& text) {
        auto parsed = parseXmlFrame(text);
        EXPECT_TRUE(parsed);
        return parsed ? std::make_pair(sourceOf(*parsed), aliveAndSet(*parsed).second)
                      : std::pair<std::string, std::vector<std::string>>{};
    };
    using Summary = std::pair<std::string, std::vector<std::string>>;
    ASSERT_EQ(late.texts().size(), 3u);
    EXPECT_EQ(summary(late.texts()[0]), (Summary{"wall:1@10.0.0.5", {"1"}}));
    EXPECT_EQ(summary(late.texts()[1]), (Summary{"wall:2@10.0.0.5", {"1"}}));
    EXPECT_EQ(summary(late.texts()[2]), (Summary{"wall:2@10.0.0.5", {}})) << "then only what moves";
    EXPECT_EQ(summary(early.texts()[2]), (Summary{"wall:1@10.0.0.5", {}})) << "the early client knew it";
}
