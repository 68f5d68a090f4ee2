/*
 * Checks the bytes of TUIO cursor frames against references that do not come from the encoder: a
 * frame written out by hand, size arithmetic, and the oscpack and liblo decoders. Frames are built
 * from test blobs both as an LWOSC object model and by the direct writer, and the two are held to
 * the same expectations. For the decoders, every message is read by both libraries into a common
 * DecodedMessage, the two results are compared, and then the content is checked against the blobs.
 * The checks find messages by position, so they depend on the order source, alive, sets, fseq.
 */
#include "framework/osc/OVBlobTUIOOSC.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/osc/OVTUIOOSCServer.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"
#include "tests/framework/tuio/TUIOTestBlobs.h"

#include <lo/lo.h>
#include <osc/OscReceivedElements.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tuio_test::makeBlob;
using tuio_test::makeFrame;

// Reads two digits at a time and skips blanks between pairs, so "2c 73" gives the bytes 0x2c and
// 0x73. A pair must not be broken by a blank, and a single digit left at the end is ignored.
LWOSCData hexBytes(const std::string& hex) {
    LWOSCData data;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') { ++i; continue; }
        data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return data;
}

// Pads with zeros to a multiple of four and always adds at least one, as OSC strings need a
// terminator: 3 characters take 4 bytes, but 4 characters take 8.
LWOSCData oscString(const std::string& text) {
    LWOSCData data(text.begin(), text.end());
    data.resize((text.size() / 4 + 1) * 4, 0);
    return data;
}

void append(LWOSCData& out, const LWOSCData& more) { out.insert(out.end(), more.begin(), more.end()); }

class OVTUIOOSCServerTest : public tuio_test::ScreenFixture {};

TEST_F(OVTUIOOSCServerTest, OneTouchFrameIsTheGolden180Bytes) {
    const std::string& name = OVTUIOConstantsSourceName();
    // The lengths below are written as constants, so a source name of another padded size would
    // make the whole comparison fail for no interesting reason. A name of 12 to 15 characters
    // fits.
    ASSERT_EQ(oscString(name).size(), 16u) << "the golden frame assumes a 16-byte source name";
    auto blob = makeBlob({.label = 5, .x = 500, .y = 250});
    LWOSCData bytes = OVTUIOOSCServer::tuioBundleForFrameNumber(7, {blob}, {blob}, 0.5)->packetizedData();

    // "#bundle" with its terminator, then the time tag. The timestamp 0.5 becomes whole seconds
    // plus a 32-bit fraction, and half of 2^32 is 0x80000000.
    LWOSCData expected = hexBytes("23 62 75 6e 64 6c 65 00  bd fa 47 00 80 00 00 00");
    const std::string address = "2f 74 75 69 6f 2f 32 44 63 75 72 00";
    // The size 0x28 is 40: 12 for the address, 4 for ",ss", 8 for "source" and 16 for the name.
    append(expected, hexBytes("00 00 00 28 " + address + " 2c 73 73 00  73 6f 75 72 63 65 00 00"));
    append(expected, oscString(name));
    append(expected, hexBytes("00 00 00 1c " + address + " 2c 73 69 00  61 6c 69 76 65 00 00 00  00 00 00 05"));
    // The size 0x34 is 52: 12 for the address, 12 for the padded type tags, 4 for "set", 4 for the
    // id and 20 for five floats. 3f 00 00 00 is 0.5, so the blob at (500, 250) is sent as 0.5 in
    // both directions.
    append(expected, hexBytes("00 00 00 34 " + address + " 2c 73 69 66 66 66 66 66 00 00 00 00  73 65 74 00"
                              " 00 00 00 05  3f 00 00 00  3f 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"));
    append(expected, hexBytes("00 00 00 1c " + address + " 2c 73 69 00  66 73 65 71 00 00 00 00  00 00 00 07"));
    // 16 bytes of header plus messages of 40, 28, 52 and 28, each behind a 4-byte size.
    EXPECT_EQ(bytes.size(), 180u);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(OVTUIOOSCFrameWriter().writeFrame({blob}, {blob}, 7, 0.5), expected) << "the direct writer";
}

