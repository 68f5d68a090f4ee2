/*
 * Drives the labelizer base class one blob at a time, without the frame-level entry point that a
 * subclass has to supply. A blob enters through initializeNewBlob, which claims a number from the
 * labelizer's own factory. It is carried into the next frame by matchOldBlob and leaves through
 * prepareUnmatchedBlobForRemoval, which gives the number back. The label object is shared by the
 * old and new blob of a touch, so the tests compare pointers as well as numbers. The last two
 * tests cover the exception raised by the base class and how its message is filled in.
 */
#include "framework/blob/OVBlobLabelizer.h"
#include "framework/blob/OVNotImplementedException.h"
#include "platform/Localization.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

OVBlobRef blobAt(float x, float y) { return OVBlob::blobWithCenter(OVBlobPoint::pointWithX(x, y)); }

// The update mark is set beforehand so that the test can see it being cleared; a blob starts with
// it false.
TEST(OVBlobLabelizerTest, InitializeNewBlobClaimsANewLabel) {
    OVBlobLabelizer labelizer;
    auto blob = blobAt(1, 1);
    blob->setIsUpdate(true);
    labelizer.initializeNewBlob(blob);
    EXPECT_EQ(blob->label()->intLabel(), 1);
    EXPECT_TRUE(blob->label()->isNew());
    EXPECT_FALSE(blob->isUpdate());
    EXPECT_EQ(blob->trackedSince(), blob->createdAt());
    EXPECT_EQ(labelizer.labelFactory().usedLabelNumbers(), std::vector<std::int32_t>{1});
}

TEST(OVBlobLabelizerTest, MatchContinuesTheTouchInTheNewBlob) {
    OVBlobLabelizer labelizer;
    auto oldBlob = blobAt(12, 10);
    oldBlob->setPreviousCenter(OVBlobPoint::pointWithX(10, 10));
    // Set before initializeNewBlob and still expected as 3.0 after the match, so claiming a label
    // must not restart the tracking time.
    oldBlob->setTrackedSince(3.0);
    labelizer.initializeNewBlob(oldBlob);
    // Has to follow initializeNewBlob, which resets the mark.
    oldBlob->setIsUpdate(true);   // a touch in at least its second frame
    auto newBlob = blobAt(15, 10);

    labelizer.matchOldBlob(oldBlob, newBlob);
    EXPECT_EQ(newBlob->label(), oldBlob->label());
    EXPECT_FALSE(oldBlob->label()->isNew());
    EXPECT_TRUE(newBlob->isUpdate());
    // Compares pointers: the new blob gets a point of its own with the old center's values, so
    // moving one blob later does not move the other's history.
    EXPECT_NE(newBlob->previousCenter(), oldBlob->center());
    EXPECT_EQ(newBlob->previousCenter()->x(), 12);
    EXPECT_EQ(newBlob->previousCenter()->y(), 10);
    EXPECT_EQ(newBlob->previousCreatedAt(), oldBlob->createdAt());
    EXPECT_EQ(newBlob->trackedSince(), 3.0);
    // Newest center minus twice the old one plus the one before: 15 - 2 * 12 + 10 = 1.
    EXPECT_FLOAT_EQ(newBlob->acceleration()->x(), 1);
    EXPECT_FLOAT_EQ(newBlob->acceleration()->y(), 0);
}

// Acceleration needs three positions: a touch resting at (500, 500) has none
// in its second frame (not N - 2 O, which would be (-500, -500)).
TEST(OVBlobLabelizerTest, AccelerationByFrameOfATouch) {
    struct Case {
        std::vector<std::pair<float, float>> path;   // the touch's centers, frame by frame
        float ax, ay;                                // acceleration in the last frame
    };
    // Only the last three centers count. The longest path gives x = 9 - 2 * 4 + 2 = 3 and y = 1 -
    // 2 * 4 + 5 = -2, while a jump from (7, 3) to (20, 4) in two frames still gives 0.
    const Case cases[] = {
        {{{500, 500}, {500, 500}}, 0, 0},
        {{{7, 3}, {20, 4}}, 0, 0},
        {{{500, 500}, {500, 500}, {500, 500}}, 0, 0},
        {{{10, 10}, {12, 10}, {15, 10}}, 1, 0},
        {{{0, 0}, {2, 5}, {4, 4}, {9, 1}}, 3, -2},
    };
    for (const Case& c : cases) {
        OVBlobLabelizer labelizer;
        OVBlobRef blob = blobAt(c.path[0].first, c.path[0].second);
        labelizer.initializeNewBlob(blob);
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            OVBlobRef next = blobAt(c.path[i].first, c.path[i].second);
            labelizer.matchOldBlob(blob, next);
            // The blob just matched becomes the old one of the next step, carrying the previous
            // center and update mark that matchOldBlob gave it.
            blob = next;
        }
        EXPECT_FLOAT_EQ(blob->acceleration()->x(), c.ax) << c.path.size() << " frames";
        EXPECT_FLOAT_EQ(blob->acceleration()->y(), c.ay) << c.path.size() << " frames";
    }
}

TEST(OVBlobLabelizerTest, RemovalGivesTheLabelBackAndTheBlobKeepsIt) {
    OVBlobLabelizer labelizer;
    auto blob = blobAt(0, 0);
    labelizer.initializeNewBlob(blob);
    auto label = blob->label();
    labelizer.prepareUnmatchedBlobForRemoval(blob);
    EXPECT_EQ(blob->label(), label);
    EXPECT_EQ(label->intLabel(), 1);
    EXPECT_FALSE(label->isNew());
    EXPECT_TRUE(labelizer.labelFactory().usedLabelNumbers().empty());
}

TEST(OVBlobLabelizerTest, BaseLabelizeRaisesNotImplemented) {
    // The reason is built from a localised format, so the English text must be installed before
    // the exception is raised.
    ASSERT_TRUE(platform::installTranslations("en"));
    OVBlobLabelizer labelizer;
    try {
        labelizer.labelizeBlobs({}, nullptr, true);
        FAIL() << "no exception";
    } catch (const OVNotImplementedException& exception) {
        EXPECT_STREQ(exception.name(), "NotImplementedException");
        EXPECT_EQ(exception.reason(), "OVBlobLabelizer does not implement labelizeBlobs: a subclass must implement it.");
    }
}

// Numbered placeholders pick their argument by position, plain ones take them in order, and a lone
// trailing percent sign stays as it is.
TEST(OVNotImplementedExceptionTest, ReasonFormatTakesTypeThenOperation) {
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%1 does not implement %2", "T does not implement op"},
        {"%2 of %1", "op of T"},
        {"%@ does not implement %@", "T does not implement op"},
        {"", ""},
        {"100%", "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(OVNotImplementedException::formatReason(c.format, "T", "op"), c.expected);
    }
    // An argument that contains a placeholder is not expanded again.
    EXPECT_EQ(OVNotImplementedException::formatReason("%1/%2", "%2", "x"), "%2/x");
}

} // namespace
