#pragma once
// What one stream client (a Flash XML client, a WebSocket client, a TUIO/TCP
// client) gets when it cannot keep up with the frames. Every stream output
// keeps one policy per client and asks it, for each frame, what to do:
//
// - A client below its low-water mark that holds nothing back gets the frame
//   the output built once for all clients (SendShared).
// - A client that cannot take the frame holds it back: the newest alive list
//   replaces the older one, the touches that moved add up, the newest frame
//   number and time stamp stand (a redundant keep-alive's number stands only
//   where no real frame is held). As soon as it can take a frame again (the
//   next frame, or the transport's retry) it gets one frame built for it from
//   what it holds (SendBuilt): the newest state, every touch that moved since
//   the last frame it got. So a slow client never sees old positions queue up,
//   and the final state reaches it also when frames stop.
// - A client that has held a frame back for the stalled time is taken as gone
//   (Drop), as a broken connection is; until then it waits (Wait).
//
// The transport says whether the client can take a frame (its backlog below
// the low-water mark: the kernel's unsent bytes for a TCP socket, the
// WebSocket's unsent bytes) and writes whatever the decision names; the policy
// holds no socket and takes no lock.
//
// Threading: not synchronised; the transport calls it under the lock that
// guards its client (one thread at a time). Held-back frames copy the alive
// list (shared blob references), so no blob is kept longer than the client
// needs it.

#include "framework/blob/OVBlob.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

// The backlog under which a TCP client takes a frame: one or two frames of
// old data at most on a slow link.
inline constexpr std::size_t kOVSlowClientLowWaterBytes = 16 * 1024;
// How often a transport that has no readiness call of its own retries a
// held-back frame.
inline constexpr double kOVSlowClientRetrySeconds = 0.02;
// Held back this long without taking a frame: gone.
inline constexpr double kOVSlowClientStalledSeconds = 5.0;

class OVSlowClientPolicy {
public:
    enum class Decision {
        SendShared,  // write the frame built for every client
        SendBuilt,   // write the frame builtFrame() describes, built for this client
        Wait,        // nothing now; retry later
        Drop,        // the client is stalled: disconnect it
    };
    // One frame as an output hands it to its clients; only read during the call.
    struct Frame {
        const OVBlobArray& living;
        const OVBlobArray& moved;
        std::uint32_t frameNumber = 0;
        double timeStamp = 0;
        bool redundant = false;  // a keep-alive: its number does not replace a real frame's
    };
    // The frame to build after SendBuilt, valid until the next call.
    struct BuiltFrame {
        const OVBlobArray& living;
        const OVBlobArray& moved;  // the living touches that moved since the last frame it got, in alive order
        std::uint32_t frameNumber;
        double timeStamp;
        bool redundant;  // only keep-alives were held: `frameNumber` is theirs
    };

    explicit OVSlowClientPolicy(double stalledSeconds = kOVSlowClientStalledSeconds)
        : _stalledSeconds(stalledSeconds) {}

    // A new frame for this client; `canTake` is the transport's answer now,
    // `now` monotonic or wall seconds (the same clock on every call).
    Decision offer(const Frame& frame, bool canTake, double now);
    // The transport's retry (a timer, or the socket's "ready" call).
    Decision retry(bool canTake, double now);

    bool isHoldingBack() const { return _held.has_value(); }
    BuiltFrame builtFrame() const;
    // Frames this client could not take when they came.
    std::uint64_t framesHeldBack() const { return _framesHeldBack; }
    double stalledSeconds() const { return _stalledSeconds; }

private:
    struct Held {
        OVBlobArray living;
        std::set<std::int32_t> movedLabels;  // label numbers since the last frame it got
        std::uint32_t frameNumber = 0;
        bool hasRealFrame = false;
        double timeStamp = 0;
        double since = 0;  // when it first could not take a frame
    };
    void holdBack(const Frame& frame, double now);
    Decision decideHeld(bool canTake, double now);

    double _stalledSeconds;
    std::optional<Held> _held;
    OVBlobArray _builtLiving;  // what builtFrame() shows, kept for the buffers' reuse
    OVBlobArray _builtMoved;
    std::uint32_t _builtFrameNumber = 0;
    double _builtTimeStamp = 0;
    bool _builtRedundant = false;
    std::uint64_t _framesHeldBack = 0;
};
