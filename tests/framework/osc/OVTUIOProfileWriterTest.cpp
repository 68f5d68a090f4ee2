// The profile writers (2Dcur+2Dblb, tuio2) read back by decoders we did not
// write (oscpack for the structure and values, liblo for the well-formedness
// of every message), against the 2Dcur writer's values of the same frame:
// whatever the profile, a touch is at the same place with the same motion.

#include "framework/osc/OVTUIO2FrameWriter.h"
#include "framework/osc/OVTUIOBlobFrameWriter.h"
#include "framework/osc/OVTUIOOSCFrameWriter.h"
#include "framework/tuio/OVBlobTUIO.h"
#include "tests/framework/tuio/TUIOTestFrames.h"

#include <lo/lo.h>
#include <osc/OscReceivedElements.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

using Arg = std::variant<std::int32_t, float, std::string, std::uint64_t>;
// One decoded OSC message. The types string holds one letter per argument without OSC's leading
// comma, so types[i] describes args[i].
struct Message {
    std::string address;
    std::string types;
    std::vector<Arg> args;
};

// Unpacks a bundle into its messages, kept in bundle order because the tests find messages by
// position. oscpack supplies the values; liblo then parses the same bytes of each element and has
// to agree on the number of arguments.
std::vector<Message> decode(const LWOSCData& bytes) {
    osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
    EXPECT_TRUE(packet.IsBundle());
    std::vector<Message> messages;
    osc::ReceivedBundle bundle(packet);
    for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
        osc::ReceivedMessage message(*e);
        // oscpack returns null for a message without a type tag string, and a std::string must not
        // be built from null.
        Message decoded{message.AddressPattern(), message.TypeTags() ? message.TypeTags() : "", {}};
        for (auto a = message.ArgumentsBegin(); a != message.ArgumentsEnd(); ++a) {
            if (a->IsInt32()) decoded.args.emplace_back(a->AsInt32());
            else if (a->IsFloat()) decoded.args.emplace_back(a->AsFloat());
            else if (a->IsString()) decoded.args.emplace_back(std::string(a->AsString()));
            else if (a->IsTimeTag()) decoded.args.emplace_back(static_cast<std::uint64_t>(a->AsTimeTag()));
            else ADD_FAILURE() << "unexpected type " << a->TypeTag();
        }
        // liblo must take every element as a well-formed message of its own.
        int result = 0;
        // liblo takes a non-const pointer, so it gets a copy, cut to exactly this element's bytes.
        std::vector<char> copy(static_cast<const char*>(e->Contents()), static_cast<const char*>(e->Contents()) + e->Size());
        lo_message lo = lo_message_deserialise(copy.data(), copy.size(), &result);
        EXPECT_NE(lo, nullptr) << decoded.address << " liblo error " << result;
        // EXPECT_NE lets the test go on after a failure, so the null case still has to be kept
        // away from the calls below. The deserialised message belongs to the caller and is freed
        // here.
        if (lo) {
            EXPECT_EQ(lo_message_get_argc(lo), static_cast<int>(decoded.args.size()));
            lo_message_free(lo);
        }
        messages.push_back(std::move(decoded));
    }
    return messages;
}

// std::get throws when the argument holds another type, so an int sent where a float belongs fails
// the test instead of being converted.
std::int32_t asInt(const Arg& arg) { return std::get<std::int32_t>(arg); }
float asFloat(const Arg& arg) { return std::get<float>(arg); }

class OVTUIOProfileWriterTest : public tuio_test::ScreenFixture {
protected:
    // Frames with contact sizes: each touch 20 x 10 pixels.
    static std::vector<tuio_test::TestFrame> frames() {
        std::vector<tuio_test::TestFrame> table;
        for (const tuio_test::TestFrame& frame : tuio_test::frameTable()) {
            if (frame.living.size() > 40) continue;   // the long ones say nothing more here
            table.push_back(frame);
        }
        // The box is set through the living references. The radius check on moved touches in the
        // TUIO 2.0 test counts on moved holding the same blob objects.
        for (auto& frame : table)
            for (const OVBlobRef& blob : frame.living)
                blob->setBoundingBox(OVBlobBox::box(nullptr, OVBlobSize::sizeWithWidth(20, 10)));
        return table;
    }
};

