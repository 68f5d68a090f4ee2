// The direct frame writer against the LWOSC object model: the same frame must
// give the same bytes, whatever the frame holds and whatever came before it.

#include "LWOSC/LWOSCBundle.h"
#include "LWOSC/LWOSCMessage.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "tests/framework/tuio/TUIOTestFrames.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class OVTUIOOSCFrameWriterTest : public tuio_test::ScreenFixture {};

// One writer for the whole table, so that every frame follows one of another
// size (1000 touches, then 3 again).
TEST_F(OVTUIOOSCFrameWriterTest, EveryFrameOfTheTableGivesTheObjectModelsBytes) {
    OVTUIOOSCFrameWriter writer;
    for (const tuio_test::TestFrame& frame : tuio_test::frameTable()) {
        SCOPED_TRACE(frame.name);
        LWOSCData model = OVTUIOOSCServer::tuioBundleForFrameNumber(static_cast<std::int32_t>(frame.frameNumber),
                                                                    frame.living, frame.moved, frame.time)
                              ->packetizedData();
        const LWOSCData& written = writer.writeFrame(frame.living, frame.moved, frame.frameNumber, frame.time);
        ASSERT_EQ(written.size(), model.size());
        EXPECT_EQ(written, model);
        EXPECT_EQ(writer.frameSize(frame.living.size(), frame.moved.size()), model.size());
    }
}

// A frame assembled from LWOSC objects as the TUIO builders assemble it, for
// values and source names the blob path cannot produce.
LWOSCData objectModelFrame(const std::string& sourceName, const std::vector<std::int32_t>& living,
                           const std::vector<OVTUIOValues>& moved, std::uint32_t frameNumber, double time) {
    auto address = LWOSCAddress::addressWithString(kOVTUIOProfileAddressString);
    auto message = [&](std::string_view word) {
        auto made = LWOSCMessage::messageWithLWOSCAddress(address);
        made->attachArgument(LWOSCArgument::argumentWithString(word));
        return made;
    };
    auto bundle = LWOSCBundle::bundleWithTimestamp(time);
    bundle->attachPacket(sourceName.empty() ? LWOSCMessage::messageWithLWOSCAddress(address) : [&] {
        auto source = message(kOVTUIOSourceArgumentName);
        source->attachArgument(LWOSCArgument::argumentWithString(sourceName));
        return source;
    }());
    auto alive = message(kOVTUIOAliveArgumentName);
    for (std::int32_t id : living) alive->attachArgument(LWOSCArgument::argumentWithInt(id));
    bundle->attachPacket(alive);
    for (const OVTUIOValues& v : moved) {
        auto set = message(kOVTUIOSetArgumentName);
        set->attachArgument(LWOSCArgument::argumentWithInt(v.sessionID));
        for (float f : {v.x, v.y, v.motionX, v.motionY, v.acceleration})
            set->attachArgument(LWOSCArgument::argumentWithFloat(f));
        bundle->attachPacket(set);
    }
    auto fseq = message(kOVTUIOFrameSequenceNumberArgumentName);
    fseq->attachArgument(LWOSCArgument::argumentWithInt(static_cast<std::int32_t>(frameNumber)));
    bundle->attachPacket(fseq);
    return bundle->packetizedData();
}

TEST(OVTUIOOSCFrameWriter, ValuesAndSourceNamesTheBlobsCannotGiveMatchTheObjectModel) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float payloadNaN = std::bit_cast<float>(0xffc12345u);   // sign and payload bits must survive
    const std::vector<OVTUIOValues> odd = {
        {std::numeric_limits<std::int32_t>::min(), kNaN, -kNaN, kInf, -kInf, payloadNaN},
        {std::numeric_limits<std::int32_t>::max(), -0.0f, 1.0e-45f, std::numeric_limits<float>::max(),
         -std::numeric_limits<float>::max(), std::numeric_limits<float>::min()}};
    const std::vector<std::int32_t> ids = {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                           std::numeric_limits<std::int32_t>::max()};
    struct Case {
        std::string sourceName;
        std::uint32_t frameNumber;
    } cases[] = {{"", 0},                       // no name: the source message is its address alone
                 {"abc", 1},                    // 3 characters: one NUL
                 {"abcd", 2},                   // 4 characters: four NULs
                 {"Brenvo TUIO 1.0", 4294967295u},
                 {"Caf\xc3\xa9 \xe2\x82\xac 2", 2147483648u},   // outside ASCII: one '?' per character
                 {std::string(301, 'n'), 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("source name \"" + c.sourceName + "\"");
        OVTUIOOSCFrameWriter writer(c.sourceName);
        LWOSCData model = objectModelFrame(c.sourceName, ids, odd, c.frameNumber, 99.5);
        EXPECT_EQ(writer.writeFrameWithValues(ids, odd, c.frameNumber, 99.5), model);
        EXPECT_EQ(writer.writeFrameWithValues({}, {}, c.frameNumber, 99.5),
                  objectModelFrame(c.sourceName, {}, {}, c.frameNumber, 99.5));
    }
}

} // namespace