TEST_F(OVTUIOOSCServerTest, MessageSizesOnTheWire) {
    for (int n = 0; n <= 9; ++n) {
        auto alive = OVTUIOOSCServer::tuioAliveMessageForBlobs(makeFrame(n));
        // Address, padded type tags, "alive", then 4 bytes per id. The tags have n + 2 characters
        // plus a terminator, so they grow by a word at n = 2 and n = 6: one id gives 12 + 4 + 8 +
        // 4 = 28 bytes, two give 12 + 8 + 8 + 8 = 36.
        std::size_t expected = 12 + 4 * ((n + 2) / 4 + 1) + 8 + 4 * n;
        EXPECT_EQ(alive->packetizedData().size(), expected) << n << " session ids";
        EXPECT_EQ(alive->typeTagString(), ",s" + std::string(n, 'i'));
    }
    EXPECT_EQ(OVBlobTUIOOSC::tuioSetMessageForCurrentState(*makeFrame(1)[0])->packetizedData().size(), 52u);
    EXPECT_EQ(OVTUIOOSCServer::tuioFrameSequenceNumberMessageForFrameNumber(1)->packetizedData().size(), 28u);
}

TEST_F(OVTUIOOSCServerTest, SharedPiecesAreMadeOnceAndBundlesStampedWhenBuilt) {
    EXPECT_EQ(OVTUIOOSCServer::tuioProfileAddress()->address(), "/tuio/2Dcur");
    double before = platform::now();
    auto first = OVTUIOOSCServer::tuioBundleForFrameNumber(0, {}, {});
    auto second = OVTUIOOSCServer::tuioBundleForFrameNumber(1, {}, {});
    double after = platform::now();
    // Compares pointers, not contents: both bundles must hold the very same source message object.
    EXPECT_EQ(first->packets()[0], OVTUIOOSCServer::tuioSourceMessage());
    EXPECT_EQ(second->packets()[0], OVTUIOOSCServer::tuioSourceMessage());
    for (const auto& bundle : {first, second}) {
        ASSERT_TRUE(bundle->timeStamp().has_value());
        EXPECT_GE(*bundle->timeStamp(), before);
        EXPECT_LE(*bundle->timeStamp(), after);
        auto set = OVBlobTUIOOSC::tuioSetMessageForCurrentState(*makeFrame(1)[0]);
        EXPECT_EQ(set->address(), OVTUIOOSCServer::tuioProfileAddress());
    }
}

// What oscpack and liblo read back from one frame.
struct DecodedMessage {
    // Arguments are sorted by type, each list in message order. How the types were interleaved is
    // kept only in the type string.
    std::string address, types;
    std::vector<std::string> strings;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
};

DecodedMessage decodeWithOscpack(const osc::ReceivedMessage& message) {
    // Both libraries give the type tags without the leading comma, unlike typeTagString(), so the
    // two results can be compared directly.
    DecodedMessage decoded{message.AddressPattern(), message.TypeTags(), {}, {}, {}};
    for (auto arg = message.ArgumentsBegin(); arg != message.ArgumentsEnd(); ++arg) {
        if (arg->IsString()) decoded.strings.push_back(arg->AsString());
        else if (arg->IsInt32()) decoded.ints.push_back(arg->AsInt32());
        else if (arg->IsFloat()) decoded.floats.push_back(arg->AsFloat());
        else ADD_FAILURE() << "unexpected type " << arg->TypeTag();
    }
    return decoded;
}

