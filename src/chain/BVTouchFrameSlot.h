#pragma once
// The hand-over between the outputs and the main window's touch view: one
// slot holding only the latest frame that went out (never a queue), as the
// living touches with the position each was last sent at (TUIO x and y,
// 0..1). A frame that is overwritten before the view takes it is simply not
// drawn; the next one still holds every living touch where it was last sent.
//
// Each output records what it sent in a writer of its own (its last sent
// positions, in its living order, in buffers that are reused: nothing is
// allocated per frame once the touches are known); the slot only remembers
// which writer fed last. A writer keeps the latest frame of every TUIO
// source apart (each touch screen of the `sources` mode has its own), and
// the view gets the touches of all of them, source by source; a source whose
// last frame had no touch is dropped. The copy for the view is made by take(), at the
// view's rate, not by the outputs at theirs.
//
// Threads: feed() runs on the thread that sends an output's frame (its
// distribution thread, or the polling thread for an output that sends there;
// one observer per output, each with its own writer); take() runs on the main thread. Lock order: a
// writer's mutex, then the slot's (feed); take() holds the slot's alone, then
// the writer's alone, never both. Nothing is kept while the slot is
// disabled, so a hidden or minimised window costs the outputs one relaxed
// load a frame.

#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct BVTouchPoint {
    std::int32_t sessionID = -1;
    float x = 0, y = 0;
    std::uint32_t source = 0;   // the TUIO source: session ids are its own
    bool operator==(const BVTouchPoint&) const = default;
};
using BVTouchSnapshot = std::vector<BVTouchPoint>;

class BVTouchFrameSlot {
public:
    // Main thread: the latest frame if it is newer than `*generation`
    // (which is then advanced), else false. `snapshot` keeps its capacity.
    bool take(std::uint64_t* generation, BVTouchSnapshot* snapshot);

    // Called by feed() (on the sending thread) for the first frame
    // after the reader armed it (armWakeUp), and for the very first frame:
    // at most one wake-up is outstanding, and none while the reader is
    // taking frames at its own pace. Set before frames flow (main thread).
    void setWakeUp(std::function<void()> wakeUp) { _wakeUp = std::move(wakeUp); }
    // Main thread, when the reader goes to sleep: the next frame wakes it.
    // Answers false when a frame newer than `generation` is there already
    // (the reader takes it instead of sleeping).
    bool armWakeUp(std::uint64_t generation);

    // While disabled, feed() returns at once and keeps nothing.
    void setEnabled(bool enabled) { _enabled.store(enabled, std::memory_order_relaxed); }
    bool isEnabled() const { return _enabled.load(std::memory_order_relaxed); }

    // An observer for one output's distributor that feeds this slot (held
    // weakly), with a writer of its own.
    static OVTUIOTrackingDataDistributor::FrameObserver observerFor(const std::shared_ptr<BVTouchFrameSlot>& slot);

private:
    // One output's record of what it sent. Its own lock also keeps apart the
    // two runs of one distributor that may overlap for a moment after a
    // restart.
    struct SourceFrame {
        std::uint32_t source = 0;
        BVTouchSnapshot sent;     // the living touches, last sent positions
        BVTouchSnapshot scratch;  // the next `sent`, built in place
    };
    struct Writer {
        std::mutex mutex;
        // Guarded by mutex: by source number, those whose last frame had a
        // touch; an entry is kept (empty) for its buffers when its source empties.
        std::vector<SourceFrame> sources;
    };
    using WriterRef = std::shared_ptr<Writer>;

    // Distribution thread: records the frame (moved touches at their new
    // position, the other living ones where they were) as the latest.
    void feed(const WriterRef& writer, const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t source);

    std::atomic<bool> _enabled{false};
    std::atomic<bool> _wakePending{false};
    std::function<void()> _wakeUp;
    std::mutex _mutex;
    std::uint64_t _generation = 0;  // guarded by _mutex
    WriterRef _latest;              // guarded by _mutex: the writer that fed last
};
using BVTouchFrameSlotRef = std::shared_ptr<BVTouchFrameSlot>;
