/*
 * Checks the Flash XML text of TUIO frames at three depths: whole frames read back through an XML
 * parser, single messages compared character by character, and the number formatting underneath
 * compared with printf. The parsed frames are made twice from the same blobs, by
 * OVFlashXMLTUIOBundle and by OVFlashXMLTUIOFrameWriter, and both texts must meet the same
 * expectations. The parsed values stay strings, so what is compared is the text as written and not
 * a number read back from it.
 */
#include "framework/flashxml/OVBlobFlashXML.h"
#include "framework/flashxml/OVFlashXMLText.h"
#include "framework/flashxml/OVFlashXMLTUIOBundle.h"
#include "framework/flashxml/OVFlashXMLTUIOFrameWriter.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "tests/framework/tuio/TUIOTestBlobs.h"

#include <QXmlStreamReader>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using tuio_test::makeBlob;
using tuio_test::makeFrame;

struct Argument {
    std::string type, value;
};
struct Message {
    std::string name;
    std::vector<Argument> arguments;
};
struct Packet {
    std::string address, port, time;
    std::vector<Message> messages;
};

// Reads one frame text with a real XML parser, failing on anything unexpected.
Packet parse(const std::string& text) {
    Packet packet;
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    // Reads from the element the reader stands on, so it must be called before the next
    // readNext().
    auto attribute = [&](const char* name) { return xml.attributes().value(name).toString().toStdString(); };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        auto element = xml.name().toString().toStdString();
        if (element == "OSCPACKET") {
            EXPECT_EQ(xml.attributes().size(), 3);
            packet = {attribute("ADDRESS"), attribute("PORT"), attribute("TIME"), {}};
        } else if (element == "MESSAGE") {
            packet.messages.push_back({attribute("NAME"), {}});
        } else if (element == "ARGUMENT") {
            EXPECT_FALSE(packet.messages.empty());
            // The expectation above does not leave the function, so the check is repeated here to
            // keep back() off an empty vector.
            if (!packet.messages.empty()) packet.messages.back().arguments.push_back({attribute("TYPE"), attribute("VALUE")});
        } else {
            ADD_FAILURE() << "unexpected element " << element;
        }
    }
    // A malformed text also ends the loop, since atEnd() turns true on an error; only this check
    // tells it from a text read to its end.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " in " << text;
    return packet;
}

std::string printfF(float value) {
    char buffer[128];
    // Even the longest float fits: -3.4e38 takes a sign, 39 digits, a point and 6 decimals, 47
    // characters in all.
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

// The parameter is the number of living touches in the frame.
class OVFlashXMLTUIOBundleTest : public tuio_test::ScreenFixture, public ::testing::WithParamInterface<int> {};

// One frame's text as a real XML parser reads it.
void expectFrameParses(const std::string& text, const OVBlobArray& active, const OVBlobArray& moving) {
    EXPECT_EQ(text.find("> "), std::string::npos) << "no blanks between elements";
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind("<OSCPACKET ", 0), 0u);

    Packet packet = parse(text);
    EXPECT_EQ(packet.address, "0.0.0.0");
    EXPECT_EQ(packet.port, "3000");
    EXPECT_EQ(packet.time, "13689332084819099648");
    // Source, alive and fseq are always there, with one set message per moved blob between source
    // and alive. For 10 touches with 5 moved that makes 8 messages: sets at 1 to 5, alive at 6,
    // fseq at 7. The fatal check guards the indexing below.
    ASSERT_EQ(packet.messages.size(), 3 + moving.size());
    for (const Message& m : packet.messages) EXPECT_EQ(m.name, "/tuio/2Dcur");

    const Message& source = packet.messages.front();
    ASSERT_EQ(source.arguments.size(), 2u);
    EXPECT_EQ(source.arguments[0].type, "s");
    EXPECT_EQ(source.arguments[0].value, "source");
    EXPECT_EQ(source.arguments[1].value, OVTUIOConstantsSourceName());

    for (std::size_t i = 0; i < moving.size(); ++i) {
        const Message& set = packet.messages[1 + i];
        OVTUIOValues v = OVBlobTUIO::tuioValues(*moving[i]);
        ASSERT_EQ(set.arguments.size(), 7u);
        // Type and value are joined for one comparison: "s" and "set" give "sset".
        EXPECT_EQ(set.arguments[0].type + set.arguments[0].value, "sset");
        EXPECT_EQ(set.arguments[1].type, "i");
        EXPECT_EQ(set.arguments[1].value, std::to_string(v.sessionID));
        const float floats[] = {v.x, v.y, v.motionX, v.motionY, v.acceleration};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(set.arguments[2 + k].type, "f");
            EXPECT_EQ(set.arguments[2 + k].value, printfF(floats[k]));
        }
    }
    const Message& alive = packet.messages[1 + moving.size()];
    // The alive message lists every living blob, moved or not, after its leading "alive".
    ASSERT_EQ(alive.arguments.size(), 1u + active.size());
    EXPECT_EQ(alive.arguments[0].value, "alive");
    for (std::size_t i = 0; i < active.size(); ++i) {
        EXPECT_EQ(alive.arguments[1 + i].type, "i");
        EXPECT_EQ(alive.arguments[1 + i].value, std::to_string(active[i]->label()->intLabel()));
    }
    const Message& fseq = packet.messages.back();
    ASSERT_EQ(fseq.arguments.size(), 2u);
    EXPECT_EQ(fseq.arguments[0].value, "fseq");
    EXPECT_EQ(fseq.arguments[1].type, "i");
    EXPECT_EQ(fseq.arguments[1].value, "4294967295") << "unsigned, never negative";
}