// Both writers get the same frame, number and time tag, so the 2Dcur output serves as the
// reference for the blob group. With two moved touches a group has five messages (source, alive,
// two sets, fseq): the bundle holds ten, and the set at index 2 has its blob counterpart at index
// 7.
TEST_F(OVTUIOProfileWriterTest, BlobsFollowTheCursorsWithTheSameSessionIdsAndSizes) {
    OVTUIOBlobFrameWriter writer("Brenvo TUIO test");
    OVTUIOOSCFrameWriter cursors("Brenvo TUIO test");
    for (const tuio_test::TestFrame& frame : frames()) {
        SCOPED_TRACE(frame.name);
        const auto messages = decode(writer.writeFrameWithTimeTag(frame.living, frame.moved, frame.frameNumber, 7));
        const auto cursorMessages = decode(cursors.writeFrameWithTimeTag(frame.living, frame.moved, frame.frameNumber, 7));
        // The 2Dcur group comes first, unchanged; then the 2Dblb group.
        ASSERT_EQ(messages.size(), 2 * cursorMessages.size());
        for (std::size_t i = 0; i < cursorMessages.size(); ++i) {
            const Message& cursor = cursorMessages[i];
            const Message& blob = messages[cursorMessages.size() + i];
            EXPECT_EQ(messages[i].types, cursor.types);
            EXPECT_EQ(blob.address, "/tuio/2Dblb");
            const std::string command = std::get<std::string>(blob.args[0]);
            EXPECT_EQ(command, std::get<std::string>(cursor.args[0]));
            // These commands carry no touch geometry, so their arguments must match as a whole.
            // That also proves that both groups name the same living ids and the same frame
            // number.
            if (command == "alive" || command == "fseq" || command == "source") {
                EXPECT_EQ(blob.args, cursor.args);
                continue;
            }
            // A blob set has 13 arguments: the command, the session id and 11 floats. Angle,
            // width, height and area sit between position and motion, so cursor arguments 4 and 5
            // reappear at 8 and 9. The rotation speed at index 10 moves the acceleration from 6 to
            // 11.
            ASSERT_EQ(blob.types, "sifffffffffff");
            EXPECT_EQ(asInt(blob.args[1]), asInt(cursor.args[1]));           // session id
            // Position and motion are compared exactly, as both profiles must send identical
            // floats. The sizes below are recomputed here and get the rounding tolerance of
            // EXPECT_FLOAT_EQ.
            EXPECT_EQ(asFloat(blob.args[2]), asFloat(cursor.args[2]));       // x
            EXPECT_EQ(asFloat(blob.args[3]), asFloat(cursor.args[3]));       // y
            EXPECT_EQ(asFloat(blob.args[4]), 0.0f);                          // angle
            EXPECT_FLOAT_EQ(asFloat(blob.args[5]), 20.0f / kWidth);          // w
            EXPECT_FLOAT_EQ(asFloat(blob.args[6]), 10.0f / kHeight);         // h
            EXPECT_FLOAT_EQ(asFloat(blob.args[7]), asFloat(blob.args[5]) * asFloat(blob.args[6]));  // f
            EXPECT_EQ(asFloat(blob.args[8]), asFloat(cursor.args[4]));       // X
            EXPECT_EQ(asFloat(blob.args[9]), asFloat(cursor.args[5]));       // Y
            EXPECT_EQ(asFloat(blob.args[11]), asFloat(cursor.args[6]));      // m
        }
    }
}

