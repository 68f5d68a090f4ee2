// Our bytes read by OSC implementations we did not write: liblo for messages,
// oscpack for whole (and nested) bundles.

#include "LWOSC/LWOSCBundle.h"
#include "LWOSC/LWOSCMessage.h"

#include <gtest/gtest.h>
#include <lo/lo.h>
#include <osc/OscReceivedElements.h>

#include <cstring>
#include <string>

namespace {

// liblo's argument pointers are only 4-byte aligned inside the message, so
// read them as bytes rather than through the lo_arg union.
template <class T>
T loValue(const lo_arg* arg) {
    // T must be trivially copyable. liblo has already put the numbers in host byte order when it
    // decoded the message, so a plain copy gives the value.
    T value;
    std::memcpy(&value, static_cast<const void*>(arg), sizeof value);
    return value;
}
// A string argument's characters start at the argument pointer itself, so no copy is needed; the
// result lives as long as the decoded message.
const char* loString(const lo_arg* arg) { return reinterpret_cast<const char*>(arg); }

// One argument of each kind, with a second string at the end, so a wrong size for any of them
// shifts what the peers read after it. Both peers must see the type tags "sifbs".
LWOSCMessageRef mixedMessage() {
    auto message = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/test/mixed"));
    message->attachArgument(LWOSCArgument::argumentWithString("a longer string argument"));
    // The smallest int, written as a difference because 2147483648 does not fit an int literal.
    message->attachArgument(LWOSCArgument::argumentWithInt(-2147483647 - 1));
    message->attachArgument(LWOSCArgument::argumentWithFloat(-0.125f));
    const std::uint8_t blob[] = {9, 8, 7, 6, 5};
    message->attachArgument(LWOSCArgument::argumentWithDataBlob(blob));
    // An empty string still takes four zero bytes; as the last argument it also checks the end of
    // the message.
    message->attachArgument(LWOSCArgument::argumentWithString(""));
    return message;
}

TEST(LWOSCPeerDecoding, LibloReadsEveryArgumentOfAMessage) {
    LWOSCData bytes = mixedMessage()->packetizedData();
    int result = 0;
    lo_message decoded = lo_message_deserialise(bytes.data(), bytes.size(), &result);
    // Stops here on failure, since the calls below would use a null message; result then holds
    // liblo's error code.
    ASSERT_NE(decoded, nullptr) << "liblo error " << result;
    // Reads the path from our raw bytes, not from the decoded message.
    EXPECT_STREQ(lo_get_path(bytes.data(), static_cast<ssize_t>(bytes.size())), "/test/mixed");
    EXPECT_STREQ(lo_message_get_types(decoded), "sifbs");
    lo_arg** argv = lo_message_get_argv(decoded);
    EXPECT_STREQ(loString(argv[0]), "a longer string argument");
    EXPECT_EQ(loValue<std::int32_t>(argv[1]), -2147483647 - 1);
    EXPECT_EQ(loValue<float>(argv[2]), -0.125f);
    // The size is that of the data, 5, without the three padding bytes that follow it.
    ASSERT_EQ(lo_blob_datasize(reinterpret_cast<lo_blob>(argv[3])), 5u);
    EXPECT_EQ(std::memcmp(lo_blob_dataptr(reinterpret_cast<lo_blob>(argv[3])), "\x09\x08\x07\x06\x05", 5), 0);
    EXPECT_STREQ(loString(argv[4]), "");
    lo_message_free(decoded);
}

TEST(LWOSCPeerDecoding, OscpackReadsANestedBundle) {
    auto inner = LWOSCBundle::bundleWithTimestamp(0.5);
    inner->attachPacket(mixedMessage());
    auto outer = LWOSCBundle::bundleWithTimestamp(0.0);
    auto first = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/first"));
    outer->attachPacket(first);
    outer->attachPacket(inner);
    LWOSCData bytes = outer->packetizedData();

    // oscpack reads in place and keeps pointers into the buffer, so bytes must outlive the packet
    // and all that is made from it.
    osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
    ASSERT_TRUE(packet.IsBundle());
    osc::ReceivedBundle bundle(packet);
    // The upper 32 bits are the seconds and the lower 32 the fraction; the inner bundle's 0.5 s
    // therefore shows as 0x80000000 in the lower half.
    EXPECT_EQ(bundle.TimeTag(), 0xbdfa470000000000ull);
    ASSERT_EQ(bundle.ElementCount(), 2u);
    auto element = bundle.ElementsBegin();
    ASSERT_TRUE(element->IsMessage());
    osc::ReceivedMessage bare(*element);
    EXPECT_STREQ(bare.AddressPattern(), "/first");
    // This message carries no type tag block at all, which oscpack must accept as no arguments.
    EXPECT_EQ(bare.ArgumentCount(), 0u);

    ++element;
    ASSERT_TRUE(element->IsBundle());
    osc::ReceivedBundle nested(*element);
    EXPECT_EQ(nested.TimeTag(), 0xbdfa470080000000ull);
    ASSERT_EQ(nested.ElementCount(), 1u);
    osc::ReceivedMessage message(*nested.ElementsBegin());
    EXPECT_STREQ(message.AddressPattern(), "/test/mixed");
    EXPECT_STREQ(message.TypeTags(), "sifbs");
    // The As calls check the type tag and throw on a mismatch, so the arguments have to be read in
    // the order they were attached.
    auto arg = message.ArgumentsBegin();
    EXPECT_STREQ((arg++)->AsString(), "a longer string argument");
    EXPECT_EQ((arg++)->AsInt32(), -2147483647 - 1);
    EXPECT_EQ((arg++)->AsFloat(), -0.125f);
    const void* blobData = nullptr;
    osc::osc_bundle_element_size_t blobSize = 0;
    (arg++)->AsBlob(blobData, blobSize);
    EXPECT_EQ(blobSize, 5);
    EXPECT_STREQ((arg++)->AsString(), "");
    // Reaching the end exactly shows that no argument is left over.
    EXPECT_TRUE(arg == message.ArgumentsEnd());
}

TEST(LWOSCPeerDecoding, OscpackReadsTheImmediateTimeTag) {
    auto bundle = LWOSCBundle::bundleWithTimestamp(std::nullopt);
    // An element is needed because a bundle without any encodes to no bytes.
    bundle->attachPacket(mixedMessage());
    LWOSCData bytes = bundle->packetizedData();
    // The packet may be a temporary: the bundle keeps pointers into bytes, not into the packet.
    osc::ReceivedBundle decoded(osc::ReceivedPacket(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<osc::osc_bundle_element_size_t>(bytes.size())));
    EXPECT_EQ(decoded.TimeTag(), 1u);
}

} // namespace

