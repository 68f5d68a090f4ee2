// The slow-client policy that every stream output (Flash XML, WebSocket,
// TUIO/TCP) asks per client and frame: one table of scenarios, each a run of
// offers and retries with the decision expected at every step and, where a
// frame is built for the client, what that frame holds.

#include "framework/distribution/OVSlowClientPolicy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Decision = OVSlowClientPolicy::Decision;
using Labels = std::vector<int>;

// One call to the policy and its expected outcome. A retry uses only canTake, at and the
// expectations; the frame fields stay at their defaults.
struct Step {
    bool retry = false;     // false: a frame is offered
    Labels living, moved;   // of the offered frame
    std::uint32_t frameNumber = 0;
    bool redundant = false;
    bool canTake = true;
    double at = 0;          // seconds
    Decision expected = Decision::SendShared;
    // For SendBuilt: what the frame built for the client holds.
    Labels builtLiving, builtMoved;
    std::uint32_t builtFrameNumber = 0;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    // In these scenarios this equals the number of offers not answered with SendShared: an offer
    // merged into a built frame or answered with Drop counts, a retry does not.
    std::uint64_t heldBack = 0;   // framesHeldBack() at the end
};

Step offer(Labels living, Labels moved, std::uint32_t n, bool canTake, double at, Decision expected) {
    return Step{false, std::move(living), std::move(moved), n, false, canTake, at, expected, {}, {}, 0};
}
// The living set is passed as the moved set too, so a keep-alive repeats every touch. Its frame
// number is 0xFFFFFFFF and it is flagged redundant.
Step keepAlive(Labels living, bool canTake, double at, Decision expected) {
    Step step = offer(living, living, 0xFFFFFFFFu, canTake, at, expected);
    step.redundant = true;
    return step;
}
Step retry(bool canTake, double at, Decision expected) {
    Step step;
    step.retry = true;
    step.canTake = canTake;
    step.at = at;
    step.expected = expected;
    return step;
}
// Adds the expected contents of the built frame to a step made by offer(), keepAlive() or retry();
// needed wherever SendBuilt is expected, since the empty defaults are compared otherwise.
Step built(Step step, Labels living, Labels moved, std::uint32_t n) {
    step.builtLiving = std::move(living);
    step.builtMoved = std::move(moved);
    step.builtFrameNumber = n;
    return step;
}

// Worked case, the second scenario: frames 10 and 11 are held with moves {1, 2} and {1}. Frame 12
// moves {3} while {2, 3} live, so the moves add up to {1, 2, 3}, and 1 is left out because it no
// longer lives. The built frame holds {2, 3} and takes number 12. For the stall limit, a frame
// first held at 1 s is still waiting at 5.5 s (4.5 s held) and dropped at 6.0 s (5 s held).
const Scenario kScenarios[] = {
    {"KeepsUpAndGetsTheSharedFrame",
     {offer({1}, {1}, 10, true, 0, Decision::SendShared), offer({1, 2}, {2}, 11, true, 0.01, Decision::SendShared)},
     0},
    {"HeldBackThenNextFrameBuiltWithEveryMove",
     {offer({1, 2}, {1, 2}, 10, false, 0, Decision::Wait), offer({1, 2}, {1}, 11, false, 0.1, Decision::Wait),
      built(offer({2, 3}, {3}, 12, true, 0.2, Decision::SendBuilt), {2, 3}, {2, 3}, 12),
      offer({2, 3}, {2}, 13, true, 0.3, Decision::SendShared)},
     3},
    {"RetryDeliversTheFinalStateWhenFramesStop",
     {offer({}, {}, 10, true, 0, Decision::SendShared), offer({4}, {4}, 11, false, 0.01, Decision::Wait),
      offer({}, {}, 12, false, 0.02, Decision::Wait), retry(false, 0.04, Decision::Wait),
      built(retry(true, 0.06, Decision::SendBuilt), {}, {}, 12), retry(true, 0.08, Decision::Wait)},
     2},
    {"HeldFrameIsTakenFirstEvenWhenTheClientCanTakeOneAgain",
     {offer({1}, {1}, 10, false, 0, Decision::Wait), built(offer({1}, {}, 11, true, 0.02, Decision::SendBuilt), {1}, {1}, 11)},
     2},
    {"KeepAliveNumberDoesNotReplaceARealFrame",
     {offer({1}, {1}, 20, false, 0, Decision::Wait), keepAlive({1}, false, 1, Decision::Wait),
      built(retry(true, 1.5, Decision::SendBuilt), {1}, {1}, 20)},
     2},
    {"OnlyKeepAlivesHeldKeepTheirNumber",
     {keepAlive({5}, false, 0, Decision::Wait), built(keepAlive({5}, true, 1, Decision::SendBuilt), {5}, {5}, 0xFFFFFFFFu)},
     2},
    {"StalledForFiveSecondsIsDropped",
     {offer({1}, {1}, 10, false, 0, Decision::Wait), offer({1}, {1}, 11, false, 4.99, Decision::Wait),
      retry(false, 5.0, Decision::Drop)},
     2},
    {"StallTimeCountsFromTheFirstFrameHeldNotTheLatest",
     {offer({1}, {1}, 10, true, 0, Decision::SendShared), offer({1}, {1}, 11, false, 1, Decision::Wait),
      offer({1}, {1}, 12, false, 5.5, Decision::Wait), offer({1}, {1}, 13, false, 6.0, Decision::Drop)},
     3},
    {"DeliveryRestartsTheStallClock",
     {offer({1}, {1}, 10, false, 0, Decision::Wait), built(retry(true, 4, Decision::SendBuilt), {1}, {1}, 10),
      offer({1}, {1}, 11, false, 8, Decision::Wait), offer({1}, {1}, 12, false, 12.9, Decision::Wait)},
     3},
    {"LiftedTouchLeavesTheMovedSet",
     {offer({1, 2}, {1, 2}, 10, false, 0, Decision::Wait), built(offer({2}, {}, 11, true, 0.1, Decision::SendBuilt), {2}, {2}, 11)},
     2},
};