DecodedMessage decodeWithLiblo(const char* data, std::size_t size) {
    // liblo takes non-const pointers, so it works on a copy and the frame under test stays
    // untouched.
    std::vector<char> copy(data, data + size);
    int result = 0;
    lo_message message = lo_message_deserialise(copy.data(), size, &result);
    if (message == nullptr) {
        ADD_FAILURE() << "liblo could not read a message: " << result;
        // ADD_FAILURE records the failure without leaving the function, which an ASSERT could not
        // do here because a value is returned. The empty result then fails the comparison too.
        return {};
    }
    DecodedMessage decoded{lo_get_path(copy.data(), static_cast<ssize_t>(size)), lo_message_get_types(message), {}, {}, {}};
    lo_arg** argv = lo_message_get_argv(message);
    for (int i = 0; i < lo_message_get_argc(message); ++i) {
        // For a string the argument pointer is the text itself; numbers are already in host byte
        // order and are copied out by memcpy.
        const void* arg = argv[i];
        switch (decoded.types[static_cast<std::size_t>(i)]) {
        case 's': decoded.strings.push_back(static_cast<const char*>(arg)); break;
        case 'i': { std::int32_t v; std::memcpy(&v, arg, 4); decoded.ints.push_back(v); break; }
        case 'f': { float v; std::memcpy(&v, arg, 4); decoded.floats.push_back(v); break; }
        default: ADD_FAILURE() << "unexpected type " << decoded.types[static_cast<std::size_t>(i)];
        }
    }
    // The argument pointers refer to memory owned by the message, so everything must have been
    // copied into the result before this.
    lo_message_free(message);
    return decoded;
}

void expectSameMessage(const DecodedMessage& a, const DecodedMessage& b) {
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.types, b.types);
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_EQ(a.ints, b.ints);
    EXPECT_EQ(a.floats, b.floats);
}

class OVTUIOOSCPeerDecodingTest : public tuio_test::ScreenFixture, public ::testing::WithParamInterface<int> {};

// One frame's bytes as oscpack and liblo read them.
void expectFrameReadsBack(const LWOSCData& bytes, const OVBlobArray& active, const OVBlobArray& moved, int n) {
    // oscpack reads in place and does not copy, so the bytes must outlive the packet and
    // everything taken from it.
    osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
    ASSERT_TRUE(packet.IsBundle());
    osc::ReceivedBundle bundle(packet);
    // The timestamp 123.25 gives 3187296000 + 123 whole seconds, and a quarter of 2^32,
    // 0x40000000, as the fraction.
    EXPECT_EQ(bundle.TimeTag(), (std::uint64_t{3187296123u} << 32) | 0x40000000u);
    // Source, alive and fseq plus one set per moved blob. It is an ASSERT because the indexing
    // below would run past the end if messages were missing.
    ASSERT_EQ(bundle.ElementCount(), 3 + moved.size());

    std::vector<DecodedMessage> messages;
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        ASSERT_TRUE(element->IsMessage());
        DecodedMessage viaOscpack = decodeWithOscpack(osc::ReceivedMessage(*element));
        expectSameMessage(viaOscpack, decodeWithLiblo(element->Contents(), static_cast<std::size_t>(element->Size())));
        EXPECT_EQ(viaOscpack.address, "/tuio/2Dcur");
        messages.push_back(viaOscpack);
    }

    EXPECT_EQ(messages.front().types, "ss");
    EXPECT_EQ(messages.front().strings, (std::vector<std::string>{"source", OVTUIOConstantsSourceName()}));
    // Alive comes before the sets (a client reading in order knows every id
    // a set names).
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const DecodedMessage& set = messages[2 + i];
        // The expected values come from the same conversion the encoder's input goes through, so
        // this checks that they survive the wire, not how they are calculated. Exact float
        // comparison is right, as the bits are carried unchanged.
        OVTUIOValues v = OVBlobTUIO::tuioValues(*moved[i]);
        EXPECT_EQ(set.types, "sifffff");
        EXPECT_EQ(set.strings, std::vector<std::string>{"set"});
        EXPECT_EQ(set.ints, std::vector<std::int32_t>{v.sessionID});
        EXPECT_EQ(set.floats, (std::vector<float>{v.x, v.y, v.motionX, v.motionY, v.acceleration}));
    }
    const DecodedMessage& alive = messages[1];
    EXPECT_EQ(alive.types, "s" + std::string(static_cast<std::size_t>(n), 'i'));
    EXPECT_EQ(alive.strings, std::vector<std::string>{"alive"});
    std::vector<std::int32_t> ids;
    for (const auto& blob : active) ids.push_back(blob->label()->intLabel());
    EXPECT_EQ(alive.ints, ids);
    const DecodedMessage& fseq = messages.back();
    EXPECT_EQ(fseq.types, "si");
    EXPECT_EQ(fseq.strings, std::vector<std::string>{"fseq"});
    // 2^31 + n wraps to -2^31 + n, for example -2147483638 for n = 10. The minimum is written as a
    // subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(fseq.ints, std::vector<std::int32_t>{-2147483647 - 1 + n}) << "frame numbers above 2^31 read as negative";
}

