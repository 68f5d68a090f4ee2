#pragma once
// An OSC address pattern such as "/tuio/2Dcur". The address keeps its own copy
// of the text and, beside it, the text's wire form (ASCII, NUL-padded), so an
// address shared by every message of a run is converted once, not per message.

#include "LWOSC/LWOSCDataUtilities.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LWOSCAddress;
using LWOSCAddressRef = std::shared_ptr<LWOSCAddress>;

class LWOSCAddress {
public:
    // A null C string gives no address.
    static LWOSCAddressRef addressWithString(const char* addressString);
    static LWOSCAddressRef addressWithString(std::string_view addressString);
    // "/" and the component, for each component in order; no components give "".
    static LWOSCAddressRef addressWithArray(const std::vector<std::string>& addressArray);

    explicit LWOSCAddress(std::string_view address) { setAddress(address); }

    const std::string& address() const { return _address; }
    void setAddress(std::string_view address);

    LWOSCData packetizedData() const { return LWOSCData(_wire.begin(), _wire.end()); }
    std::size_t encodedSize() const { return _wire.size(); }
    std::uint8_t* encodeInto(std::uint8_t* out) const;

private:
    std::string _address;
    std::string _wire;
};
