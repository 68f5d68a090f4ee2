#include "src/chain/BVTouchFrameSlot.h"

#include "framework/tuio/OVBlobTUIO.h"

#include <algorithm>

namespace {

// Ten touches at most in practice: a look through the list beats a map.
const BVTouchPoint* findPoint(const BVTouchSnapshot& points, std::int32_t sessionID) {
    for (const BVTouchPoint& point : points)
        if (point.sessionID == sessionID) return &point;
    return nullptr;
}

const OVBlobRef* findBlob(const OVBlobArray& blobs, std::int32_t sessionID) {
    for (const OVBlobRef& blob : blobs)
        if (blob->label()->intLabel() == sessionID) return &blob;
    return nullptr;
}

} // namespace

void BVTouchFrameSlot::feed(const WriterRef& writer, const OVBlobArray& living, const OVBlobArray& moved,
                            std::uint32_t source) {
    std::scoped_lock writerGuard(writer->mutex);
    if (!isEnabled()) {
        // Coming back later starts from the next frame's moved touches; a
        // touch that is resting then appears once it moves again.
        for (SourceFrame& each : writer->sources) each.sent.clear();
        return;
    }
    SourceFrame* frame = nullptr;
    for (SourceFrame& each : writer->sources)
        if (each.source == source) frame = &each;
    if (!frame) {
        // Kept in source order, so the view lists the sources' touches alike every time.
        auto at = std::find_if(writer->sources.begin(), writer->sources.end(),
                               [source](const SourceFrame& each) { return each.source > source; });
        frame = &*writer->sources.insert(at, SourceFrame{source, {}, {}});
    }
    // The living touches in their order: a moved one at its new position, a
    // resting one where it was last sent; ended touches drop out (and with
    // the last of them the source, whose empty entry adds nothing).
    frame->scratch.clear();
    for (const OVBlobRef& blob : living) {
        const std::int32_t sessionID = blob->label()->intLabel();
        if (const OVBlobRef* movedBlob = findBlob(moved, sessionID)) {
            const OVTUIOValues values = OVBlobTUIO::tuioValues(**movedBlob);
            frame->scratch.push_back(BVTouchPoint{values.sessionID, values.x, values.y, source});
        } else if (const BVTouchPoint* point = findPoint(frame->sent, sessionID)) {
            frame->scratch.push_back(*point);
        }
    }
    frame->sent.swap(frame->scratch);
    {
        std::scoped_lock guard(_mutex);
        if (_latest != writer) _latest = writer;
        ++_generation;
    }
    if (_wakeUp && !_wakePending.exchange(true, std::memory_order_acq_rel)) _wakeUp();
}

bool BVTouchFrameSlot::take(std::uint64_t* generation, BVTouchSnapshot* snapshot) {
    WriterRef latest;
    {
        std::scoped_lock guard(_mutex);
        if (_generation == *generation || !_latest) return false;
        *generation = _generation;
        latest = _latest;
    }
    // The writer may have recorded a newer frame since: that one is taken.
    std::scoped_lock writerGuard(latest->mutex);
    snapshot->clear();
    for (const SourceFrame& frame : latest->sources) snapshot->insert(snapshot->end(), frame.sent.begin(), frame.sent.end());
    return true;
}

// Cleared under the lock that feed() counts a frame under: either that
// frame is seen here, or its feed() finds the wake-up armed.
bool BVTouchFrameSlot::armWakeUp(std::uint64_t generation) {
    std::scoped_lock guard(_mutex);
    _wakePending.store(false, std::memory_order_release);
    return _generation == generation;
}

OVTUIOTrackingDataDistributor::FrameObserver BVTouchFrameSlot::observerFor(const std::shared_ptr<BVTouchFrameSlot>& slot) {
    auto writer = std::make_shared<Writer>();
    std::weak_ptr<BVTouchFrameSlot> weak = slot;
    return [weak, writer](const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t, std::uint32_t source) {
        if (auto strong = weak.lock()) strong->feed(writer, living, moved, source);
    };
}
