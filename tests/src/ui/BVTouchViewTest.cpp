// The live view's model from frames (which touches, where, which fading),
// and the slot it is fed through: what a real distributor sent after its
// motion filter, the latest frame only.

#include "src/chain/BVTouchFrameSlot.h"
#include "src/ui/BVTouchViewModel.h"
#include "src/ui/BVTouchView.h"

#include "tests/src/BridgeTestSupport.h"
#include "tests/support/MainLoopSpin.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobLabel.h"
#include "framework/blob/OVBlobPoint.h"
#include "framework/distribution/OVTrackingData.h"
#include "framework/osc/OVTUIOOSCTrackingDataDistributor.h"
#include "platform/Screen.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::spinUntil;

struct Step {
    double at;
    BVTouchSnapshot frame;
};
struct Expected {
    std::int32_t id;
    float x, y;
    std::size_t trail;
    bool ended;
    double opacity;
};
struct ModelCase {
    std::string name;
    std::vector<Step> steps;
    double advanceTo;  // < 0: no advance after the last frame
    std::vector<Expected> items;
};

class TouchViewModelCases : public testing::TestWithParam<ModelCase> {};

TEST_P(TouchViewModelCases, ShowsWhatTheFramesSay) {
    const ModelCase& c = GetParam();
    BVTouchViewModel model;
    for (const Step& step : c.steps) model.applyFrame(step.frame, step.at);
    if (c.advanceTo >= 0) model.advance(c.advanceTo);
    ASSERT_EQ(model.items().size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const BVTouchViewItem& item = model.items()[i];
        const Expected& want = c.items[i];
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(item.sessionID, want.id);
        EXPECT_FLOAT_EQ(item.x, want.x);
        EXPECT_FLOAT_EQ(item.y, want.y);
        EXPECT_EQ(item.trail.size(), want.trail);
        EXPECT_EQ(item.ended, want.ended);
        EXPECT_NEAR(item.opacity, want.opacity, 1e-6);
    }
    EXPECT_EQ(model.isEmpty(), c.items.empty());
}

const double kFade = BVTouchViewModel::kFadeSeconds;