// The object model's bundle and the direct writer's bytes, each read back.
TEST_P(OVTUIOOSCPeerDecodingTest, EveryMessageOfTheFrameReadsBack) {
    const int n = GetParam();
    OVBlobArray active = makeFrame(n), moved;
    // Leaves out every third blob so that the moved list differs from the living one: of 10 blobs,
    // 2, 5 and 8 are dropped and 7 get a set message.
    for (int i = 0; i < n; ++i)
        if (i % 3 != 2) moved.push_back(active[static_cast<std::size_t>(i)]);
    const std::uint32_t frameNumber = 2147483648u + static_cast<std::uint32_t>(n);
    LWOSCData model = OVTUIOOSCServer::tuioBundleForFrameNumber(static_cast<std::int32_t>(frameNumber), active, moved,
                                                                123.25)->packetizedData();
    {
        SCOPED_TRACE("LWOSC object model");
        expectFrameReadsBack(model, active, moved, n);
    }
    OVTUIOOSCFrameWriter writer;
    writer.writeFrame(makeFrame(40), makeFrame(40), 1, 0.0);   // a larger frame first: nothing of it may remain
    SCOPED_TRACE("direct writer");
    expectFrameReadsBack(writer.writeFrame(active, moved, frameNumber, 123.25), active, moved, n);
}

// 0 covers a frame with no sets and an alive message without ids.
INSTANTIATE_TEST_SUITE_P(Touches, OVTUIOOSCPeerDecodingTest, ::testing::Values(0, 1, 10, 32));

TEST_F(OVTUIOOSCServerTest, LivingAndMovedListsAreIndependent) {
    OVBlobArray blobs = makeFrame(3);
    // Living [0, 1]; moved [2, 0]: 2 gets a set message but no alive entry, 1 only an alive entry.
    auto bundle = OVTUIOOSCServer::tuioBundleForFrameNumber(0, {blobs[0], blobs[1]}, {blobs[2], blobs[0]});
    ASSERT_EQ(bundle->packets().size(), 5u);
    auto sessionOf = [&](std::size_t element) {
        auto message = std::dynamic_pointer_cast<LWOSCMessage>(bundle->packets()[element]);
        // Argument 0 is the command word, so the session id is argument 1.
        return message->arguments()[1]->intValue();
    };
    // The test blobs have ids 100, 101 and 102. Sets follow the order of the moved list and are
    // not sorted, so 102 comes before 100.
    EXPECT_EQ(sessionOf(2), 102);
    EXPECT_EQ(sessionOf(3), 100);
    auto alive = std::dynamic_pointer_cast<LWOSCMessage>(bundle->packets()[1]);
    ASSERT_EQ(alive->arguments().size(), 3u);
    EXPECT_EQ(alive->arguments()[1]->intValue(), 100);
    EXPECT_EQ(alive->arguments()[2]->intValue(), 101);
}

} // namespace
