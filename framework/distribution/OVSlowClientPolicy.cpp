/*
 * Folds the frames a client cannot take into one held record and turns that record into a single
 * frame once it can. offer() and retry() share decideHeld(), which moves the record into the
 * fields builtFrame() refers to, or checks how long it has been held.
 */
#include "framework/distribution/OVSlowClientPolicy.h"

OVSlowClientPolicy::Decision OVSlowClientPolicy::offer(const Frame& frame, bool canTake, double now) {
    if (!_held && canTake) return Decision::SendShared;
    // While something is held, a frame the client could take is folded in too: the shared frame
    // would lack the touches that moved earlier.
    holdBack(frame, now);
    return decideHeld(canTake, now);
}

OVSlowClientPolicy::Decision OVSlowClientPolicy::retry(bool canTake, double now) {
    if (!_held) return Decision::Wait;
    return decideHeld(canTake, now);
}

// The newest state replaces the older one; what moved adds up.
void OVSlowClientPolicy::holdBack(const Frame& frame, double now) {
    ++_framesHeldBack;
    if (!_held) {
        // Assigned rather than emplaced: clang cannot yet default-construct a
        // nested type with member initialisers from inside the optional.
        _held = Held{};
        _held->since = now;
    }
    Held& held = *_held;
    held.living = frame.living;
    for (const OVBlobRef& blob : frame.moved) held.movedLabels.insert(blob->label()->intLabel());
    // Real frame 7 followed by keep-alive 8 keeps number 7; keep-alive 8 followed by real frame 9
    // ends with 9.
    if (!frame.redundant || !held.hasRealFrame) {
        held.frameNumber = frame.frameNumber;
        held.hasRealFrame = held.hasRealFrame || !frame.redundant;
    }
    held.timeStamp = frame.timeStamp;
}

OVSlowClientPolicy::Decision OVSlowClientPolicy::decideHeld(bool canTake, double now) {
    if (canTake) {
        Held& held = *_held;
        _builtMoved.clear();
        // Walking the alive list drops labels that moved but have since ended. It must come before
        // the swap, which empties held.living of this state.
        for (const OVBlobRef& blob : held.living)
            if (held.movedLabels.contains(blob->label()->intLabel())) _builtMoved.push_back(blob);
        _builtLiving.swap(held.living);
        _builtFrameNumber = held.frameNumber;
        _builtTimeStamp = held.timeStamp;
        _builtRedundant = !held.hasRealFrame;
        _held.reset();
        return Decision::SendBuilt;
    }
    return now - _held->since >= _stalledSeconds ? Decision::Drop : Decision::Wait;
}

OVSlowClientPolicy::BuiltFrame OVSlowClientPolicy::builtFrame() const {
    return BuiltFrame{_builtLiving, _builtMoved, _builtFrameNumber, _builtTimeStamp, _builtRedundant};
}