INSTANTIATE_TEST_SUITE_P(
    Frames, TouchViewModelCases,
    testing::Values(
        ModelCase{"NothingYet", {}, -1, {}},
        ModelCase{"TwoNewTouches", {{0, {{1, .1f, .2f}, {2, .8f, .9f}}}}, -1,
                  {{1, .1f, .2f, 0, false, 1}, {2, .8f, .9f, 0, false, 1}}},
        ModelCase{"AMoveGrowsTheTrail", {{0, {{1, .1f, .1f}}}, {.1, {{1, .2f, .1f}}}, {.2, {{1, .3f, .1f}}}}, -1,
                  {{1, .3f, .1f, 2, false, 1}}},
        ModelCase{"ARestingTouchKeepsItsTrail", {{0, {{1, .1f, .1f}}}, {.1, {{1, .2f, .1f}}}, {.2, {{1, .2f, .1f}}}},
                  -1, {{1, .2f, .1f, 1, false, 1}}},
        ModelCase{"AnEndedTouchFadesWhereItWasLastSent", {{0, {{1, .4f, .5f}, {2, .1f, .1f}}}, {1, {{2, .1f, .1f}}}},
                  1 + kFade / 2, {{1, .4f, .5f, 0, true, .5}, {2, .1f, .1f, 0, false, 1}}},
        ModelCase{"AFadedTouchIsGone", {{0, {{1, .4f, .5f}}}, {1, {}}}, 1 + kFade, {}},
        ModelCase{"AnIdSeenAgainIsANewTouchBesideTheFadingOne",
                  {{0, {{7, .1f, .1f}}}, {.1, {{7, .2f, .1f}}}, {.2, {}}, {.3, {{7, .9f, .9f}}}}, -1,
                  {{7, .2f, .1f, 1, true, 1 - .1 / kFade}, {7, .9f, .9f, 0, false, 1}}},
        ModelCase{"OneSessionIdOfTwoSourcesIsTwoTouches",
                  {{0, {{1, .1f, .1f, 1}, {1, .9f, .9f, 2}}}, {.1, {{1, .9f, .9f, 2}}}}, -1,
                  {{1, .1f, .1f, 0, true, 1}, {1, .9f, .9f, 0, false, 1}}}),
    [](const testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

TEST(TouchViewModel, TheTrailIsShort) {
    BVTouchViewModel model;
    for (int i = 0; i < 40; ++i) model.applyFrame({{1, static_cast<float>(i) / 40, .5f}}, i * 0.01);
    ASSERT_EQ(model.items().size(), 1u);
    EXPECT_EQ(model.items()[0].trail.size(), BVTouchViewModel::kTrailLength);
    EXPECT_FLOAT_EQ(model.items()[0].trail.back().x, 38.0f / 40);
}

// The view repaints only when this answers true.
TEST(TouchViewModel, AnswersWhetherAFrameChangedWhatIsDrawn) {
    struct Case {
        const char* name;
        BVTouchSnapshot second;
        bool changed;
    };
    const BVTouchSnapshot first{{1, .1f, .1f}, {2, .5f, .5f}};
    for (const Case& c : {Case{"the same frame again", first, false},
                          Case{"a touch moved", {{1, .2f, .1f}, {2, .5f, .5f}}, true},
                          Case{"a touch came", {{1, .1f, .1f}, {2, .5f, .5f}, {3, .9f, .9f}}, true},
                          Case{"a touch ended", {{1, .1f, .1f}}, true}}) {
        SCOPED_TRACE(c.name);
        BVTouchViewModel model;
        EXPECT_TRUE(model.applyFrame(first, 0));
        EXPECT_EQ(model.applyFrame(c.second, .01), c.changed);
    }
    BVTouchViewModel fading;
    fading.applyFrame({{1, .1f, .1f}}, 0);
    fading.applyFrame({}, .1);
    EXPECT_TRUE(fading.applyFrame({}, .2)) << "an empty frame while a touch fades changes its opacity";
}

OVBlobRef touch(std::int32_t label, float x, float y) {
    auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(x, y));
    blob->setLabel(OVBlobLabel::labelWithInteger(label));
    return blob;
}

OVTrackingDataRef frame(OVBlobArray added, OVBlobArray updated, OVBlobArray ended = {}, std::uint32_t source = 0) {
    auto data = std::make_shared<OVTrackingData>();
    data->source = source;
    data->newTouches = std::move(added);
    data->updatedTouches = std::move(updated);
    data->endedTouches = std::move(ended);
    return data;
}

// A real OSC distributor with a real target: the slot sees positions after
// the motion filter, in TUIO units of the main screen.
class TouchFrameSlotTest : public testing::Test {
protected:
    void SetUp() override {
        platform::setMainScreenFrameOverride(platform::Rect{0, 0, 1000, 500});
        std::scoped_lock guard(distributor->lock());
        ASSERT_TRUE(distributor->startDistributorWithObject(std::any{}, nullptr));
        ASSERT_TRUE(distributor->addTUIOClientAtHost(std::string("127.0.0.1"), target.port(), nullptr));
        distributor->setMotionThreshold(5);
        distributor->setFrameObserver(BVTouchFrameSlot::observerFor(slot));
    }
    void TearDown() override {
        distributor->setFrameObserver(nullptr);
        platform::clearMainScreenFrameOverride();
    }
    bool takeAfter(std::uint64_t frames, BVTouchSnapshot* snapshot) {
        return spinUntil([&] { return distributor->framesDistributed() >= frames && slot->take(&generation, snapshot); });
    }

    bridge_test::UdpReceiver target;
    OVTUIOOSCTrackingDataDistributorRef distributor = OVTUIOOSCTrackingDataDistributor::create();
    BVTouchFrameSlotRef slot = std::make_shared<BVTouchFrameSlot>();
    std::uint64_t generation = 0;
};

TEST_F(TouchFrameSlotTest, HoldsWhatWentOutAfterTheMotionFilter) {
    slot->setEnabled(true);
    auto first = touch(1, 100, 100);
    distributor->distributeTrackingDataDictionary(frame({first}, {}));
    BVTouchSnapshot snapshot;
    ASSERT_TRUE(takeAfter(1, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .1f, .8f}}));

    // 2 px is under the threshold: the touch stays where it was sent; the
    // second touch is new and goes out at once.
    distributor->distributeTrackingDataDictionary(frame({touch(2, 500, 250)}, {touch(1, 102, 100)}));
    ASSERT_TRUE(takeAfter(2, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{2, .5f, .5f}, {1, .1f, .8f}}));

    distributor->distributeTrackingDataDictionary(frame({}, {touch(1, 200, 100)}, {touch(2, 500, 250)}));
    ASSERT_TRUE(takeAfter(3, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .2f, .8f}}));
    EXPECT_FALSE(slot->take(&generation, &snapshot)) << "a frame is taken once";
}

