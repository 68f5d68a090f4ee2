#pragma once
// The hand-over between the outputs and the main window's touch view: one
// slot holding only the latest frame that went out (never a queue), as the
// living touches with the position each was last sent at (TUIO x and y,
// 0..1). A frame that is overwritten before the view takes it is simply not
// drawn; the next one still holds every living touch where it was last sent.
//
// Threads: feed() runs on a distribution thread (one observer per output,
// each with its own Writer); take() runs on the main thread. The slot's mutex
// is a leaf lock held for a swap (lock order: a writer's, then the slot's); nothing is allocated while it is disabled,
// so a hidden or minimised window costs the outputs one relaxed load a frame.

#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct BVTouchPoint {
    std::int32_t sessionID = -1;
    float x = 0, y = 0;
    bool operator==(const BVTouchPoint&) const = default;
};
using BVTouchSnapshot = std::vector<BVTouchPoint>;

class BVTouchFrameSlot {
public:
    // One output's view of what it sent: the last sent position by session
    // id. Its own lock keeps apart the two runs of one distributor that may
    // overlap for a moment after a restart.
    struct Writer {
        std::mutex mutex;
        std::unordered_map<std::int32_t, BVTouchPoint> lastSent;  // guarded by mutex
    };

    // Distribution thread: records the frame (moved touches at their new
    // position, the other living ones where they were) as the latest.
    void feed(Writer& writer, const OVBlobArray& living, const OVBlobArray& moved);
    // Main thread: the latest frame if it is newer than `*generation`
    // (which is then advanced), else false.
    bool take(std::uint64_t* generation, BVTouchSnapshot* snapshot);

    // Called by feed() (on the distribution thread) when a frame arrives and
    // no wake-up is pending since the last take(): at most one wake-up is
    // outstanding, so a reader that sleeps costs the outputs nothing more.
    // Set before frames flow (main thread).
    void setWakeUp(std::function<void()> wakeUp) { _wakeUp = std::move(wakeUp); }

    // While disabled, feed() returns at once and keeps nothing.
    void setEnabled(bool enabled) { _enabled.store(enabled, std::memory_order_relaxed); }
    bool isEnabled() const { return _enabled.load(std::memory_order_relaxed); }

    // An observer for `distributor` that feeds this slot (held weakly).
    static OVTUIOTrackingDataDistributor::FrameObserver observerFor(const std::shared_ptr<BVTouchFrameSlot>& slot);

private:
    std::atomic<bool> _enabled{false};
    std::atomic<bool> _wakePending{false};
    std::function<void()> _wakeUp;
    mutable std::mutex _mutex;
    std::uint64_t _generation = 0;  // guarded by _mutex
    BVTouchSnapshot _latest;        // guarded by _mutex
};
using BVTouchFrameSlotRef = std::shared_ptr<BVTouchFrameSlot>;
