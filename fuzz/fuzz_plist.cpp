// The defaults property-list reader on arbitrary bytes: it must answer a
// dictionary or no value, and never crash.
#include "platform/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string xml(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto dict = platform::UserDefaults::parsePropertyList(xml, &error);
    if (!dict && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
