/*
 * Builds messages, arguments and bundles through their factories and compares the encoded bytes
 * with literals worked out by hand. Around that it checks which objects may be attached, how an
 * argument's type and bytes relate, and the debugging texts. Several tests change an object after
 * it was encoded and encode it again, so stale results would show. The small fseq message serves
 * as the standard element for the bundle tests.
 */
#include "LWOSC/LWOSCBundle.h"
#include "LWOSC/LWOSCMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LWOSCData bytesOf(std::initializer_list<int> values) {
    LWOSCData data;
    for (int v : values) data.push_back(static_cast<std::uint8_t>(v));
    return data;
}

// Encodes to 28 bytes for any frame number, a size the bundle tests rely on.
LWOSCMessageRef fseqMessage(std::int32_t frame) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/tuio/2Dcur"));
    message->attachArgument(LWOSCArgument::argumentWithString("fseq"));
    message->attachArgument(LWOSCArgument::argumentWithInt(frame));
    return message;
}

TEST(LWOSCMessage, FseqMessageIsTheGolden28Bytes) {
    // The 11 address characters and a zero take 12 bytes, ",si" takes 4, "fseq" takes 8 because
    // its zero needs a block of its own, and the int takes 4: 28 in all.
    EXPECT_EQ(fseqMessage(5)->packetizedData(),
              bytesOf({0x2f, 0x74, 0x75, 0x69, 0x6f, 0x2f, 0x32, 0x44, 0x63, 0x75, 0x72, 0x00,
                       0x2c, 0x73, 0x69, 0x00,
                       0x66, 0x73, 0x65, 0x71, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x05}));
}

TEST(LWOSCMessage, AddressesAndTypeTagsArePaddedLikeStrings) {
    auto bare = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/abc"));
    EXPECT_EQ(bare->typeTagString(), ",");
    // Without arguments the type tag block is left out of the bytes, although typeTagString still
    // answers ",".
    EXPECT_EQ(bare->packetizedData(), bytesOf({'/', 'a', 'b', 'c', 0, 0, 0, 0}));

    auto empty = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithArray({}));
    EXPECT_EQ(empty->address()->address(), "");
    EXPECT_EQ(empty->packetizedData(), bytesOf({0, 0, 0, 0}));

    auto three = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/a"));
    three->attachArguments({LWOSCArgument::argumentWithInt(1), LWOSCArgument::argumentWithFloat(0.25f),
                            LWOSCArgument::argumentWithString("s")});
    // ",ifs" fills four bytes, so its terminator adds four more and the tag block takes 8.
    EXPECT_EQ(three->typeTagString(), ",ifs");
    EXPECT_EQ(three->packetizedData(), bytesOf({'/', 'a', 0, 0, ',', 'i', 'f', 's', 0, 0, 0, 0, 0, 0, 0, 1,
                                                0x3e, 0x80, 0, 0, 's', 0, 0, 0}));
    EXPECT_EQ(LWOSCAddress::addressWithArray({"tuio", "2Dcur"})->address(), "/tuio/2Dcur");
    // The two UTF-8 bytes of the accented letter become a single '?', which leaves 5 characters
    // padded to 8.
    EXPECT_EQ(LWOSCAddress::addressWithString("/caf\xc3\xa9")->packetizedData(), bytesOf({'/', 'c', 'a', 'f', '?', 0, 0, 0}));
}