// Checks the message order frm, one ptr per moved touch, alv. With two moved touches that is four
// messages, the pointers at 1 and 2. A resting touch appears in alv only.
TEST_F(OVTUIOProfileWriterTest, TUIO2FrameHasFrmPointersAndAliveLast) {
    OVTUIO2FrameWriter writer("Brenvo:7@10.1.2.3");
    for (const tuio_test::TestFrame& frame : frames()) {
        SCOPED_TRACE(frame.name);
        const auto messages = decode(writer.writeFrameWithTimeTag(frame.living, frame.moved, frame.frameNumber, 7));
        ASSERT_EQ(messages.size(), 2 + frame.moved.size());
        const Message& frm = messages.front();
        EXPECT_EQ(frm.address, "/tuio2/frm");
        EXPECT_EQ(frm.types, "itis");
        // The frame number travels as a signed int32. The cast brings numbers above 2147483647
        // back to their unsigned value before comparing.
        EXPECT_EQ(static_cast<std::uint32_t>(asInt(frm.args[0])), frame.frameNumber);
        EXPECT_GT(std::get<std::uint64_t>(frm.args[1]), 1u);  // the time of writing, not "immediately"
        // The screen size packed into one int, width in the upper 16 bits and height in the lower:
        // 1000 * 65536 + 500 = 65536500.
        EXPECT_EQ(asInt(frm.args[2]), 1000 << 16 | 500);
        EXPECT_EQ(std::get<std::string>(frm.args[3]), "Brenvo:7@10.1.2.3");
        const Message& alv = messages.back();
        EXPECT_EQ(alv.address, "/tuio2/alv");
        // The sizes must agree before the loop indexes alv.args by living touch; the ids are
        // expected in the order of the living list.
        ASSERT_EQ(alv.args.size(), frame.living.size());
        for (std::size_t i = 0; i < frame.living.size(); ++i)
            EXPECT_EQ(asInt(alv.args[i]), frame.living[i]->label()->intLabel());
        for (std::size_t i = 0; i < frame.moved.size(); ++i) {
            const Message& ptr = messages[1 + i];
            // The reference values come straight from the blob, without passing through any
            // writer.
            const OVTUIOValues cursor = OVBlobTUIO::tuioValues(*frame.moved[i], kWidth, kHeight);
            EXPECT_EQ(ptr.address, "/tuio2/ptr");
            ASSERT_EQ(ptr.types, "iiifffffffffff");
            EXPECT_EQ(asInt(ptr.args[0]), cursor.sessionID);
            EXPECT_EQ(asFloat(ptr.args[3]), cursor.x);
            EXPECT_EQ(asFloat(ptr.args[4]), cursor.y);
            // The radius is half the larger side after each side is divided by its own screen
            // dimension. On a 1000 x 500 screen a 20 x 10 touch gives 0.02 both ways, so 0.01.
            EXPECT_FLOAT_EQ(asFloat(ptr.args[7]), 0.5f * std::max(20.0f / kWidth, 10.0f / kHeight));  // radius
            EXPECT_EQ(asFloat(ptr.args[9]), cursor.motionX);
            EXPECT_EQ(asFloat(ptr.args[10]), cursor.motionY);
            EXPECT_EQ(asFloat(ptr.args[12]), cursor.acceleration);
        }
    }
}

// A TUIO 2.0 source reads name:instance@address, with the process id as instance. A ':' or '@'
// inside the name would shift those parts, so both become '_', while the space and the dot stay.
TEST(OVTUIO2SourceStringTest, NameInstanceAndAddressWithTheSeparatorsKeptOutOfTheName) {
    const std::string source = OVTUIO2SourceString("A:b@c 1.0");
    const std::string prefix = "A_b_c 1.0:" + std::to_string(::getpid()) + "@";
    // rfind with position 0 can match only at the start, which makes this a starts-with test.
    ASSERT_EQ(source.rfind(prefix, 0), 0u) << source;
    // The prefix ends in '@', so a reader that splits at the first '@' finds the address right
    // behind it.
    EXPECT_EQ(source.find('@'), prefix.size() - 1);
}

// Keep-alives: TUIO 1.1 marks them with fseq -1, TUIO 2.0 repeats the last
// frame id (a client takes only rising ids, a late joiner takes the repeat).
TEST(OVTUIOProfileKeepAliveTest, FrameNumberPerProfile) {
    for (OVTUIOProfile profile : kOVTUIOProfiles) {
        const auto writer = OVMakeTUIOFrameWriter(profile);
        // 0xFFFFFFFF is -1 once written as an int32, the fseq of a TUIO 1.1 keep-alive.
        EXPECT_EQ(writer->keepAliveFrameNumber(1234), profile == OVTUIOProfile::tuio2 ? 1234u : 0xFFFFFFFFu)
            << OVTUIOProfileName(profile);
        // Each profile's name must lead back to that same profile, so a name that was written out
        // can be read in again.
        EXPECT_EQ(OVTUIOProfileNamed(OVTUIOProfileName(profile)), profile);
    }
    // An unknown name gives no value rather than falling back to some default profile.
    EXPECT_EQ(OVTUIOProfileNamed("tuio"), std::nullopt);
    EXPECT_EQ(OVTUIOProfileNamed("2DCUR"), OVTUIOProfile::cursor2D);  // letter case aside
}

} // namespace
