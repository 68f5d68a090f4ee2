/*
 * Assigns and compares labels through their atomic accessors.
 */
#include "framework/blob/OVBlobLabel.h"

OVBlobLabel& OVBlobLabel::operator=(const OVBlobLabel& other) {
    if (this != &other) {
        // Two separate stores: a concurrent reader may see the new number with the old isNew.
        setIntLabel(other.intLabel());
        setIsNew(other.isNew());
    }
    return *this;
}

bool OVBlobLabel::isEqual(const OVBlobLabel* other) const {
    if (other == this) return true;
    if (other == nullptr) return false;
    return isEqualToLabel(*other);
}
