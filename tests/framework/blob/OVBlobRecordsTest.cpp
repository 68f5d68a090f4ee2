/*
 * Checks the value objects a blob is built from: points, boxes, labels and the blob itself. They
 * are handed around by shared pointer, so much of what is tested is identity: setters and
 * factories keep the very object they are given, while copy() makes new objects all the way down.
 * EXPECT_EQ and EXPECT_NE on two such pointers therefore compare addresses, and values are read
 * through the getters. Labels are the exception in having an equality and hash of their own, based
 * on the number, which lets them serve as map keys.
 */
#include "framework/blob/OVBlob.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace {

// The point (3, 4) is the 3-4-5 triangle: sqrt(9 + 16) = 5, the same in both directions.
TEST(OVBlobPointTest, DistanceAndLengthAreEuclidean) {
    auto origin = OVBlobPoint::point();
    auto p = OVBlobPoint::pointWithX(3, 4);
    EXPECT_FLOAT_EQ(origin->distanceFromBlobPoint(*p), 5.0f);
    EXPECT_FLOAT_EQ(p->distanceFromBlobPoint(*origin), 5.0f);
    EXPECT_FLOAT_EQ(p->vectorLength(), 5.0f);
    // Large coordinates would overflow a float square; hypot in double does not.
    EXPECT_FLOAT_EQ(OVBlobPoint(3e30f, 4e30f).vectorLength(), 5e30f);
}

TEST(OVBlobTest, DefaultBlobHasFreshDefaults) {
    auto blob = OVBlob::blob();
    EXPECT_EQ(blob->center()->x(), 0);
    EXPECT_EQ(blob->center()->y(), 0);
    EXPECT_EQ(blob->previousCenter()->x(), 0);
    EXPECT_EQ(blob->acceleration()->y(), 0);
    EXPECT_EQ(blob->boundingBox()->origin()->x(), 0);
    EXPECT_EQ(blob->boundingBox()->size()->width(), 0);
    EXPECT_EQ(blob->boundingBox()->size()->height(), 0);
    EXPECT_TRUE(blob->edgeVertices()->empty());
    EXPECT_TRUE(blob->label()->isNilLabel());
    EXPECT_FALSE(blob->label()->isNew());
    EXPECT_FALSE(blob->isUpdate());
    EXPECT_EQ(blob->previousCreatedAt(), 0.0);
    // Exact equality of two doubles: both fields must start from the same time value, since two
    // separate clock readings could differ.
    EXPECT_EQ(blob->createdAt(), blob->trackedSince());
    EXPECT_GT(blob->createdAt(), 0.0);  // seconds since 2001, now
    // Defaults are distinct objects, so changing one changes no other.
    EXPECT_NE(blob->center(), blob->previousCenter());
    // The labelizer tests expect a separate previous center too; if these were one shared zero
    // point, setX on the center would also shift the acceleration.
    EXPECT_NE(blob->center(), blob->acceleration());
}

TEST(OVBlobTest, KeepsTheGivenObjects) {
    auto center = OVBlobPoint::pointWithX(1, 2);
    auto box = OVBlobBox::box();
    auto vertices = std::make_shared<OVBlobEdgeVertices>();
    auto blob = OVBlob::blobWithCenter(center, box, vertices);
    EXPECT_EQ(blob->center(), center);
    EXPECT_EQ(blob->boundingBox(), box);
    EXPECT_EQ(blob->edgeVertices(), vertices);
    // Changed through the caller's pointer and seen through the blob, which shows that no copy was
    // taken. A caller that goes on using its point also moves the blob.
    center->setX(9);
    EXPECT_EQ(blob->center()->x(), 9);

    auto label = OVBlobLabel::labelWithInteger(4);
    blob->setLabel(label);
    EXPECT_EQ(blob->label(), label);
    blob->setLabel(nullptr);  // a null stores a fresh nil label, never null
    ASSERT_NE(blob->label(), nullptr);
    EXPECT_TRUE(blob->label()->isNilLabel());
}

// Two blobs of one touch hold the same label after a match, so clearing or setting the mark
// through one must reach the other.
TEST(OVBlobTest, SharedLabelSeesChangesOfTheOtherBlob) {
    auto label = OVBlobLabel::labelWithInteger(3);
    auto a = OVBlob::blob();
    auto b = OVBlob::blob();
    a->setLabel(label);
    b->setLabel(label);
    a->label()->setIsNew(true);
    EXPECT_TRUE(b->label()->isNew());
}