TEST(LWOSCMessage, AbsentInputsGiveNoObjects) {
    EXPECT_EQ(LWOSCMessage::messageWithLWOSCAddress(nullptr), nullptr);
    // The cast gives the null the type of a C string, so that the overload for those is the one
    // tested.
    EXPECT_EQ(LWOSCAddress::addressWithString(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(LWOSCArgument::argumentWithString(static_cast<const char*>(nullptr)), nullptr);
}

TEST(LWOSCMessage, AttachObjectTakesArgumentsOnlyAndKeepsOrder) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/x"));
    auto a = LWOSCArgument::argumentWithInt(1);
    auto b = LWOSCArgument::argumentWithInt(2);
    message->attachObject(a);
    message->attachObject(LWOSCBundle::bundleWithTimestamp(0.0));  // no place in a message
    message->attachObject(nullptr);
    // Attaches a second time an object the message already holds; duplicates are kept, each in its
    // own place.
    message->attachObjects({b, a});
    auto attached = message->attachedObjects();
    ASSERT_EQ(attached.size(), 3u);
    EXPECT_EQ(attached[0], a);
    EXPECT_EQ(attached[1], b);
    EXPECT_EQ(attached[2], a);
    EXPECT_EQ(message->typeTagString(), ",iii");
}

TEST(LWOSCArgument, GettersReinterpretTheBytesWhateverTheType) {
    // 1065353216 is 0x3f800000, the bit pattern of 1.0f, so the float getter reads the same four
    // bytes without converting the number.
    auto i = LWOSCArgument::argumentWithInt(1065353216);
    EXPECT_EQ(i->type(), 'i');
    EXPECT_EQ(i->floatValue(), 1.0f);
    auto f = LWOSCArgument::argumentWithFloat(1.0f);
    EXPECT_EQ(f->intValue(), 1065353216);

    // Setters change type and bytes; a long string leaves the inline storage.
    auto a = LWOSCArgument::argumentWithInt(7);
    std::string longText(40, 'x');
    a->setStringValue(longText);
    EXPECT_EQ(a->type(), 's');
    // 40 is a multiple of four, so the terminator adds a whole block: 44 bytes.
    EXPECT_EQ(a->data().size(), 44u);
    EXPECT_EQ(a->stringValue(), longText);
    a->setFloatValue(-2.0f);
    EXPECT_EQ(a->data().size(), 4u);
    EXPECT_EQ(a->floatValue(), -2.0f);

    auto blob = LWOSCArgument::argumentWithDataBlob(bytesOf({1, 2, 3, 4, 5}));
    // 4 bytes of length, 5 of data and 3 of padding. The getter below uses the length to leave the
    // padding out.
    EXPECT_EQ(blob->packetizedData(), bytesOf({0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(blob->dataBlobValue(), bytesOf({1, 2, 3, 4, 5}));
    // Read as a blob, the block 'a' 'b' 0 0 is a length of 0x61620000 with no data behind it,
    // hence no value.
    EXPECT_EQ(LWOSCArgument::argumentWithString("ab")->dataBlobValue(), std::nullopt);

    auto raw = std::make_shared<LWOSCArgument>();
    raw->setType('i');
    raw->setData(bytesOf({0, 0, 1}));
    EXPECT_EQ(raw->intValue(), 0);  // too short for an int
}

TEST(LWOSCArgument, DescriptionsFollowTheType) {
    EXPECT_EQ(LWOSCArgument::argumentWithString("set")->description(), "s { set }");
    EXPECT_EQ(LWOSCArgument::argumentWithInt(-3)->description(), "i { -3 }");
    EXPECT_EQ(LWOSCArgument::argumentWithFloat(0.25f)->description(), "f { 0.250000 }");
    EXPECT_EQ(LWOSCArgument::argumentWithDataBlob(bytesOf({1, 2, 3, 4, 0xab}))->description(), "b { <01020304 ab> }");
    auto other = LWOSCArgument::argumentWithInt(1);
    // Changes the type alone; the four bytes of the int stay, but the description has no form for
    // 'd'.
    other->setType('d');
    EXPECT_EQ(other->description(), "no arg value");
}

TEST(LWOSCPacket, DebuggingTexts) {
    EXPECT_EQ(LWOSCPacket().stringRepresentation(), "abstract parent class: LWOSCPacket");
    EXPECT_TRUE(LWOSCPacket().packetizedData().empty());

    auto message = fseqMessage(5);
    EXPECT_EQ(message->stringRepresentation(), "MESSAGE:\naddress:/tuio/2Dcur\n types:,si\ns { fseq }\ni { 5 }");
    // 366 days after 2001-01-01 is 2002-01-02, and 3661.5 s is 01:01:01 with the half second
    // dropped from the text.
    auto bundle = LWOSCBundle::bundleWithTimestamp(86400.0 * 366 + 3661.5);
    bundle->attachPacket(message);
    EXPECT_EQ(bundle->stringRepresentation(),
              "BUNDLE:\ntime: 2002-01-02 01:01:01 +0000\n---\n" + message->stringRepresentation());
    EXPECT_EQ(LWOSCBundle::bundleWithTimestamp(std::nullopt)->stringRepresentation(), "BUNDLE:\ntime: (null)");
}

TEST(LWOSCBundle, HeaderTimeTagAndLengthPrefixedElements) {
    auto bundle = LWOSCBundle::bundleWithTimestamp(0.0);
    EXPECT_TRUE(bundle->packetizedData().empty()) << "a bundle without elements gives no bytes";

    auto message = fseqMessage(5);
    bundle->attachPacket(message);
    // An empty bundle encodes to no bytes, so as an element it leaves just its four-byte length of
    // zero.
    bundle->attachObject(LWOSCBundle::bundleWithTimestamp(1.0));  // empty: length 0
    LWOSCData bytes = bundle->packetizedData();
    // The "#bundle" string, the time tag of the reference date and the length of the first
    // element, 28.
    LWOSCData expected = bytesOf({'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0xbd, 0xfa, 0x47, 0, 0, 0, 0, 0, 0, 0, 0, 28});
    LWOSCData fseq = message->packetizedData();
    expected.insert(expected.end(), fseq.begin(), fseq.end());
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), bundle->encodedSize());

    // Without a time stamp: the immediate time tag.
    bundle->setTimeStamp(std::nullopt);
    LWOSCData immediate = bundle->packetizedData();
    // The time tag takes bytes 8 to 15, right after the 8 bytes of "#bundle".
    EXPECT_EQ(LWOSCData(immediate.begin() + 8, immediate.begin() + 16), bytesOf({0, 0, 0, 0, 0, 0, 0, 1}));

    // Attaching after an encoding changes the next encoding; a bundle cannot hold itself.
    bundle->attachPacket(bundle);
    bundle->attachPacket(fseqMessage(6));
    // Growth by one length and one 28-byte message shows that attaching the bundle to itself added
    // nothing; otherwise encoding would also recurse without end.
    EXPECT_EQ(bundle->packetizedData().size(), bytes.size() + 4 + 28);
}

TEST(LWOSCBundle, ReusedBufferGetsTheSameBytes) {
    auto bundle = LWOSCBundle::bundleWithTimestamp(12.5);
    bundle->attachPacket(fseqMessage(1));
    // Longer than the result and filled with 0xee, so both a size left too large and padding that
    // was not written as zero would show.
    LWOSCData buffer(1000, 0xee);
    bundle->packetizedDataInto(buffer);
    EXPECT_EQ(buffer, bundle->packetizedData());
}

} // namespace

namespace {

// Values attached as values encode exactly like argument objects, and are
// live argument objects of the message.
TEST(LWOSCMessage, ValuesAndObjectsEncodeAlike) {
    auto address = LWOSCAddress::addressWithString("/v");
    auto asObjects = LWOSCMessage::messageWithLWOSCAddress(address);
    auto asValues = LWOSCMessage::messageWithLWOSCAddress(address);
    const std::string longText(20, 'z');
    // Covers a negative int, a string whose length is a multiple of four, a non-ASCII string and
    // an empty one, where padding or replacement could differ between the two ways of attaching.
    asObjects->attachArguments({LWOSCArgument::argumentWithString("set"), LWOSCArgument::argumentWithInt(-7),
                                LWOSCArgument::argumentWithFloat(0.5f), LWOSCArgument::argumentWithString(longText),
                                LWOSCArgument::argumentWithString("caf\xc3\xa9"), LWOSCArgument::argumentWithString("")});
    asValues->attachStringValue("set");
    asValues->attachIntValue(-7);
    asValues->attachFloatValue(0.5f);
    asValues->attachStringValue(longText);
    asValues->attachStringValue("caf\xc3\xa9");
    asValues->attachStringValue("");
    EXPECT_EQ(asValues->packetizedData(), asObjects->packetizedData());
    EXPECT_EQ(asValues->typeTagString(), ",sifsss");
    EXPECT_EQ(asValues->stringRepresentation(), asObjects->stringRepresentation());

    auto arguments = asValues->arguments();
    ASSERT_EQ(arguments.size(), 6u);
    EXPECT_EQ(arguments[1]->intValue(), -7);
    // Repeated calls must return the same object; with a fresh one each time, the change made
    // below would be lost.
    EXPECT_EQ(asValues->arguments()[1], arguments[1]) << "made once";
    arguments[1]->setIntValue(9);
    auto changed = LWOSCMessage::messageWithLWOSCAddress(address);
    changed->attachArguments(asObjects->arguments());
    // Makes the same edit, -7 to 9, on arguments that began as objects. Equal bytes then show that
    // the setter on a value's object reaches the encoder.
    changed->arguments()[1]->setIntValue(9);
    EXPECT_EQ(asValues->packetizedData(), changed->packetizedData()) << "the object is live";
}

} // namespace
