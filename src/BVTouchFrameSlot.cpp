#include "src/BVTouchFrameSlot.h"

#include "framework/tuio/OVBlobTUIO.h"

void BVTouchFrameSlot::feed(Writer& writer, const OVBlobArray& living, const OVBlobArray& moved) {
    std::scoped_lock writerGuard(writer.mutex);
    if (!isEnabled()) {
        // Coming back later starts from the next frame's moved touches; a
        // touch that is resting then appears once it moves again.
        writer.lastSent.clear();
        return;
    }
    for (const OVBlobRef& blob : moved) {
        const OVTUIOValues values = OVBlobTUIO::tuioValues(*blob);
        writer.lastSent[values.sessionID] = BVTouchPoint{values.sessionID, values.x, values.y};
    }
    BVTouchSnapshot snapshot;
    snapshot.reserve(living.size());
    for (const OVBlobRef& blob : living) {
        auto found = writer.lastSent.find(blob->label()->intLabel());
        if (found != writer.lastSent.end()) snapshot.push_back(found->second);
    }
    // Ended touches leave the writer's record with their frame.
    std::erase_if(writer.lastSent, [&snapshot](const auto& entry) {
        for (const BVTouchPoint& point : snapshot)
            if (point.sessionID == entry.first) return false;
        return true;
    });
    {
        std::scoped_lock guard(_mutex);
        _latest.swap(snapshot);
        ++_generation;
    }
    if (_wakeUp && !_wakePending.exchange(true, std::memory_order_acq_rel)) _wakeUp();
}

bool BVTouchFrameSlot::take(std::uint64_t* generation, BVTouchSnapshot* snapshot) {
    // Cleared before the look, so that a frame fed after it wakes again.
    _wakePending.store(false, std::memory_order_release);
    std::scoped_lock guard(_mutex);
    if (_generation == *generation) return false;
    *generation = _generation;
    *snapshot = _latest;
    return true;
}

OVTUIOTrackingDataDistributor::FrameObserver BVTouchFrameSlot::observerFor(const std::shared_ptr<BVTouchFrameSlot>& slot) {
    auto writer = std::make_shared<Writer>();
    std::weak_ptr<BVTouchFrameSlot> weak = slot;
    return [weak, writer](const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t) {
        if (auto strong = weak.lock()) strong->feed(*writer, living, moved);
    };
}
