// Wireshark's OSC dissector (tshark) reads what the OSC output sends: frames
// of 1, 10 and 72 touches (the last split into parts), a keep-alive and the
// last frame of a run, written into a capture file of raw IPv4 packets. Every
// datagram is dissected as an OSC bundle of /tuio/2Dcur messages, as many as
// oscpack finds in it, and none is marked malformed. Skipped when tshark is
// not installed (scripts/deps installs it).

#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "tests/framework/osc/OutputTestSupport.h"
#include "tests/support/LoTuioPeer.h"
#include "tests/support/MainLoopSpin.h"

#include <osc/OscReceivedElements.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace output_test;
using testing_support::spinUntil;

namespace {

// A capture file (pcap, link type 101: raw IPv4) of UDP datagrams from
// 127.0.0.1:40000 to 127.0.0.1:3333.
void writeCapture(const std::string& path, const std::vector<std::vector<std::uint8_t>>& datagrams) {
    std::ofstream out(path, std::ios::binary);
    auto put = [&](auto value) { out.write(reinterpret_cast<const char*>(&value), sizeof value); };
    // The header is written in this machine's byte order; a pcap reader learns that order from
    // this magic number, so the fields after it need no swapping.
    put(std::uint32_t{0xa1b2c3d4});
    put(std::uint16_t{2});
    put(std::uint16_t{4});
    put(std::int32_t{0});
    put(std::uint32_t{0});
    put(std::uint32_t{65535});
    put(std::uint32_t{101});
    std::uint32_t second = 1;
    for (const auto& payload : datagrams) {
        // 28 is 20 bytes of IPv4 header plus 8 of UDP. Bytes not set below stay zero, the UDP
        // checksum among them, which over IPv4 means none was computed.
        std::vector<std::uint8_t> packet(28 + payload.size(), 0);
        const auto total = static_cast<std::uint16_t>(packet.size());
        packet[0] = 0x45;
        // Packet headers are big-endian whatever the machine: 100 bytes of payload give a total of
        // 128, stored as 0x00, 0x80.
        packet[2] = static_cast<std::uint8_t>(total >> 8);
        packet[3] = static_cast<std::uint8_t>(total);
        packet[8] = 64;   // TTL
        packet[9] = 17;   // UDP
        const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
        std::memcpy(&packet[12], &loopback, 4);
        std::memcpy(&packet[16], &loopback, 4);
        // Source port, destination port and the UDP length, which counts its own 8-byte header.
        const std::uint16_t ports[] = {htons(40000), htons(3333), htons(static_cast<std::uint16_t>(8 + payload.size()))};
        std::memcpy(&packet[20], ports, sizeof ports);
        std::memcpy(&packet[28], payload.data(), payload.size());
        // Each record has a timestamp one second after the previous one, then the captured and the
        // original length, equal because nothing is cut off.
        put(second++);
        put(std::uint32_t{0});
        put(static_cast<std::uint32_t>(packet.size()));
        put(static_cast<std::uint32_t>(packet.size()));
        out.write(reinterpret_cast<const char*>(packet.data()), static_cast<std::streamsize>(packet.size()));
    }
}

// Counts the top-level elements of the bundle. oscpack reads the datagram in place and throws if
// it is not a well-formed bundle, which fails the test.
std::size_t messagesIn(const std::vector<std::uint8_t>& datagram) {
    osc::ReceivedPacket packet(reinterpret_cast<const char*>(datagram.data()),
                               static_cast<osc::osc_bundle_element_size_t>(datagram.size()));
    osc::ReceivedBundle bundle(packet);
    return static_cast<std::size_t>(bundle.ElementCount());
}

// Empty parts between separators are kept, but nothing follows a final separator: "a\n" gives one
// part, and "1\tp\t\t" gives three, not four.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

TEST(TsharkDissectionTest, EveryDatagramOfThe2DcurProfileIsAWholeOSCBundle) {
    if (std::system("command -v tshark > /dev/null 2>&1") != 0) GTEST_SKIP() << "tshark is not installed";
    ScopedScreen screen;
    osc_test::RawUdpReceiver raw;
    {
        OVTrackingDataDistributionCenter center;
        auto distributor = OVTUIOOSCTrackingDataDistributor::create();
        ASSERT_TRUE(distributor->startDistributorWithObject({}));
        ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), raw.port()));
        center.addDistributor(distributor);
        OVBlobArray last;
        std::int32_t label = 0;
        // Labels run on across the frames (1, then 2 to 11, then 12 to 83), so each frame ends all
        // touches of the one before and starts only new ones.
        for (std::size_t count : {1, 10, 72}) {
            OVBlobArray touches;
            for (std::size_t i = 0; i < count; ++i)
                touches.push_back(touch(OVBlobLabel::labelWithInteger(++label), 5.0f * static_cast<float>(i + 1), 300, false));
            center.distributeTrackingDataForActiveBlobs(touches, last);
            last = touches;
        }
        distributor->setKeepAliveInterval(0.05);
        ASSERT_TRUE(spinUntil([&] {
            raw.poll();
            const auto& datagrams = raw.datagrams();
            // The bundle ends with the argument of its fseq message, so four 0xff bytes are frame
            // number -1. The empty check must come first, as back() needs an element.
            return !datagrams.empty() && std::memcmp(datagrams.back().data() + datagrams.back().size() - 4, "\xff\xff\xff\xff", 4) == 0;
        })) << "a keep-alive";
        // Declared last in this block, the lock is released before the distributor and the center
        // are destroyed.
        std::scoped_lock lock(distributor->lock());
        distributor->stopDistributor();   // the last frame
        center.invalidate();
    }
    ASSERT_TRUE(spinUntil([&] {
        raw.poll();
        // One datagram each for 1 and 10 touches, at least two parts for 72, a keep-alive and the
        // last frame make six.
        return raw.datagrams().size() >= 6;
    }));
    const auto datagrams = raw.datagrams();

    // A writable array, because mkdtemp replaces the X's in place.
    char directory[] = "/tmp/brenvo-tshark-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string capture = std::string(directory) + "/osc.pcap";
    writeCapture(capture, datagrams);
    // The heuristic lets tshark recognise OSC by content instead of by port. With occurrence=a and
    // the comma aggregator, a packet's message paths all land in one field.
    const std::string command = "tshark -r " + capture +
                                " -o udp.try_heuristic_first:TRUE --enable-heuristic osc_udp -T fields"
                                " -E occurrence=a -E aggregator=, -e frame.number -e osc.message.header.path"
                                " -e _ws.malformed -e _ws.expert.severity 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads to the end of the output before pclose, so tshark can finish writing and its exit
    // status is meaningful.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    // The file goes first, since rmdir removes only an empty directory; both go before the checks
    // below, where a failed ASSERT would return early.
    std::remove(capture.c_str());
    ::rmdir(directory);

    const std::vector<std::string> lines = split(output, '\n');
    // tshark prints one line per packet. This must be an ASSERT, because the loop indexes lines by
    // datagram.
    ASSERT_EQ(lines.size(), datagrams.size()) << output;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        SCOPED_TRACE("datagram " + std::to_string(i + 1) + " of " + std::to_string(datagrams[i].size()) + " bytes");
        std::vector<std::string> fields = split(lines[i], '\t');
        // Restores trailing empty fields that split leaves out, so fields[2] and fields[3] exist
        // when tshark has nothing to report.
        fields.resize(4);
        EXPECT_EQ(fields[0], std::to_string(i + 1));
        const std::vector<std::string> paths = split(fields[1], ',');
        EXPECT_EQ(paths.size(), messagesIn(datagrams[i])) << "every message dissected";
        for (const std::string& path : paths) EXPECT_EQ(path, "/tuio/2Dcur");
        EXPECT_EQ(fields[2], "") << "marked malformed";
        EXPECT_EQ(fields[3], "") << "an expert note";
    }
}

} // namespace