namespace {

// Many arguments, attached as objects and as values, mixed.
TEST(LWOSCPeerDecoding, LibloReadsAMessageWithManyMixedArguments) {
    auto message = LWOSCMessage::messageWithLWOSCAddress(LWOSCAddress::addressWithString("/many"));
    std::string expectedTypes;
    for (int i = 0; i < 21; ++i) {
        // The three ways alternate: 0, 3, 6 and so on as int objects, 1, 4, 7 as int values, 2, 5,
        // 8 as float values. Quarters are exact in a float, so the checks below can compare for
        // equality.
        if (i % 3 == 0) message->attachArgument(LWOSCArgument::argumentWithInt(i));
        else if (i % 3 == 1) message->attachIntValue(i);
        else message->attachFloatValue(static_cast<float>(i) / 4);
        expectedTypes.push_back(i % 3 == 2 ? 'f' : 'i');
    }
    LWOSCData bytes = message->packetizedData();
    // 8 bytes of address, 24 for the comma, 21 tags and terminator, and 21 times 4 of arguments:
    // 116.
    ASSERT_EQ(bytes.size(), message->encodedSize());
    int result = 0;
    lo_message decoded = lo_message_deserialise(bytes.data(), bytes.size(), &result);
    ASSERT_NE(decoded, nullptr) << "liblo error " << result;
    EXPECT_EQ(lo_message_get_types(decoded), expectedTypes);
    lo_arg** argv = lo_message_get_argv(decoded);
    for (int i = 0; i < 21; ++i) {
        if (i % 3 == 2) EXPECT_EQ(loValue<float>(argv[i]), static_cast<float>(i) / 4) << i;
        else EXPECT_EQ(loValue<std::int32_t>(argv[i]), i) << i;
    }
    lo_message_free(decoded);
    auto objects = message->arguments();
    ASSERT_EQ(objects.size(), 21u);
    // 20 % 3 is 2, so the last argument is the float 20 / 4.
    EXPECT_EQ(objects[20]->floatValue(), 5.0f);
    EXPECT_EQ(message->packetizedData(), bytes) << "making the objects changes no byte";
}

} // namespace