// The model's text and the direct writer's text, each parsed.
TEST_P(OVFlashXMLTUIOBundleTest, FrameTextParsesIntoTheTUIOMessages) {
    const int n = GetParam();
    OVBlobArray active = makeFrame(n), moving;
    // Every second touch moves, starting with the first: 5 of 10, 16 of 32, the only one of 1, and
    // none of 0.
    for (int i = 0; i < n; i += 2) moving.push_back(active[static_cast<std::size_t>(i)]);
    {
        SCOPED_TRACE("OVFlashXMLTUIOBundle");
        expectFrameParses(OVFlashXMLTUIOBundle(active, moving, "0.0.0.0", 3000, 4294967295u, 0.5), active, moving);
    }
    SCOPED_TRACE("direct writer");
    OVFlashXMLTUIOFrameWriter writer;
    // This frame is larger than any in the suite, with 40 touches and a 500-character address, so
    // leftovers in a reused writer would show up in the next text.
    writer.writeFrame(makeFrame(40), makeFrame(40), std::string(500, 'h'), 1, 1, 0.0);   // nothing of it may remain
    std::string_view written = writer.writeFrame(active, moving, "0.0.0.0", 3000, 4294967295u, 0.5);
    EXPECT_EQ(writer.textWithTerminator(), std::string(written) + '\0');
    expectFrameParses(std::string(written), active, moving);
}

// 0 covers the frame without touches, which has no set message and an alive message without ids.
INSTANTIATE_TEST_SUITE_P(Touches, OVFlashXMLTUIOBundleTest, ::testing::Values(0, 1, 10, 32));

class OVFlashXMLPiecesTest : public tuio_test::ScreenFixture {};

TEST_F(OVFlashXMLPiecesTest, ExactTexts) {
    // Ends inside the opening quote of the first VALUE, so each expected text goes on with the
    // message's kind and closes the quote itself.
    const std::string head = R"(<MESSAGE NAME="/tuio/2Dcur"><ARGUMENT TYPE="s" VALUE=")";
    EXPECT_EQ(OVFlashXMLTUIOSourceMessage(),
              head + R"(source" /><ARGUMENT TYPE="s" VALUE=")" + OVTUIOConstantsSourceName() + R"(" /></MESSAGE>)");
    // Compares addresses, not texts: both calls must return a reference to the same string.
    EXPECT_EQ(&OVFlashXMLTUIOSourceMessage(), &OVFlashXMLTUIOSourceMessage()) << "built once";
    EXPECT_EQ(OVFlashXMLTUIOAliveMessage({}), head + R"(alive" /></MESSAGE>)");
    EXPECT_EQ(OVFlashXMLTUIOFrameSequenceMessage(12), head + R"(fseq" /><ARGUMENT TYPE="i" VALUE="12" /></MESSAGE>)");
    EXPECT_EQ(OVFlashXMLTUIOEnvelope("0.0.0.0", 3000, 0.5),
              R"(<OSCPACKET ADDRESS="0.0.0.0" PORT="3000" TIME="13689332084819099648">%@</OSCPACKET>)");
    // The half second adds 2147483648, half of 2^32, to the stamp 13689332082671616000 that time
    // 0.0 gives in the frame below.
    EXPECT_EQ(OVFlashXMLTUIOTimeStamp(0.5), 13689332084819099648ull);

    // Living 3 and 5, only 5 moved: one set message, alive 3 then 5.
    auto three = makeBlob({.label = 3, .x = 250, .y = 125});
    auto five = makeBlob({.label = 5, .x = 250, .y = 375});
    // The arguments are the id, x, y, both motion values and the acceleration; the last three are
    // zero for this blob. x 250 and y 375 both come out as 0.250000, so the two axes are not
    // converted alike.
    EXPECT_EQ(OVBlobFlashXML::flashXmlTuioSetMessage(*five),
              head + R"(set" /><ARGUMENT TYPE="i" VALUE="5" /><ARGUMENT TYPE="f" VALUE="0.250000" />)"
                     R"(<ARGUMENT TYPE="f" VALUE="0.250000" /><ARGUMENT TYPE="f" VALUE="0.000000" />)"
                     R"(<ARGUMENT TYPE="f" VALUE="0.000000" /><ARGUMENT TYPE="f" VALUE="0.000000" /></MESSAGE>)");
    EXPECT_EQ(OVBlobFlashXML::flashXmlTuioAliveArgument(*three), R"(<ARGUMENT TYPE="i" VALUE="3" />)");
    std::string frame = OVFlashXMLTUIOBundle({three, five}, {five}, "127.0.0.1", 65535, 0, 0.0);
    EXPECT_EQ(frame, R"(<OSCPACKET ADDRESS="127.0.0.1" PORT="65535" TIME="13689332082671616000">)" +
                         OVFlashXMLTUIOSourceMessage() + OVBlobFlashXML::flashXmlTuioSetMessage(*five) + head +
                         R"(alive" /><ARGUMENT TYPE="i" VALUE="3" /><ARGUMENT TYPE="i" VALUE="5" /></MESSAGE>)" +
                         OVFlashXMLTUIOFrameSequenceMessage(0) + "</OSCPACKET>");
    EXPECT_EQ(OVFlashXMLTUIOFrameWriter().writeFrame({three, five}, {five}, "127.0.0.1", 65535, 0, 0.0), frame)
        << "the direct writer";
}

