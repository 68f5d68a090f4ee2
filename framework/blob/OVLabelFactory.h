#pragma once
// Hands out and takes back touch labels, smallest free number first. The pool
// starts with labels 1..20 and grows by one number whenever a claim finds it
// empty; numbers are never retired.
//
// Threading: any thread. The lists change under the factory's own lock; the
// isNew marks are set after it is released.

#include "framework/blob/OVBlobLabel.h"
#include "platform/Locks.h"

#include <cstdint>
#include <vector>

class OVLabelFactory {
public:
    static constexpr unsigned kInitialLabelAmount = 20;

    OVLabelFactory();
    OVLabelFactory(const OVLabelFactory&) = delete;
    OVLabelFactory& operator=(const OVLabelFactory&) = delete;

    // The smallest free label (or a new number), moved to the used list and
    // marked new. The returned object is the one kept in the used list.
    OVBlobLabelRef claimLabel();
    // Gives a claimed number back and marks `label` not new. Does nothing at
    // all for null, the nil label, or a number that is not claimed. Equality is
    // by number: another object with a claimed number frees that number.
    void freeLabel(const OVBlobLabelRef& label);

    // Snapshots, for inspection.
    std::vector<std::int32_t> freeLabelNumbers() const;
    std::vector<std::int32_t> usedLabelNumbers() const;
    unsigned curLabelAmount() const;

private:
    // Inserts into the free list at its sorted place, after equal numbers.
    void _reqeueFreedLabel(const OVBlobLabelRef& label);

    mutable platform::RecursiveMutex _lock;  // guards the three fields below
    std::vector<OVBlobLabelRef> _freeLabels;  // ascending by number
    std::vector<OVBlobLabelRef> _usedLabels;  // in claim order
    unsigned _curLabelAmount = 0;
};
