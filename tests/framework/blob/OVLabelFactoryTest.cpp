/*
 * Exercises the factory that hands out touch numbers and takes them back. It starts with 1 to 20
 * free, and each claim moves the smallest free number to the used list, adding a new number once
 * none is free. Freeing moves it back and clears the isNew mark on the label passed in. The tests
 * read both lists after such steps, since a number belongs in exactly one of them.
 */
#include "framework/blob/OVLabelFactory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both ends are included, so range(1, 3) is {1, 2, 3}.
std::vector<std::int32_t> range(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> numbers;
    for (auto n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

TEST(OVLabelFactoryTest, FreshFactoryHandsOutAscendingNewLabels) {
    OVLabelFactory factory;
    EXPECT_EQ(factory.freeLabelNumbers(), range(1, 20));
    EXPECT_TRUE(factory.usedLabelNumbers().empty());
    for (std::int32_t expected = 1; expected <= 3; ++expected) {
        auto label = factory.claimLabel();
        EXPECT_EQ(label->intLabel(), expected);
        EXPECT_TRUE(label->isNew());
    }
    EXPECT_EQ(factory.usedLabelNumbers(), range(1, 3));
    EXPECT_EQ(factory.freeLabelNumbers(), range(4, 20));
}

// Claims labels 1..claims, frees the listed numbers in order, then claims again.
struct ReuseCase {
    // Becomes the suffix of the test's name, so it must be unique and made of characters
    // googletest accepts there.
    const char* name;
    int claims;
    // Each number must lie between 1 and claims, as it is used to index the claimed labels.
    std::vector<std::int32_t> freed;
    std::vector<std::int32_t> nextClaims;
};

class OVLabelFactoryReuseTest : public ::testing::TestWithParam<ReuseCase> {};

// The order of freeing does not matter. With 22 claimed and 21 then 2 freed, the next claims give
// 2, 21 and then 23, because 22 is still in use.
TEST_P(OVLabelFactoryReuseTest, SmallestFreedNumberComesBackFirst) {
    const auto& c = GetParam();
    OVLabelFactory factory;
    std::vector<OVBlobLabelRef> claimed;
    for (int i = 0; i < c.claims; ++i) claimed.push_back(factory.claimLabel());
    // Claims on a fresh factory ascend from 1, so label n sits at index n - 1.
    for (auto number : c.freed) factory.freeLabel(claimed[static_cast<std::size_t>(number - 1)]);
    for (auto expected : c.nextClaims) EXPECT_EQ(factory.claimLabel()->intLabel(), expected);
    auto free = factory.freeLabelNumbers();
    EXPECT_TRUE(std::is_sorted(free.begin(), free.end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, OVLabelFactoryReuseTest,
                         ::testing::Values(ReuseCase{"ThreeThenOne", 3, {3, 1}, {1, 3, 4}},
                                           ReuseCase{"OneThenThree", 3, {1, 3}, {1, 3, 4}},
                                           ReuseCase{"AllOfAFullPool", 20, {20, 7, 13}, {7, 13, 20, 21}},
                                           ReuseCase{"BeyondThePool", 22, {21, 2}, {2, 21, 23}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OVLabelFactoryTest, PoolGrowsOneNumberAtATime) {
    OVLabelFactory factory;
    for (std::int32_t expected = 1; expected <= 20; ++expected) EXPECT_EQ(factory.claimLabel()->intLabel(), expected);
    // The amount counts used and free numbers together: it is still 20 with all claimed, and
    // reaches 22 after two more claims.
    EXPECT_EQ(factory.curLabelAmount(), 20u);
    EXPECT_EQ(factory.claimLabel()->intLabel(), 21);
    auto label22 = factory.claimLabel();
    EXPECT_EQ(label22->intLabel(), 22);
    EXPECT_TRUE(label22->isNew());
    EXPECT_EQ(factory.curLabelAmount(), 22u);
    EXPECT_TRUE(factory.freeLabelNumbers().empty());
    EXPECT_EQ(factory.usedLabelNumbers(), range(1, 22));
}

TEST(OVLabelFactoryTest, FreeingWhatIsNotClaimedChangesNothing) {
    OVLabelFactory factory;
    auto one = factory.claimLabel();
    factory.freeLabel(one);
    EXPECT_FALSE(one->isNew());

    struct Attempt {
        const char* what;
        OVBlobLabelRef label;
    };
    auto neverClaimed = OVBlobLabel::labelWithInteger(5);
    auto nil = std::make_shared<OVBlobLabel>();
    Attempt attempts[] = {{"second free", one}, {"never claimed", neverClaimed}, {"nil", nil}, {"null", nullptr}};
    for (auto& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        // Marks the label new first. A free that is ignored leaves the mark alone, so finding it
        // cleared would mean the call had taken effect.
        if (attempt.label) attempt.label->setIsNew(true);
        factory.freeLabel(attempt.label);
        if (attempt.label) {
            EXPECT_TRUE(attempt.label->isNew());
        }
        // The attempts share one factory, and checking the full lists after each also catches a
        // number entered twice.
        EXPECT_EQ(factory.freeLabelNumbers(), range(1, 20));
        EXPECT_TRUE(factory.usedLabelNumbers().empty());
    }
}

// Labels are matched by number, not by object: freeing a separately made label 2 releases the
// claimed 2, which is then the smallest free number and comes out next.
TEST(OVLabelFactoryTest, AnotherObjectWithAClaimedNumberFreesIt) {
    OVLabelFactory factory;
    auto one = factory.claimLabel();
    auto two = factory.claimLabel();
    auto stranger = OVBlobLabel::labelWithInteger(2);
    stranger->setIsNew(true);
    factory.freeLabel(stranger);
    EXPECT_FALSE(stranger->isNew());
    EXPECT_TRUE(two->isNew());  // the claimed object itself is not touched
    EXPECT_EQ(factory.usedLabelNumbers(), std::vector<std::int32_t>{1});
    EXPECT_EQ(factory.claimLabel()->intLabel(), 2);
}

} // namespace
