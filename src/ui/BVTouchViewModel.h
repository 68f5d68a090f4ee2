#pragma once
// What the main window's touch view draws, from the frames that went out:
// every living touch at its sent position with a short trail of the
// positions before, and every ended touch fading out where it was last sent.
// Plain data, no drawing. Main thread (it is not synchronised).

#include "src/chain/BVTouchFrameSlot.h"

#include <cstdint>
#include <vector>

struct BVTouchViewItem {
    std::int32_t sessionID = -1;
    float x = 0, y = 0;              // TUIO position, 0..1
    std::uint32_t source = 0;        // the TUIO source, whose session ids are its own
    std::vector<BVTouchPoint> trail;  // older positions, oldest first
    double opacity = 1.0;             // 1 while living, falling to 0 once ended
    bool ended = false;
};

class BVTouchViewModel {
public:
    static constexpr std::size_t kTrailLength = 12;
    static constexpr double kFadeSeconds = 0.6;

    // A frame at time `now` (seconds, any monotonic clock), the touches of
    // every source (a touch is its source and session id): touches absent
    // from it end; a session id seen again after it ended is a new touch.
    // Answers whether anything the view draws changed (a frame that repeats
    // the last, with nothing fading, changes nothing).
    bool applyFrame(const BVTouchSnapshot& frame, double now);
    // Drops ended touches that have faded out by `now` and sets every
    // fading opacity. Answers whether anything changed.
    bool advance(double now);

    const std::vector<BVTouchViewItem>& items() const { return _items; }
    bool isEmpty() const { return _items.empty(); }
    // Some touch is still fading: the view keeps repainting.
    bool isFading() const;

private:
    std::vector<BVTouchViewItem> _items;
    std::vector<double> _endedAt;  // parallel to _items
};