// Two touch screens' sources, each with touch 1: the slot keeps the latest
// frame of each, so the view shows both fingers whichever source sent last;
// a source whose last frame had no touch drops out.
TEST_F(TouchFrameSlotTest, KeepsTheLatestFrameOfEverySourceAndDropsOneWithoutTouches) {
    slot->setEnabled(true);
    BVTouchSnapshot snapshot;
    distributor->distributeTrackingDataDictionary(frame({touch(1, 100, 100)}, {}, {}, 1));
    ASSERT_TRUE(takeAfter(1, &snapshot));
    distributor->distributeTrackingDataDictionary(frame({touch(1, 900, 250)}, {}, {}, 2));
    ASSERT_TRUE(takeAfter(2, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .1f, .8f, 1}, {1, .9f, .5f, 2}}));

    distributor->distributeTrackingDataDictionary(frame({}, {touch(1, 950, 250)}, {}, 2));
    ASSERT_TRUE(takeAfter(3, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .1f, .8f, 1}, {1, .95f, .5f, 2}})) << "source 1's finger stays drawn";

    distributor->distributeTrackingDataDictionary(frame({}, {}, {touch(1, 100, 100)}, 1));
    ASSERT_TRUE(takeAfter(4, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .95f, .5f, 2}})) << "source 1 had no touch left";
}

TEST_F(TouchFrameSlotTest, KeepsOnlyTheLatestFrameAndNothingWhileDisabled) {
    distributor->distributeTrackingDataDictionary(frame({touch(1, 100, 100)}, {}));
    ASSERT_TRUE(spinUntil([&] { return distributor->framesDistributed() >= 1; }));
    BVTouchSnapshot snapshot;
    EXPECT_FALSE(slot->take(&generation, &snapshot)) << "a disabled slot keeps nothing";

    slot->setEnabled(true);
    // One frame at a time (frames that wait together would be merged), none
    // taken in between.
    for (int i = 1; i <= 20; ++i) {
        distributor->distributeTrackingDataDictionary(frame({}, {touch(1, 100.0f + 10 * i, 100)}));
        ASSERT_TRUE(spinUntil([&] { return distributor->framesDistributed() >= static_cast<std::uint64_t>(i + 1); }));
    }
    ASSERT_TRUE(slot->take(&generation, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .3f, .8f}}));
    EXPECT_FALSE(slot->take(&generation, &snapshot));
}

// The first frame wakes the reader; while it takes frames at its own pace
// no frame wakes it; once it arms the wake-up the next frame wakes it once,
// and arming with a newer frame already there says so (no wake-up is lost).
TEST_F(TouchFrameSlotTest, WakesTheReaderOnlyWhenItSleeps) {
    std::atomic<int> wakeUps{0};
    slot->setWakeUp([&wakeUps] { ++wakeUps; });
    slot->setEnabled(true);
    std::uint64_t sent = 0;
    auto send = [&](float x) {
        distributor->distributeTrackingDataDictionary(frame(sent == 0 ? OVBlobArray{touch(1, x, 100)} : OVBlobArray{},
                                                            sent == 0 ? OVBlobArray{} : OVBlobArray{touch(1, x, 100)}));
        ++sent;
        return spinUntil([&] { return distributor->framesDistributed() >= sent; });
    };
    ASSERT_TRUE(send(100));
    EXPECT_EQ(wakeUps.load(), 1);
    ASSERT_TRUE(send(200));
    EXPECT_EQ(wakeUps.load(), 1) << "a wake-up is outstanding already";
    BVTouchSnapshot snapshot;
    ASSERT_TRUE(slot->take(&generation, &snapshot));
    ASSERT_TRUE(send(300));
    EXPECT_EQ(wakeUps.load(), 1) << "a reader that takes frames is not woken";
    ASSERT_TRUE(slot->take(&generation, &snapshot));
    EXPECT_TRUE(slot->armWakeUp(generation));
    ASSERT_TRUE(send(400));
    ASSERT_TRUE(send(500));
    EXPECT_EQ(wakeUps.load(), 2);
    const std::uint64_t stale = generation;
    ASSERT_TRUE(slot->take(&generation, &snapshot));
    EXPECT_EQ(snapshot, (BVTouchSnapshot{{1, .5f, .8f}}));
    EXPECT_FALSE(slot->armWakeUp(stale)) << "a frame newer than the reader's is there";
}

