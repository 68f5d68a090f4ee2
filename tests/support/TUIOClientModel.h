#pragma once
// What a TUIO 1.1 client that follows the frame sequence numbers sees of
// /tuio/2Dcur: the reference client's rules as a small model, fed with real
// datagrams and decoded by oscpack (not our encoder). A frame's messages are
// applied when its fseq arrives: a frame with fseq <= 0 is always applied and
// leaves the highest number alone; one with fseq > 0 is applied when it is
// >= the highest seen (an equal fseq is the next part of a split frame) or
// more than 100 below it, and dropped as late otherwise. A cursor is added by
// its first set in an applied frame (an alive id alone adds nothing) and
// removed by the first applied alive list without it. A datagram over the
// reference client's 4,096-byte receive buffer ends that client: it is
// counted in `tooLong` and read no further.

#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class TUIOClientModel {
public:
    static constexpr std::size_t kReceiveBufferSize = 4096;

    // "alive 1 2, set 2, fseq 17": one datagram's 2Dcur content, for messages.
    static std::string describe(const std::vector<std::uint8_t>& bytes) {
        std::string alive = "alive", sets = "set", fseq = "fseq";
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        if (!packet.IsBundle()) return "not a bundle";
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            osc::ReceivedMessage message(*e);
            auto arg = message.ArgumentsBegin();
            const std::string command = (arg++)->AsString();
            if (command == "alive")
                for (; arg != message.ArgumentsEnd(); ++arg) alive += " " + std::to_string(arg->AsInt32());
            if (command == "set") sets += " " + std::to_string(arg->AsInt32());
            if (command == "fseq") fseq += " " + std::to_string(arg->AsInt32());
        }
        return alive + ", " + sets + ", " + fseq;
    }

    // One datagram as it arrived; answers whether the frame was applied.
    bool receive(const std::vector<std::uint8_t>& bytes) {
        if (bytes.size() > kReceiveBufferSize) {
            ++tooLong;
            return false;
        }
        osc::ReceivedPacket packet(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        if (!packet.IsBundle()) return false;
        std::vector<std::int32_t> alive;
        std::map<std::int32_t, std::pair<float, float>> sets;
        std::int32_t fseq = 0;
        osc::ReceivedBundle bundle(packet);
        for (auto e = bundle.ElementsBegin(); e != bundle.ElementsEnd(); ++e) {
            osc::ReceivedMessage message(*e);
            auto arg = message.ArgumentsBegin();
            const std::string command = arg->AsString();
            ++arg;
            if (command == "alive") {
                for (; arg != message.ArgumentsEnd(); ++arg) alive.push_back(arg->AsInt32());
            } else if (command == "set") {
                const std::int32_t id = (arg++)->AsInt32();
                const float x = (arg++)->AsFloat();
                sets[id] = {x, arg->AsFloat()};
            } else if (command == "fseq") {
                fseq = arg->AsInt32();
            }
        }
        if (fseq > 0 && highest && fseq < *highest && fseq >= *highest - 100) {
            ++dropped;
            return false;
        }
        if (fseq > 0) highest = fseq;
        apply(alive, sets);
        return true;
    }

    std::map<std::int32_t, std::pair<float, float>> cursors;   // alive now, with their positions
    int added = 0, removed = 0, dropped = 0, tooLong = 0;
    // Every cursor added, in order: session id and where its first set put it.
    std::vector<std::pair<std::int32_t, std::pair<float, float>>> additions;
    std::optional<std::int32_t> highest;

private:
    void apply(const std::vector<std::int32_t>& alive, const std::map<std::int32_t, std::pair<float, float>>& sets) {
        for (auto it = cursors.begin(); it != cursors.end();) {
            if (std::find(alive.begin(), alive.end(), it->first) == alive.end()) {
                it = cursors.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        // A cursor is added by its first set: an alive id that no set has
        // described yet is not a cursor to this client.
        for (std::int32_t id : alive) {
            auto set = sets.find(id);
            if (set == sets.end()) continue;
            if (cursors.count(id) == 0) {
                ++added;
                additions.emplace_back(id, set->second);
            }
            cursors[id] = set->second;
        }
    }
};


} // namespace testing_support
