// Host-name resolution on arbitrary names: OVIPSocket::resolveName must answer
// an address or a refusal, never crash, and agree with itself on the dotted
// text of what it found.
//
// The run never asks a name server: this program defines getaddrinfo itself
// (it wins over the C library's for our statically linked code). It passes to
// the real resolver only numeric names (AI_NUMERICHOST) and names that
// /etc/hosts maps to an IPv4 address, which the "files" source answers before
// any other; every other name is refused as unknown. A self-check at start-up
// aborts the run if the interposition is not in effect.
#include "framework/net/OVIPSocket.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

std::atomic<unsigned long> interposedCalls{0};

const std::set<std::string>& hostsFileIPv4Names() {
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        std::ifstream hosts("/etc/hosts");
        for (std::string line; std::getline(hosts, line);) {
            std::istringstream fields(line.substr(0, line.find('#')));
            std::string address, name;
            in_addr parsed{};
            if (!(fields >> address) || ::inet_pton(AF_INET, address.c_str(), &parsed) != 1) continue;
            while (fields >> name) found.insert(name);
        }
        return found;
    }();
    return names;
}

GetAddrInfo realGetAddrInfo() {
    static const GetAddrInfo real = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (real == nullptr) std::abort();
    return real;
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    interposedCalls.fetch_add(1);
    if (node == nullptr) return EAI_NONAME;
    addrinfo numeric{};
    if (hints != nullptr) numeric = *hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    int status = realGetAddrInfo()(node, service, &numeric, res);
    if (status == 0) return 0;
    if (hints != nullptr && hints->ai_family == AF_INET && hostsFileIPv4Names().count(node) != 0)
        return realGetAddrInfo()(node, service, hints, res);
    return EAI_NONAME;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    uint32_t address = 0;
    const unsigned long before = interposedCalls.load();
    if (OVIPSocket::resolveName("interposition-self-check.invalid", &address) || interposedCalls.load() == before) {
        std::fprintf(stderr, "getaddrinfo is not interposed: refusing to fuzz name resolution\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    uint32_t address = 0xA5A5A5A5u;
    const bool found = OVIPSocket::resolveName(name, &address);
    if (!found) {
        if (address != 0xA5A5A5A5u) __builtin_trap();   // a refusal leaves the out-value alone
        return 0;
    }
    // What was found reads back as dotted text that resolves to the same address.
    const std::string dotted = OVIPSocket::stringFromIPAddress(address);
    uint32_t again = 0;
    if (!OVIPSocket::resolveName(dotted, &again) || again != address) __builtin_trap();
    // A null out-parameter is allowed and gives the same answer.
    if (!OVIPSocket::resolveName(name, nullptr)) __builtin_trap();
    return 0;
}
