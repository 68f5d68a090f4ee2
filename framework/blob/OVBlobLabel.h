#pragma once
// The identity of a touch: its number (-1 is the nil label) and whether the
// touch is in the first frame in which it was seen.
//
// Labels compare and hash by number alone, so OVBlobLabel values serve as keys
// of unordered maps; such a map keeps its own copy of the key, and a later
// change of isNew on the caller's label does not touch it.
//
// Threading: one label object is shared by every blob of a touch, so the
// polling thread may mark it not new while an output thread reads a blob of
// the previous frame that holds it. Both fields are therefore atomic (relaxed):
// readers see either value, never a torn one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class OVBlobLabel;
using OVBlobLabelRef = std::shared_ptr<OVBlobLabel>;

class OVBlobLabel {
public:
    static constexpr std::int32_t kNilLabel = -1;

    // The nil label.
    OVBlobLabel() = default;
    explicit OVBlobLabel(std::int32_t intLabel) : _intLabel(intLabel) {}
    OVBlobLabel(const OVBlobLabel& other) : _intLabel(other.intLabel()), _isNew(other.isNew()) {}
    OVBlobLabel& operator=(const OVBlobLabel& other);

    // A new label with that number, not new.
    static OVBlobLabelRef labelWithInteger(std::int32_t intLabel) { return std::make_shared<OVBlobLabel>(intLabel); }

    std::int32_t intLabel() const { return _intLabel.load(std::memory_order_relaxed); }
    void setIntLabel(std::int32_t intLabel) { _intLabel.store(intLabel, std::memory_order_relaxed); }
    bool isNew() const { return _isNew.load(std::memory_order_relaxed); }
    void setIsNew(bool isNew) { _isNew.store(isNew, std::memory_order_relaxed); }

    bool isNilLabel() const { return intLabel() == kNilLabel; }
    // Equal numbers; isNew is not compared.
    bool isEqualToLabel(const OVBlobLabel& other) const { return intLabel() == other.intLabel(); }
    // True for the same object; false for null; otherwise isEqualToLabel.
    bool isEqual(const OVBlobLabel* other) const;
    std::size_t hash() const { return static_cast<std::size_t>(static_cast<std::uint32_t>(intLabel())); }

    // A new label with the same number and isNew.
    OVBlobLabelRef copy() const { return std::make_shared<OVBlobLabel>(*this); }

    friend bool operator==(const OVBlobLabel& a, const OVBlobLabel& b) { return a.isEqualToLabel(b); }

private:
    std::atomic<std::int32_t> _intLabel{kNilLabel};
    std::atomic<bool> _isNew{false};
};

template <>
struct std::hash<OVBlobLabel> {
    std::size_t operator()(const OVBlobLabel& label) const noexcept { return label.hash(); }
};

// Equality by number for shared labels (null equals only null), for containers
// and searches over OVBlobLabelRef.
inline bool OVBlobLabelsEqual(const OVBlobLabelRef& a, const OVBlobLabelRef& b) {
    return a ? a->isEqual(b.get()) : !b;
}
