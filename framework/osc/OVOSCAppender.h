#pragma once
// Appends OSC bundle elements to a buffer kept from frame to frame: clear()
// keeps the capacity, so once the buffer has grown to the largest frame,
// writing a frame allocates nothing. Each message is preceded by its length,
// as a bundle element is; endMessage() fills it in.
//
// Threading: not synchronised; one thread writes through one appender.

#include "LWOSC/LWOSCDataUtilities.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

class OVOSCAppender {
public:
    explicit OVOSCAppender(LWOSCData& buffer) : _buffer(buffer) {}

    void bundleHead(std::uint64_t timeTag) {
        _buffer.clear();
        string("#bundle");
        uint64(timeTag);
    }
    void beginMessage(std::string_view address) {
        _lengthAt = _buffer.size();
        uint32(0);
        string(address);
    }
    void endMessage() {
        LWOSCDataUtilities::writeUInt32(_buffer.data() + _lengthAt,
                                        static_cast<std::uint32_t>(_buffer.size() - _lengthAt - 4));
    }
    // A NUL-terminated string padded to four bytes.
    void string(std::string_view text) {
        const std::size_t at = _buffer.size();
        _buffer.resize(at + LWOSCDataUtilities::paddedStringSize(text.size()));
        LWOSCDataUtilities::writePaddedString(_buffer.data() + at, text.data(), text.size());
    }
    // A type tag string: ",", then `head`, then `repeat` times `each`.
    void typeTags(std::string_view head, char each = 'i', std::size_t repeat = 0) {
        const std::size_t at = _buffer.size();
        const std::size_t length = 1 + head.size() + repeat;
        _buffer.resize(at + LWOSCDataUtilities::paddedStringSize(length), 0);
        std::uint8_t* out = _buffer.data() + at;
        out[0] = ',';
        std::memcpy(out + 1, head.data(), head.size());
        std::memset(out + 1 + head.size(), each, repeat);
    }
    void int32(std::int32_t value) { uint32(static_cast<std::uint32_t>(value)); }
    void uint32(std::uint32_t value) {
        const std::size_t at = _buffer.size();
        _buffer.resize(at + 4);
        LWOSCDataUtilities::writeUInt32(_buffer.data() + at, value);
    }
    void uint64(std::uint64_t value) {
        const std::size_t at = _buffer.size();
        _buffer.resize(at + 8);
        LWOSCDataUtilities::writeUInt64(_buffer.data() + at, value);
    }
    // Bit for bit, NaN and infinities included.
    void float32(float value) { uint32(std::bit_cast<std::uint32_t>(value)); }
    void bytes(const std::uint8_t* data, std::size_t size) { _buffer.insert(_buffer.end(), data, data + size); }

private:
    LWOSCData& _buffer;
    std::size_t _lengthAt = 0;
};
