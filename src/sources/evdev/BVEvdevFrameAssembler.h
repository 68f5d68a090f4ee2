#pragma once
// Turns the kernel's multitouch protocol B event stream of one device into
// frames of contacts, one frame per SYN_REPORT. A plain class without a device:
// the reader thread feeds it what libevdev hands out, tests feed it recordings.
//
// Rules it keeps:
// - A slot holds a touch from a tracking id >= 0 to a tracking id of -1. Axis
//   values of a slot without a tracking id are remembered but never make a touch.
// - A tracking id that changes to another valid id in place ends the touch and
//   begins a new one (a new label), as libevdev's SYN_DROPPED sync may hand out.
// - SYN_DROPPED: what was already handed out stays applied; the sync events that
//   follow are applied like any others and their SYN_REPORT closes the frame.
// - A stream without ABS_MT_SLOT events talks about slot 0.
// - Labels count from the value given by setNextLabel() (1 at first) and are
//   never reused within the assembler's life.
//
// Not thread-safe: one thread feeds it (the owner serialises the rest).

#include <linux/input.h>

#include <cstdint>
#include <optional>
#include <vector>

struct BVEvdevAxisRange {
    int minimum = 0;
    int maximum = 0;
};

// The device's axes.
struct BVEvdevGeometry {
    int slotCount = 1;
    BVEvdevAxisRange x, y;
    std::optional<BVEvdevAxisRange> touchMajor, touchMinor;
};

// One contact in fractions of the device's area, as the device counts: x from
// the left edge, y downward from the top edge (the mapping stage places it).
struct BVEvdevContact {
    int32_t label = 0;
    int slot = 0;  // the device's touch slot
    double x = 0, y = 0;
    // The contact's extent in fractions of the axes (TOUCH_MAJOR across x,
    // TOUCH_MINOR, or MAJOR again, across y); 0 when the device reports none.
    double width = 0, height = 0;
};
using BVEvdevFrame = std::vector<BVEvdevContact>;

// What one slot holds; the values of an opened device's slots are read once.
struct BVEvdevSlotValues {
    int trackingID = -1;
    int x = 0, y = 0, touchMajor = 0, touchMinor = 0;
};

class BVEvdevFrameAssembler {
public:
    explicit BVEvdevFrameAssembler(const BVEvdevGeometry& geometry);

    // Before the first event: the device's state when it was opened. Touches
    // already down take labels here and are in frame() at once.
    void setInitialState(const std::vector<BVEvdevSlotValues>& slots, int currentSlot);
    void setNextLabel(int32_t label) { _nextLabel = label; }
    int32_t nextLabel() const { return _nextLabel; }

    // Applies one event; answers true when it closed a frame (SYN_REPORT).
    bool feed(const input_event& event);
    // The touches of the latest closed frame, in slot order.
    const BVEvdevFrame& frame() const { return _frame; }
    // Ends every touch at once (the device went away): frame() becomes empty.
    void endAll();

    // For a poller slower than the device: the touches of frame() plus every
    // touch that began and ended since the previous call, with its last values,
    // so that a quick tap is seen alive once. Then forgets the ended ones.
    BVEvdevFrame takeTouchesSinceLastTake();
    // True while ended touches wait for takeTouchesSinceLastTake().
    bool hasUntakenEndedTouches() const { return !_endedUntaken.empty(); }

private:
    struct Slot {
        BVEvdevSlotValues values;
        int32_t label = 0;         // 0: no touch in this slot
        bool shown = false;        // the touch was in a closed frame
        bool taken = false;        // the touch was handed out by takeTouchesSinceLastTake()
        BVEvdevContact lastShown;  // as in the latest closed frame
    };
    void setTrackingID(Slot& slot, int trackingID);
    void endTouch(Slot& slot);
    void closeFrame();
    BVEvdevContact contactOf(const Slot& slot) const;
    Slot* currentSlot();

    BVEvdevGeometry _geometry;
    std::vector<Slot> _slots;
    int _currentSlot = 0;
    int32_t _nextLabel = 1;
    BVEvdevFrame _frame;
    BVEvdevFrame _endedUntaken;  // touches that ended before anyone took them
};
