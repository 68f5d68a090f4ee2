#include "src/sources/evdev/BVEvdevFrameAssembler.h"

#include <algorithm>

namespace {

// Where `value` lies within `range`, clamped to 0..1 (a device may report
// values just outside its own range); a degenerate range maps to 0.
double fractionOf(int value, const BVEvdevAxisRange& range) {
    const double span = static_cast<double>(range.maximum) - range.minimum;
    if (span <= 0) return 0;
    return std::clamp((static_cast<double>(value) - range.minimum) / span, 0.0, 1.0);
}

// A length in axis units as a fraction of the axis.
double lengthOf(int value, const BVEvdevAxisRange& range) {
    const double span = static_cast<double>(range.maximum) - range.minimum;
    return span > 0 ? value / span : 0;
}

} // namespace

BVEvdevFrameAssembler::BVEvdevFrameAssembler(const BVEvdevGeometry& geometry)
    : _geometry(geometry), _slots(static_cast<size_t>(std::max(1, geometry.slotCount))) {}

void BVEvdevFrameAssembler::setInitialState(const std::vector<BVEvdevSlotValues>& slots, int currentSlot) {
    for (size_t i = 0; i < slots.size() && i < _slots.size(); ++i) {
        _slots[i].values = slots[i];
        _slots[i].values.trackingID = -1;
        setTrackingID(_slots[i], slots[i].trackingID);
    }
    if (currentSlot >= 0 && currentSlot < static_cast<int>(_slots.size())) _currentSlot = currentSlot;
    closeFrame();
}

BVEvdevFrameAssembler::Slot* BVEvdevFrameAssembler::currentSlot() {
    // A slot number beyond the device's own count is the device's fault; its
    // values are dropped rather than written past the table.
    if (_currentSlot < 0 || _currentSlot >= static_cast<int>(_slots.size())) return nullptr;
    return &_slots[static_cast<size_t>(_currentSlot)];
}

bool BVEvdevFrameAssembler::feed(const input_event& event) {
    if (event.type == EV_SYN) {
        if (event.code != SYN_REPORT) return false;  // SYN_DROPPED: keep what was applied
        closeFrame();
        return true;
    }
    if (event.type != EV_ABS) return false;
    if (event.code == ABS_MT_SLOT) {
        _currentSlot = event.value;
        return false;
    }
    Slot* slot = currentSlot();
    if (slot == nullptr) return false;
    switch (event.code) {
    case ABS_MT_TRACKING_ID: setTrackingID(*slot, event.value); break;
    case ABS_MT_POSITION_X: slot->values.x = event.value; break;
    case ABS_MT_POSITION_Y: slot->values.y = event.value; break;
    case ABS_MT_TOUCH_MAJOR: slot->values.touchMajor = event.value; break;
    case ABS_MT_TOUCH_MINOR: slot->values.touchMinor = event.value; break;
    default: break;
    }
    return false;
}

void BVEvdevFrameAssembler::setTrackingID(Slot& slot, int trackingID) {
    if (trackingID == slot.values.trackingID && (trackingID < 0) == (slot.label == 0)) return;
    if (slot.label != 0) endTouch(slot);  // a lift, or an id changed in place: the old touch ends
    slot.values.trackingID = trackingID;
    if (trackingID >= 0) slot.label = _nextLabel++;
}

void BVEvdevFrameAssembler::endTouch(Slot& slot) {
    if (slot.shown && !slot.taken) _endedUntaken.push_back(slot.lastShown);
    slot.label = 0;
    slot.shown = slot.taken = false;
}

void BVEvdevFrameAssembler::endAll() {
    for (Slot& slot : _slots) {
        if (slot.label != 0) endTouch(slot);
        slot.values.trackingID = -1;
    }
    _frame.clear();
}

void BVEvdevFrameAssembler::closeFrame() {
    _frame.clear();
    for (std::size_t index = 0; index < _slots.size(); ++index) {
        Slot& slot = _slots[index];
        if (slot.label == 0) continue;
        slot.lastShown = contactOf(slot);
        slot.lastShown.slot = static_cast<int>(index);
        slot.shown = true;
        _frame.push_back(slot.lastShown);
    }
}

BVEvdevContact BVEvdevFrameAssembler::contactOf(const Slot& slot) const {
    const BVEvdevGeometry& g = _geometry;
    BVEvdevContact contact;
    contact.label = slot.label;
    contact.x = fractionOf(slot.values.x, g.x);
    contact.y = fractionOf(slot.values.y, g.y);
    if (g.touchMajor) {
        // Contact sizes are in the same surface units as the positions.
        const int minor = g.touchMinor ? slot.values.touchMinor : slot.values.touchMajor;
        contact.width = lengthOf(slot.values.touchMajor, g.x);
        contact.height = lengthOf(minor, g.y);
    }
    return contact;
}

BVEvdevFrame BVEvdevFrameAssembler::takeTouchesSinceLastTake() {
    BVEvdevFrame touches = std::move(_endedUntaken);
    _endedUntaken.clear();
    touches.insert(touches.end(), _frame.begin(), _frame.end());
    for (Slot& slot : _slots)
        if (slot.shown) slot.taken = true;
    return touches;
}
