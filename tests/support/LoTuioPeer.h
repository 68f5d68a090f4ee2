#pragma once
// Test peers for the OSC output: a liblo server (an OSC implementation we did
// not write) that decodes every bundle reaching it, and a raw UDP socket on
// 127.0.0.1 that keeps the exact bytes of every datagram.
//
// Both are polled without blocking from the test's main thread (inside
// spinUntil predicates), so no thread of their own is involved.

#include "tests/support/Loopback.h"

#include <lo/lo.h>


#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace osc_test {

using OscValue = std::variant<std::int32_t, float, std::string>;

struct DecodedMessage {
    std::string path;
    std::string types;
    std::vector<OscValue> args;
};

struct DecodedBundle {
    lo_timetag time{};
    std::vector<DecodedMessage> messages;
};

// liblo binds its server to the wildcard address; the tests send to it at
// 127.0.0.1 and the port liblo picked.
class LoTuioServer {
public:
    // `protocol` LO_TCP: a TCP server reading OSC 1.0 stream framing; `port`
    // as liblo takes it (null: one it picks).
    explicit LoTuioServer(int protocol = LO_UDP, const char* port = nullptr) {
        _server = lo_server_new_with_proto(port, protocol, &LoTuioServer::onError);
        if (_server == nullptr) return;
        lo_server_add_bundle_handlers(_server, &LoTuioServer::onBundleStart, &LoTuioServer::onBundleEnd, this);
        lo_server_add_method(_server, nullptr, nullptr, &LoTuioServer::onMessage, this);
    }
    // A server that has joined `group` (a multicast address) on `port`.
    LoTuioServer(const char* group, std::uint16_t port) {
        const std::string service = std::to_string(port);
        _server = lo_server_new_multicast(group, service.c_str(), &LoTuioServer::onError);
        if (_server == nullptr) return;
        lo_server_add_bundle_handlers(_server, &LoTuioServer::onBundleStart, &LoTuioServer::onBundleEnd, this);
        lo_server_add_method(_server, nullptr, nullptr, &LoTuioServer::onMessage, this);
    }
    ~LoTuioServer() {
        if (_server != nullptr) lo_server_free(_server);
    }
    LoTuioServer(const LoTuioServer&) = delete;
    LoTuioServer& operator=(const LoTuioServer&) = delete;

    bool isValid() const { return _server != nullptr; }
    std::uint16_t port() const { return static_cast<std::uint16_t>(lo_server_get_port(_server)); }

    // Dispatches every datagram waiting now.
    void poll() {
        while (lo_server_recv_noblock(_server, 0) > 0) {
        }
    }

    const std::vector<DecodedBundle>& bundles() const { return _bundles; }
    // Messages that arrived outside any bundle (none are expected).
    int looseMessages() const { return _looseMessages; }

private:
    static void onError(int, const char*, const char*) {}
    template <typename T>
    static T read(const char* raw) {
        T value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }

    static int onBundleStart(lo_timetag time, void* self) {
        auto* me = static_cast<LoTuioServer*>(self);
        me->_bundles.push_back(DecodedBundle{time, {}});
        me->_inBundle = true;
        return 0;
    }
    static int onBundleEnd(void* self) {
        static_cast<LoTuioServer*>(self)->_inBundle = false;
        return 0;
    }
    static int onMessage(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self) {
        auto* me = static_cast<LoTuioServer*>(self);
        DecodedMessage message{path, types, {}};
        // liblo's argument pointers point into the datagram, 4-byte aligned
        // only: read them bytewise rather than through the 8-byte union.
        for (int i = 0; i < argc; ++i) {
            const auto* raw = reinterpret_cast<const char*>(argv[i]);
            switch (types[i]) {
            case 'i': message.args.emplace_back(read<std::int32_t>(raw)); break;
            case 'f': message.args.emplace_back(read<float>(raw)); break;
            case 's': message.args.emplace_back(std::string(raw)); break;
            default: message.args.emplace_back(std::string("<unexpected type>")); break;
            }
        }
        if (me->_inBundle && !me->_bundles.empty()) {
            me->_bundles.back().messages.push_back(std::move(message));
        } else {
            ++me->_looseMessages;
        }
        return 0;
    }

    lo_server _server = nullptr;
    std::vector<DecodedBundle> _bundles;
    bool _inBundle = false;
    int _looseMessages = 0;
};

// A UDP socket on 127.0.0.1 that keeps the exact bytes of every datagram.
using RawUdpReceiver = testing_support::UdpPeer;

} // namespace osc_test
