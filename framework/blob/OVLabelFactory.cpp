/*
 * Moves labels between a free list and a used list under one lock. A claim takes the front of the
 * ascending free list, or makes the next number when that list is empty. A release puts the label
 * back at its sorted place, which is what keeps the smallest number at the front.
 */
#include "framework/blob/OVLabelFactory.h"

#include <algorithm>
#include <mutex>

OVLabelFactory::OVLabelFactory() {
    _freeLabels.reserve(kInitialLabelAmount);
    for (unsigned number = 1; number <= kInitialLabelAmount; ++number) {
        _freeLabels.push_back(OVBlobLabel::labelWithInteger(static_cast<std::int32_t>(number)));
    }
    _curLabelAmount = kInitialLabelAmount;
}

OVBlobLabelRef OVLabelFactory::claimLabel() {
    OVBlobLabelRef label;
    {
        std::scoped_lock guard(_lock);
        if (!_freeLabels.empty()) {
            label = _freeLabels.front();
            _freeLabels.erase(_freeLabels.begin());
        } else {
            ++_curLabelAmount;
            // Numbers 1 to the old amount exist already, so with 20 made and all of them claimed
            // this makes 21.
            label = OVBlobLabel::labelWithInteger(static_cast<std::int32_t>(_curLabelAmount));
        }
        _usedLabels.push_back(label);
    }
    label->setIsNew(true);
    return label;
}

void OVLabelFactory::freeLabel(const OVBlobLabelRef& label) {
    if (!label || label->isNilLabel()) return;
    {
        std::scoped_lock guard(_lock);
        auto sameNumber = [&](const OVBlobLabelRef& used) { return used->isEqualToLabel(*label); };
        // Without this check a label freed twice would enter the free list twice, and two claims
        // could then hold the same number.
        if (std::none_of(_usedLabels.begin(), _usedLabels.end(), sameNumber)) return;
        // Inserted before the erase, so that a failed allocation here leaves the number claimed
        // instead of in neither list. The object passed in is the one kept, even if the used list
        // holds another with its number.
        _reqeueFreedLabel(label);
        std::erase_if(_usedLabels, sameNumber);
    }
    label->setIsNew(false);
}

void OVLabelFactory::_reqeueFreedLabel(const OVBlobLabelRef& label) {
    // Upper bound: a number equal to one already free goes after it.
    auto position = std::upper_bound(_freeLabels.begin(), _freeLabels.end(), label->intLabel(),
                                     [](std::int32_t number, const OVBlobLabelRef& free) { return number < free->intLabel(); });
    _freeLabels.insert(position, label);
}

std::vector<std::int32_t> OVLabelFactory::freeLabelNumbers() const {
    std::scoped_lock guard(_lock);
    std::vector<std::int32_t> numbers;
    for (const auto& label : _freeLabels) numbers.push_back(label->intLabel());
    return numbers;
}

std::vector<std::int32_t> OVLabelFactory::usedLabelNumbers() const {
    std::scoped_lock guard(_lock);
    std::vector<std::int32_t> numbers;
    for (const auto& label : _usedLabels) numbers.push_back(label->intLabel());
    return numbers;
}

unsigned OVLabelFactory::curLabelAmount() const {
    std::scoped_lock guard(_lock);
    return _curLabelAmount;
}