TEST(OVBlobTest, CopySharesNothing) {
    auto vertices = std::make_shared<OVBlobEdgeVertices>(OVBlobEdgeVertices{OVBlobPoint::pointWithX(1, 1)});
    auto source = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(5, 6),
                                         OVBlobBox::box(OVBlobPoint::pointWithX(1, 2), OVBlobSize::sizeWithWidth(3, 4)),
                                         vertices);
    // Values that differ from the defaults, so that a field left out of the copy would show up
    // below.
    source->setLabel(OVBlobLabel::labelWithInteger(7));
    source->setIsUpdate(true);
    source->setPreviousCreatedAt(12.5);
    source->setTrackedSince(10.0);

    auto copy = source->copy();
    EXPECT_NE(copy, source);
    EXPECT_NE(copy->center(), source->center());
    EXPECT_NE(copy->previousCenter(), source->previousCenter());
    EXPECT_NE(copy->acceleration(), source->acceleration());
    EXPECT_NE(copy->boundingBox(), source->boundingBox());
    EXPECT_NE(copy->boundingBox()->origin(), source->boundingBox()->origin());
    EXPECT_NE(copy->boundingBox()->size(), source->boundingBox()->size());
    EXPECT_NE(copy->edgeVertices(), source->edgeVertices());
    // Stops the test if the list is empty, because front() on an empty vector is undefined.
    ASSERT_EQ(copy->edgeVertices()->size(), 1u);
    EXPECT_NE(copy->edgeVertices()->front(), vertices->front());
    EXPECT_NE(copy->label(), source->label());

    EXPECT_EQ(copy->center()->x(), 5);
    EXPECT_EQ(copy->boundingBox()->size()->height(), 4);
    EXPECT_EQ(copy->label()->intLabel(), 7);
    EXPECT_TRUE(copy->isUpdate());
    // A copy keeps the source's times; it does not count as created at the moment of copying.
    EXPECT_EQ(copy->createdAt(), source->createdAt());
    EXPECT_EQ(copy->previousCreatedAt(), 12.5);
    EXPECT_EQ(copy->trackedSince(), 10.0);

    // Writes to the copy after the pointer checks, to prove that the source's values stay put: its
    // x remains 5.
    copy->center()->setX(100);
    copy->label()->setIsNew(true);
    EXPECT_EQ(source->center()->x(), 5);
    EXPECT_FALSE(source->label()->isNew());
}

TEST(OVBlobBoxTest, NullPartsBecomeDefaultsAndCopyIsDeep) {
    OVBlobBox box(nullptr, nullptr);
    // Asserted, not just expected, as the box has to be usable without null checks on its parts.
    ASSERT_NE(box.origin(), nullptr);
    ASSERT_NE(box.size(), nullptr);
    auto origin = OVBlobPoint::pointWithX(1, 1);
    box.setOrigin(origin);
    // The setter keeps the given object, whereas the copy below gets a new origin with the same x
    // of 1.
    EXPECT_EQ(box.origin(), origin);
    auto copy = box.copy();
    EXPECT_NE(copy->origin(), origin);
    EXPECT_EQ(copy->origin()->x(), 1);
}

TEST(OVBlobLabelTest, ComparesAndHashesByNumberAlone) {
    auto fiveNew = OVBlobLabel::labelWithInteger(5);
    fiveNew->setIsNew(true);
    auto five = OVBlobLabel::labelWithInteger(5);
    auto six = OVBlobLabel::labelWithInteger(6);
    // One label is marked new and the other is not, yet they are equal and hash alike. Both must
    // ignore the mark together, or an unordered_map could miss an equal key.
    EXPECT_TRUE(fiveNew->isEqual(five.get()));
    EXPECT_EQ(fiveNew->hash(), five->hash());
    EXPECT_FALSE(five->isEqual(six.get()));
    EXPECT_FALSE(five->isEqual(nullptr));
    EXPECT_TRUE(five->isEqual(five.get()));
    EXPECT_TRUE(OVBlobLabelsEqual(five, fiveNew));
    // The free function accepts null on either side shown here: null equals null but no real
    // label.
    EXPECT_FALSE(OVBlobLabelsEqual(five, nullptr));
    EXPECT_TRUE(OVBlobLabelsEqual(nullptr, nullptr));

    EXPECT_TRUE(OVBlobLabel().isNilLabel());
    EXPECT_EQ(OVBlobLabel().intLabel(), -1);
    // Zero is an ordinary number; the nil label is the one holding -1.
    EXPECT_FALSE(OVBlobLabel(0).isNilLabel());
}

TEST(OVBlobLabelTest, MapKeepsItsOwnCopyOfTheKey) {
    auto label = OVBlobLabel::labelWithInteger(5);
    std::unordered_map<OVBlobLabel, int> map;
    map.emplace(*label, 1);
    // Changes the original after insertion. The stored key is a separate object, so its mark stays
    // false.
    label->setIsNew(true);
    EXPECT_FALSE(map.begin()->first.isNew());
    // Found by number, whatever the isNew mark of the key used to look up.
    EXPECT_EQ(map.count(*label), 1u);
    EXPECT_EQ(map.count(OVBlobLabel(6)), 0u);

    auto copy = label->copy();
    EXPECT_NE(copy, label);
    EXPECT_EQ(copy->intLabel(), 5);
    // Unlike comparison, copying does carry the mark along.
    EXPECT_TRUE(copy->isNew());
}

} // namespace
