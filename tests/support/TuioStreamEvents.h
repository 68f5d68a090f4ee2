#pragma once
// A TUIO /tuio/2Dcur stream reduced to what a client acts on, to compare two
// streams (a session and its replay): per frame, the sessions that appeared,
// moved (a set message) and went away, each with the time its datagram
// arrived. Decoded by oscpack; keep-alive frames (fseq -1) add nothing new
// and are skipped. Not thread-safe: the test's main thread.

#include <osc/OscReceivedElements.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

struct TuioStreamEvent {
    enum class Kind { Down, Move, Up };
    Kind kind;
    std::int32_t session;
    float x = 0, y = 0;
    double time = 0;  // seconds, steady clock, when the datagram arrived
};

class TuioStreamEvents {
public:
    void receive(const std::vector<std::uint8_t>& bytes) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        if (!packet.IsBundle()) return;
        std::set<std::int32_t> alive;
        std::vector<TuioStreamEvent> sets;
        std::int32_t fseq = 0;
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            osc::ReceivedMessage message(*e);
            auto arg = message.ArgumentsBegin();
            if (arg == message.ArgumentsEnd()) continue;
            const std::string command = (arg++)->AsString();
            if (command == "alive") {
                for (; arg != message.ArgumentsEnd(); ++arg) alive.insert(arg->AsInt32());
            } else if (command == "set") {
                TuioStreamEvent event{TuioStreamEvent::Kind::Move, (arg++)->AsInt32()};
                event.x = (arg++)->AsFloat();
                event.y = arg->AsFloat();
                event.time = now;
                sets.push_back(event);
            } else if (command == "fseq") {
                fseq = arg->AsInt32();
            }
        }
        if (fseq == -1) return;
        for (std::int32_t id : _alive)
            if (!alive.count(id)) events.push_back({TuioStreamEvent::Kind::Up, id, 0, 0, now});
        for (TuioStreamEvent set : sets) {
            if (!_alive.count(set.session)) set.kind = TuioStreamEvent::Kind::Down;
            events.push_back(set);
        }
        _alive = alive;
    }
    bool idle() const { return _alive.empty(); }

    std::vector<TuioStreamEvent> events;

private:
    std::set<std::int32_t> _alive;
};

} // namespace testing_support
