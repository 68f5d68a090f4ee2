/*
 * Collects packets under one time stamp and encodes them as a single OSC bundle. Encoding is
 * recursive: encodedSize and encodeInto call the same methods on each element, so nested bundles
 * need no special case. Both walk the same list and must agree byte for byte, since the buffer is
 * sized from the first and filled by the second.
 */
#include "LWOSC/LWOSCBundle.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t kHeaderSize = 16;   // "#bundle\0" and the time tag
constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

// A date as "2001-01-01 00:00:00 +0000" (UTC, whole seconds).
std::string dateText(double date) {
    using namespace std::chrono;
    if (!std::isfinite(date)) return "(invalid date)";
    constexpr long long kUnixTo2001 = 978307200;
    // floor, not truncation, keeps dates before 2001 in the right second: -0.5 becomes -1, which
    // prints as 2000-12-31 23:59:59. The day below is floored for the same reason, so secondOfDay
    // stays within 0 to 86399.
    auto unixSeconds = static_cast<long long>(std::floor(date)) + kUnixTo2001;
    auto day = static_cast<long long>(std::floor(static_cast<double>(unixSeconds) / 86400.0));
    long long secondOfDay = unixSeconds - day * 86400;
    year_month_day ymd{sys_days{days{day}}};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld +0000", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secondOfDay / 3600,
                  secondOfDay / 60 % 60, secondOfDay % 60);
    return text;
}

} // namespace

LWOSCBundleRef LWOSCBundle::bundleWithTimestamp(std::optional<double> aDate) {
    return std::make_shared<LWOSCBundle>(aDate);
}

void LWOSCBundle::attachPacket(LWOSCPacketRef aPacket) {
    // A bundle that held itself would make encodedSize and encodeInto recurse without end, and its
    // reference to itself would keep it alive forever.
    if (aPacket && aPacket.get() != this) _packets.push_back(std::move(aPacket));
}

void LWOSCBundle::acceptObject(const LWOSCObjectRef& anObject) {
    if (auto packet = std::dynamic_pointer_cast<LWOSCPacket>(anObject)) attachPacket(std::move(packet));
}

std::vector<LWOSCObjectRef> LWOSCBundle::attachedObjects() const {
    return std::vector<LWOSCObjectRef>(_packets.begin(), _packets.end());
}

std::size_t LWOSCBundle::encodedSize() const {
    if (_packets.empty()) return 0;
    std::size_t size = kHeaderSize;
    // The 4 is the element's length field. A bundle with one message "/a" without arguments takes
    // 16 + 4 + 4 = 24 bytes.
    for (const LWOSCPacketRef& packet : _packets) size += 4 + packet->encodedSize();
    return size;
}

std::uint8_t* LWOSCBundle::encodeInto(std::uint8_t* out) const {
    if (_packets.empty()) return out;
    std::memcpy(out, kBundleTag, sizeof kBundleTag);
    std::uint64_t timeTag = _timeStamp ? LWOSCDataUtilities::ntpTimeTagFromDate(*_timeStamp) : kLWOSCImmediateTimeTag;
    out = LWOSCDataUtilities::writeUInt64(out + sizeof kBundleTag, timeTag);
    for (const LWOSCPacketRef& packet : _packets) {
        // The length is filled in after the element is written, from the distance the pointer
        // moved, which avoids a second size pass. The field itself is not counted: an element that
        // writes nothing gets length 0.
        std::uint8_t* lengthField = out;
        out = packet->encodeInto(out + 4);
        LWOSCDataUtilities::writeUInt32(lengthField, static_cast<std::uint32_t>(out - lengthField - 4));
    }
    return out;
}

std::string LWOSCBundle::stringRepresentation() const {
    std::string text = "BUNDLE:\ntime: ";
    text += _timeStamp ? dateText(*_timeStamp) : std::string("(null)");
    for (const LWOSCPacketRef& packet : _packets) {
        text += "\n---\n";
        text += packet->stringRepresentation();
    }
    return text;
}