TEST_F(OVFlashXMLPiecesTest, ValuesAreInsertedUnchangedAndNeverReadAsFormats) {
    // The address holds the same %@ mark that the envelope uses for its content, so filling in the
    // messages must not hit the one in the address. The quote and ampersand go in unescaped, which
    // is why this frame is compared as text and not parsed.
    std::string frame = OVFlashXMLTUIOBundle({}, {}, R"(a"&b %@ %s %n)", 1, 2, 0.0);
    EXPECT_EQ(frame.rfind(R"(<OSCPACKET ADDRESS="a"&b %@ %s %n" PORT="1" TIME=")", 0), 0u);
    EXPECT_NE(frame.find(OVFlashXMLTUIOSourceMessage()), std::string::npos);
    // The closing tag is 12 characters long.
    EXPECT_EQ(frame.substr(frame.size() - 12), "</OSCPACKET>");
}

TEST(OVFlashXMLText, FloatsAreWrittenExactlyAsPrintfF) {
    // The values cover both zeros, negatives that round to -0.000000, exact ties, a carry into the
    // whole part, numbers up to the end of the float range, the smallest subnormal, infinities and
    // NaN.
    const float fixed[] = {0.25f, 0.75f, 0.0f, -0.0f, 1.0f, -1.5f, 1e-7f, -1e-7f, 0.0078125f, 0.0234375f, -0.0078125f,
                           0.0000005f, 0.9999995f, 1234567.875f, 999999.9999f, 3.0e11f, 9.9e11f, 1.0e12f, 3.4e38f,
                           -3.4e38f, 1e-45f, INFINITY, -INFINITY, NAN};
    for (float value : fixed) {
        std::string text;
        OVFlashXMLText::appendFloat(text, value);
        EXPECT_EQ(text, printfF(value)) << "bits " << std::bit_cast<std::uint32_t>(value);
    }
    // 0.0078125 is exactly 7812.5 millionths and goes down to the even 7812; 0.0234375 is 23437.5
    // and goes up to the even 23438. Always rounding halves up would get the first one wrong.
    EXPECT_EQ(printfF(0.0078125f), "0.007812") << "exact ties round to even";
    EXPECT_EQ(printfF(0.0234375f), "0.023438");

    // A fixed seed repeats the same sequence, so a failing value can be met again.
    std::mt19937 random(20261220);
    std::uniform_real_distribution<float> screenValues(-4.0f, 4.0f);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    for (int i = 0; i < 200000; ++i) {
        // Odd rounds take values between -4 and 4, even rounds take random bit patterns, which
        // also reach huge numbers, subnormals and NaN.
        float value = i % 2 ? screenValues(random) : std::bit_cast<float>(anyBits(random));
        std::string text;
        OVFlashXMLText::appendFloat(text, value);
        // Fatal, so that a broken formatter reports its first wrong value and not thousands of
        // them.
        ASSERT_EQ(text, printfF(value)) << "bits " << std::bit_cast<std::uint32_t>(value);
    }
}

TEST(OVFlashXMLText, Integers) {
    std::string text;
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int has no
    // plain literal of that type.
    OVFlashXMLText::appendInt(text, -2147483647 - 1);
    text += ' ';
    // The largest 64-bit unsigned value, appended to the text already there: the functions add to
    // the string and do not replace it.
    OVFlashXMLText::appendUInt(text, 18446744073709551615ull);
    EXPECT_EQ(text, "-2147483648 18446744073709551615");
}

} // namespace
