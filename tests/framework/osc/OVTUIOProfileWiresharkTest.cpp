// Every profile's bundles as Wireshark's OSC dissector reads them (tshark, a
// decoder we did not write): each bundle goes into a capture file as one UDP
// datagram (text2pcap), and tshark must find every message of it with no
// malformed packet. Skipped where tshark is not installed.

#include "framework/osc/OVTUIOFrameWriter.h"
#include "tests/framework/tuio/TUIOTestFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Collects what the shell command prints on standard output, reading in 4096-byte pieces until
// fread returns 0. A failed popen gives an empty string and the exit status is dropped, so callers
// have to judge by the text.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Counts occurrences that do not overlap, since each search resumes behind the last hit. The word
// must not be empty: the search would then never advance.
int countOf(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

class ProfileWiresharkTest : public tuio_test::ScreenFixture {};

TEST_F(ProfileWiresharkTest, TsharkReadsEveryProfileWithoutAMalformedPacket) {
    if (std::system("command -v tshark >/dev/null 2>&1 && command -v text2pcap >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tshark is not installed";
    // The process id keeps test runs that go on at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("brenvo-tshark-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        SCOPED_TRACE(std::string(OVTUIOProfileName(profile)));
        const auto writer = OVMakeTUIOFrameWriter(profile);
        const std::filesystem::path hex = dir / "frames.txt", pcap = dir / "frames.pcap";
        std::ofstream out(hex);
        int expectedMessages = 0;
        // Four frames make four bundles, which is where the 4 expected of "Open Sound Control"
        // comes from.
        for (int touches : {0, 1, 5, 20}) {
            const OVBlobArray frame = tuio_test::makeFrame(touches);
            // The same touches are passed as living and as moved, so each one gets its own set or
            // ptr message.
            const LWOSCData& bytes = writer->writeFrameWithTimeTag(frame, frame, 1000u + static_cast<unsigned>(touches), 1);
            // source, alive, sets, fseq per TUIO 1.1 group; frm, ptrs, alv in TUIO 2.0
            expectedMessages += profile == OVTUIOProfile::tuio2 ? 2 + touches
                                : profile == OVTUIOProfile::cursorAndBlob2D ? 2 * (3 + touches)
                                                                            : 3 + touches;
            char line[32];
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // Each row of 16 bytes starts with its hex offset. text2pcap begins a new packet
                // when the offset returns to 000000, so every bundle becomes its own datagram.
                if (i % 16 == 0) {
                    std::snprintf(line, sizeof line, "%s%06zx", i ? "\n" : "", i);
                    out << line;
                }
                std::snprintf(line, sizeof line, " %02x", bytes[i]);
                out << line;
            }
            out << "\n";
        }
        // Closing flushes the dump before text2pcap reads it.
        out.close();
        ASSERT_EQ(std::system(("text2pcap -q -u 40000,3333 " + hex.string() + " " + pcap.string()).c_str()), 0);
        const std::string decoded = run("tshark -r " + pcap.string() +
                                        " -o udp.try_heuristic_first:TRUE --enable-heuristic osc_udp -V 2>&1");
        // Empty output would pass this check too; the two counts below show that tshark decoded
        // the bundles.
        EXPECT_EQ(countOf(decoded, "Malformed"), 0) << decoded;
        EXPECT_EQ(countOf(decoded, "Open Sound Control"), 4) << decoded;
        // The prefix matches /tuio/ and /tuio2/ alike. With 26 touches over the four frames, tuio2
        // gives 4 * 2 + 26 = 34 and cursorAndBlob2D 2 * (12 + 26) = 76.
        EXPECT_EQ(countOf(decoded, "Path: /tuio"), expectedMessages) << decoded;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