// A shown view is woken by the frames a real distributor sends and draws
// them; a touch that ends fades and is gone.
TEST_F(TouchFrameSlotTest, AShownViewTakesTheFramesAndFadesEndedTouches) {
    QWidget window;
    auto* view = new BVTouchView(&window);
    distributor->setFrameObserver(BVTouchFrameSlot::observerFor(view->frameSlot()));
    window.show();
    ASSERT_TRUE(spinUntil([&] { return view->isWatching(); }));
    distributor->distributeTrackingDataDictionary(frame({touch(4, 100, 100)}, {}));
    ASSERT_TRUE(spinUntil([&] { return view->model().items().size() == 1; }));
    EXPECT_EQ(view->model().items()[0].sessionID, 4);
    distributor->distributeTrackingDataDictionary(frame({}, {}, {touch(4, 100, 100)}));
    EXPECT_TRUE(spinUntil([&] { return view->model().isFading(); }));
    EXPECT_TRUE(spinUntil([&] { return view->model().isEmpty(); }));
}

// The view repaints only where touches are and were: after a touch has
// glided far, what is on screen along its old path is the empty screen
// again (read from the window's backing store, which a full repaint for a
// grab of the widget would hide).
TEST_F(TouchFrameSlotTest, AGlidingTouchLeavesNothingBehind) {
    QWidget window;
    window.resize(400, 300);
    auto* view = new BVTouchView(&window);
    view->setGeometry(0, 0, 400, 300);
    distributor->setFrameObserver(BVTouchFrameSlot::observerFor(view->frameSlot()));
    window.show();
    ASSERT_TRUE(spinUntil([&] { return view->isWatching(); }));
    // Right to left across the middle, 30 px (of 1000) a frame, each taken.
    for (int step = 0; step <= 27; ++step) {
        const float x = 900.0f - 30.0f * static_cast<float>(step);
        auto blob = touch(3, x, 250);
        distributor->distributeTrackingDataDictionary(step == 0 ? frame({blob}, {}) : frame({}, {blob}));
        ASSERT_TRUE(spinUntil([&] {
            return view->model().items().size() == 1 && std::abs(view->model().items()[0].x - x / 1000) < 1e-4f;
        })) << "step " << step;
    }
    QCoreApplication::processEvents();
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const QColor empty = view->palette().color(QPalette::Base);
    // The outline is 392 x 196 px here, its middle row at y 150; the touch
    // and its trail end left of x 215 now, the path began at x 357.
    for (int x = 260; x <= 380; x += 4) {
        for (int y = 144; y <= 156; y += 2) {
            ASSERT_EQ(shown.pixelColor(view->mapTo(&window, QPoint(x, y))), empty) << "at " << x << "," << y;
        }
    }
}

// The widget takes frames only while it is shown and not minimised.
TEST(TouchView, WatchesOnlyWhileShown) {
    QWidget window;
    auto* view = new BVTouchView(&window);
    EXPECT_FALSE(view->frameSlot()->isEnabled());
    window.show();
    ASSERT_TRUE(spinUntil([&] { return view->isWatching(); }));
    EXPECT_TRUE(view->frameSlot()->isEnabled());
    window.showMinimized();
    EXPECT_TRUE(spinUntil([&] { return !view->isWatching(); }));
    EXPECT_FALSE(view->frameSlot()->isEnabled());
    window.showNormal();
    EXPECT_TRUE(spinUntil([&] { return view->isWatching(); }));
    window.hide();
    EXPECT_TRUE(spinUntil([&] { return !view->isWatching(); }));
    EXPECT_FALSE(view->frameSlot()->isEnabled());
}

} // namespace
