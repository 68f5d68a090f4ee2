/*
 * Turns successive touch snapshots into the list of items to draw. applyFrame ends or moves the
 * living items, then appends touches that have no living item, and finishes with advance, which
 * sets the fades and drops what has faded out. The two vectors share their indices, so a push or
 * erase on one must be repeated on the other.
 */
#include "src/ui/BVTouchViewModel.h"

#include <algorithm>

namespace {

const BVTouchPoint* findPoint(const BVTouchSnapshot& frame, std::uint32_t source, std::int32_t sessionID) {
    for (const BVTouchPoint& point : frame)
        if (point.sessionID == sessionID && point.source == source) return &point;
    return nullptr;
}

} // namespace

bool BVTouchViewModel::applyFrame(const BVTouchSnapshot& frame, double now) {
    bool changed = false;
    // Living touches: moved ones grow their trail; absent ones end.
    for (std::size_t i = 0; i < _items.size(); ++i) {
        BVTouchViewItem& item = _items[i];
        if (item.ended) continue;
        const BVTouchPoint* point = findPoint(frame, item.source, item.sessionID);
        if (point == nullptr) {
            item.ended = true;
            _endedAt[i] = now;
            changed = true;
            continue;
        }
        if (point->x == item.x && point->y == item.y) continue;
        // The old position goes into the trail before x and y are overwritten.
        item.trail.push_back(BVTouchPoint{item.sessionID, item.x, item.y, item.source});
        if (item.trail.size() > kTrailLength) item.trail.erase(item.trail.begin());
        item.x = point->x;
        item.y = point->y;
        changed = true;
    }
    // New touches, also a session id that comes back after ending.
    for (const BVTouchPoint& point : frame) {
        auto living = std::find_if(_items.begin(), _items.end(), [&point](const BVTouchViewItem& item) {
            return !item.ended && item.sessionID == point.sessionID && item.source == point.source;
        });
        if (living != _items.end()) continue;
        _items.push_back(BVTouchViewItem{point.sessionID, point.x, point.y, point.source, {}, 1.0, false});
        // A placeholder: the time is read only after the item ends, and ending writes it.
        _endedAt.push_back(0);
        changed = true;
    }
    // advance stands first because || would skip it, and with it the fades, whenever changed is
    // already true.
    return advance(now) || changed;
}

bool BVTouchViewModel::advance(double now) {
    bool changed = false;
    // Walks backwards so that an erase moves only items already handled.
    for (std::size_t i = _items.size(); i-- > 0;) {
        BVTouchViewItem& item = _items[i];
        if (!item.ended) continue;
        // Ended 0.15 s ago gives 1 - 0.15 / 0.6 = 0.75; from 0.6 s on the item is dropped.
        const double opacity = 1.0 - (now - _endedAt[i]) / kFadeSeconds;
        changed = true;
        if (opacity <= 0) {
            _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(i));
            _endedAt.erase(_endedAt.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            item.opacity = std::min(1.0, opacity);
        }
    }
    return changed;
}

bool BVTouchViewModel::isFading() const {
    return std::any_of(_items.begin(), _items.end(), [](const BVTouchViewItem& item) { return item.ended; });
}