// Gives the same blob object for a label in every step of a scenario, so a touch keeps its
// identity between frames. try_emplace first inserts a null reference, which is filled only when
// the label is new.
OVBlobRef blobWithLabel(std::map<int, OVBlobRef>& blobs, int label) {
    auto [it, added] = blobs.try_emplace(label);
    if (added) {
        it->second = OVBlob::blob();
        it->second->setLabel(OVBlobLabel::labelWithInteger(label));
    }
    return it->second;
}

// Keeps the array's order, so comparing with the table checks order as well: {2, 3} does not match
// {3, 2}.
Labels labelsOf(const OVBlobArray& blobs) {
    Labels labels;
    for (const OVBlobRef& blob : blobs) labels.push_back(blob->label()->intLabel());
    return labels;
}

class SlowClientPolicyTest : public ::testing::TestWithParam<Scenario> {};

// All steps of a scenario share one policy and one blob map, because each decision depends on what
// earlier steps left held. Time comes from the table, so a five-second stall takes no real time.
TEST_P(SlowClientPolicyTest, DecidesEachStep) {
    OVSlowClientPolicy policy;
    std::map<int, OVBlobRef> blobs;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        // The index starts at 0, so "step 2" in a failure message is the third entry of the
        // scenario.
        SCOPED_TRACE("step " + std::to_string(index++));
        Decision decision;
        if (step.retry) {
            decision = policy.retry(step.canTake, step.at);
        } else {
            OVBlobArray living, moved;
            for (int label : step.living) living.push_back(blobWithLabel(blobs, label));
            for (int label : step.moved) moved.push_back(blobWithLabel(blobs, label));
            decision = policy.offer({living, moved, step.frameNumber, step.at, step.redundant}, step.canTake, step.at);
        }
        // Ends the scenario at the first wrong decision, since later expectations build on the
        // state this step should have left.
        ASSERT_EQ(decision, step.expected);
        // Whatever is not sent is still held (a retry with nothing held has nothing to hold).
        const bool sent = decision == Decision::SendShared || decision == Decision::SendBuilt;
        // A retry answered with Wait may have a frame still held or nothing held at all, as in the
        // third scenario's two such retries, so the table cannot tell which to expect. An offer
        // answered with Drop is still expected to be held.
        if (sent || !step.retry) {
            EXPECT_EQ(policy.isHoldingBack(), !sent);
        }
        if (decision == Decision::SendBuilt) {
            const auto frame = policy.builtFrame();
            EXPECT_EQ(labelsOf(frame.living), step.builtLiving);
            EXPECT_EQ(labelsOf(frame.moved), step.builtMoved);
            EXPECT_EQ(frame.frameNumber, step.builtFrameNumber);
            // A built frame is redundant only if it carries the keep-alive number. Frame 20
            // followed by a keep-alive is built as 20 and not redundant; two keep-alives in a row
            // stay redundant.
            EXPECT_EQ(frame.redundant, step.builtFrameNumber == 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(policy.framesHeldBack(), GetParam().heldBack);
}

// The scenario's name becomes part of the test's name, so GoogleTest needs it to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, SlowClientPolicyTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return info.param.name; });

} // namespace
