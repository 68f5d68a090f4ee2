#pragma once
// What the TUIO 1.1 reference client keeps of a /tuio/2Dcur stream, modelled
// on the real bytes (decoded by oscpack, which we did not write): sources are
// kept apart by the whole source string; each source has its own highest
// frame number (a frame with fseq > 0 is dropped as late when it is below the
// highest by 100 or less; fseq <= 0 is always applied and leaves the highest
// alone) and its own cursors, which only that source's alive list removes.
// Two senders with the same source string are one source here, as there.
//
// Not thread-safe: fed from the test's main thread.

#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class TuioSourceClientModel {
public:
    struct Source {
        std::map<std::int32_t, std::pair<float, float>> cursors;  // alive now, last position
        std::optional<std::int32_t> highest;
        int added = 0, removed = 0, dropped = 0, frames = 0;
        std::vector<std::int32_t> frameNumbers;  // fseq of every applied frame
    };

    // One datagram as it arrived; answers the source string it named (empty
    // for a bundle without a source message), or nothing for a non-bundle.
    std::optional<std::string> receive(const std::vector<std::uint8_t>& bytes) {
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        if (!packet.IsBundle()) return std::nullopt;
        std::string source;
        std::vector<std::int32_t> alive;
        std::map<std::int32_t, std::pair<float, float>> sets;
        std::int32_t fseq = 0;
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            osc::ReceivedMessage message(*e);
            auto arg = message.ArgumentsBegin();
            if (arg == message.ArgumentsEnd()) continue;
            const std::string command = (arg++)->AsString();
            if (command == "source" && arg != message.ArgumentsEnd()) {
                source = arg->AsString();
            } else if (command == "alive") {
                for (; arg != message.ArgumentsEnd(); ++arg) alive.push_back(arg->AsInt32());
            } else if (command == "set") {
                const std::int32_t id = (arg++)->AsInt32();
                const float x = (arg++)->AsFloat();
                sets[id] = {x, arg->AsFloat()};
            } else if (command == "fseq") {
                fseq = arg->AsInt32();
            }
        }
        Source& state = sources[source];
        if (fseq > 0 && state.highest && fseq < *state.highest && fseq >= *state.highest - 100) {
            ++state.dropped;
            return source;
        }
        if (fseq > 0) state.highest = fseq;
        ++state.frames;
        state.frameNumbers.push_back(fseq);
        apply(state, alive, sets);
        return source;
    }

    // Cursors alive now over every source.
    std::size_t cursorCount() const {
        std::size_t count = 0;
        for (const auto& [name, source] : sources) count += source.cursors.size();
        return count;
    }

    std::map<std::string, Source> sources;

private:
    static void apply(Source& state, const std::vector<std::int32_t>& alive,
                      const std::map<std::int32_t, std::pair<float, float>>& sets) {
        for (auto it = state.cursors.begin(); it != state.cursors.end();) {
            if (std::find(alive.begin(), alive.end(), it->first) == alive.end()) {
                it = state.cursors.erase(it);
                ++state.removed;
            } else {
                ++it;
            }
        }
        for (std::int32_t id : alive) {
            if (state.cursors.count(id) == 0) ++state.added;
            auto set = sets.find(id);
            if (set != sets.end()) state.cursors[id] = set->second;
            else state.cursors.try_emplace(id, 0.0f, 0.0f);
        }
    }
};

} // namespace testing_support
