// Calibration: the session's fit against touches with a known distortion (a
// table of geometries), its refusal and time-out; the view made for one of
// two devices; then the whole program's
// view driven by a scenario of the stand-in library that touches near each
// target with that distortion: Save stores a matrix that undoes it, Esc
// leaves the settings as they were.

#include "src/app/AppDelegate.h"
#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVCalibrationFit.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"
#include "src/ui/BVCalibrationView.h"
#include "tests/src/BridgeTestSupport.h"
#include "tests/support/MainLoopSpin.h"

#include "nwsim/NWSimControl.h"
#include "platform/Screen.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using testing_support::spinUntil;

namespace {

// The glass reports a little shifted, scaled and skewed.
BVTouchPosition distorted(BVTouchPosition p) {
    return {0.96 * p.x + 0.03 * p.y + 0.02, -0.02 * p.x + 0.94 * p.y + 0.04};
}

// Where the device reports a touch on the monitor's `target` under `mapping`
// (its rotation, mirror and area) with the distortion above.
BVTouchPosition rawTouchFor(const BVTouchMapping& mapping, BVTouchPosition target) {
    return distorted(BVCalibrationFit::unmap(mapping, target));
}

struct GeometryCase {
    const char* name;
    int rotation;
    BVTouchMirror mirror;
    BVTouchArea area;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class CalibrationFitTable : public testing::TestWithParam<GeometryCase> {};

TEST_P(CalibrationFitTable, TheFittedMatrixUndoesTheDistortionWithin1Percent) {
    BVTouchMapping mapping;
    mapping.rotation = GetParam().rotation;
    mapping.mirror = GetParam().mirror;
    mapping.area = GetParam().area;
    mapping.calibration = {2, 0, 0, 0, 2, 0};  // the old calibration plays no part
    BVCalibrationSession session(mapping, 0);
    for (int step = 0; step < BVCalibrationSession::kTargets; ++step) {
        session.contacts({rawTouchFor(mapping, BVCalibrationSession::target(step))}, step + 0.1);
        session.contacts({}, step + 0.2);
    }
    ASSERT_EQ(session.state(), BVCalibrationSession::State::ready);
    mapping.calibration = *session.result();
    for (BVTouchPosition place : {BVTouchPosition{0.3, 0.7}, BVTouchPosition{0.12, 0.93}, BVTouchPosition{0.6, 0.2}}) {
        const BVTouchPosition landed = mapping.map(rawTouchFor(mapping, place).x, rawTouchFor(mapping, place).y);
        EXPECT_NEAR(landed.x, place.x, 0.01);
        EXPECT_NEAR(landed.y, place.y, 0.01);
    }
    EXPECT_LT(session.checkError(), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Geometries, CalibrationFitTable, testing::Values(
    GeometryCase{"plain", 0, BVTouchMirror::none, {}},
    GeometryCase{"portrait", 90, BVTouchMirror::none, {}},
    GeometryCase{"upsideDownMirrored", 180, BVTouchMirror::horizontal, {}},
    GeometryCase{"turnedWithinAnArea", 270, BVTouchMirror::vertical, {0.1, 0.05, 0.8, 0.9}}),
    [](const auto& info) { return std::string(info.param.name); });

// A check touch 3 % off is refused (and Try again starts over); touches on one
// line fix no matrix; 20 s without a touch end the session.
TEST(CalibrationSession, ARefusalATimeOutAndTouchesThatFixNothing) {
    BVTouchMapping mapping;
    BVCalibrationSession session(mapping, 0);
    for (int step = 0; step < 4; ++step) {
        session.contacts({BVCalibrationSession::target(step)}, 1);
        session.contacts({}, 1);
    }
    session.contacts({{0.53, 0.5}}, 2);
    session.contacts({}, 2);
    EXPECT_EQ(session.state(), BVCalibrationSession::State::refused);
    EXPECT_NEAR(session.checkError(), 0.03, 1e-9);
    EXPECT_FALSE(session.result());
    session.restart(3);
    EXPECT_EQ(session.step(), 0);
    EXPECT_EQ(session.state(), BVCalibrationSession::State::collecting);
    for (int step = 0; step < 5; ++step) {
        session.contacts({{0.5, 0.5}}, 4);  // the same place every time
        session.contacts({}, 4);
    }
    EXPECT_EQ(session.state(), BVCalibrationSession::State::refused);

    BVCalibrationSession idle(mapping, 100);
    idle.tick(119);
    EXPECT_EQ(idle.state(), BVCalibrationSession::State::collecting);
    idle.contacts({{0.1, 0.1}}, 119);  // a touch resets the wait
    idle.tick(138);
    EXPECT_EQ(idle.state(), BVCalibrationSession::State::collecting);
    idle.tick(139.5);
    EXPECT_EQ(idle.state(), BVCalibrationSession::State::cancelled);
}

// Two devices touched together: the view made for one takes that one's
// touches alone and Save stores its own calibration; made for none, it keeps
// to the first device that touched and stores where that device reads it
// (here the common key). The other device's settings stay as they were.
struct TwoDeviceCase {
    const char* name;
    const char* chosen;
    bool ownKey;
};

void PrintTo(const TwoDeviceCase& c, std::ostream* os) { *os << c.name; }

class CalibrationViewWithTwoDevices : public testing::TestWithParam<TwoDeviceCase> {};

TEST_P(CalibrationViewWithTwoDevices, TakesOneDevicesTouchesAndStoresWhereItReadsThem) {
    const std::string left = "0eef:7224", right = "0eef:7225";
    const std::string common = "1 0 0.01 0 1 0";
    bridge_test::TempDefaults defaults;
    defaults.store().setString(PrefKeyTouchCalibration, common);
    BVTouchMappingStage stage;
    auto surfaceOf = [](const std::string& identity) {
        auto surface = std::make_shared<BVTouchSurface>(BVTouchSurface::fractions());
        surface->identity = identity;
        return BVTouchSurfaceRef(surface);
    };
    const BVTouchSurfaceRef leftSurface = surfaceOf(left), rightSurface = surfaceOf(right);
    QPointer<BVCalibrationView> view = new BVCalibrationView(defaults.store(), stage, GetParam().chosen);
    view->show();
    auto tap = [&](const BVTouchSurfaceRef& surface, BVTouchPosition at) {
        OVBlobRef blob = OVBlob::blob();
        blob->center()->setX(static_cast<float>(at.x));
        blob->center()->setY(static_cast<float>(at.y));
        stage.mapTouches({blob}, surface);
        stage.mapTouches({}, surface);
    };
    for (int step = 0; step < BVCalibrationSession::kTargets; ++step) {
        const BVTouchPosition target = BVCalibrationSession::target(step);
        tap(rightSurface, target);
        tap(leftSurface, {target.x * 0.5, target.y});  // would be refused, were it taken
        // Both taps are handed over together: a step of two would be the other's.
        ASSERT_TRUE(spinUntil([&] { return view->session().step() != step; })) << step;
        ASSERT_EQ(view->session().step(), step + 1);
    }
    ASSERT_EQ(view->session().state(), BVCalibrationSession::State::ready) << view->session().checkError();
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text().toStdString() == BVLocalized("CalibrationSave")) button->click();
    ASSERT_TRUE(spinUntil([&] { return view.isNull(); })) << "Save closes the view";
    const std::string own = BVTouchScreenSettings::keyFor(right, PrefKeyTouchCalibration);
    const std::string stored = defaults.store().stringForKey(GetParam().ownKey ? own : PrefKeyTouchCalibration);
    EXPECT_TRUE(BVTouchMapping::parseCalibration(stored) && stored != common) << stored;
    if (GetParam().ownKey) EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchCalibration), common);
    else EXPECT_FALSE(defaults.store().hasStoredValue(own));
    EXPECT_TRUE(defaults.store().storedKeys(BVTouchScreenSettings::keyFor(left, "")).empty());
}

INSTANTIATE_TEST_SUITE_P(Choices, CalibrationViewWithTwoDevices, testing::Values(
    TwoDeviceCase{"theRightOneChosen", "0eef:7225", true},
    TwoDeviceCase{"noneChosenTheRightOneFirst", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's view on the stand-in library: a scenario taps near each of
// the five targets, as a slightly distorted screen reports them, one a second.
class CalibrationViewRun : public testing::Test {
protected:
    void SetUp() override {
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::setScreensOverride({{"DP-1", platform::Rect{0, 0, 1920, 1080}, true}});
        scenario = dir.path().toStdString() + "/calibration.nwsim";
        std::ofstream out(scenario);
        out << "display 1920 1080\ndevice 1 serial=5 rate=50\n";
        for (int step = 0; step < BVCalibrationSession::kTargets; ++step) {
            const BVTouchPosition raw = rawTouchFor(BVTouchMapping{}, BVCalibrationSession::target(step));
            out << "at " << step + 1 << " down 1 0 " << raw.x * 1920 << " " << raw.y * 1080 << "\n";
            out << "at " << step + 1.2 << " up 1 0\n";
        }
    }
    void TearDown() override {
        if (app) app->applicationShouldTerminate();
        app.reset();
        BVNextwindowTouchInputSource::cleanUp();
        NWSimReset();
        platform::clearScreensOverride();
    }
    void launch() {
        ASSERT_EQ(NWSimPlayScenarioFile(scenario.c_str(), 1), 1);
        defaults.store().setInteger(PrefKeyFlashXMLServerPort, bridge_test::freeTcpPort());
        defaults.store().setInteger(PrefKeyWebSocketServerPort, 0);
        app = std::make_unique<AppDelegate>(defaults.store(), std::make_shared<bridge_test::RecordingPresenter>());
        app->prepareAfterLayoutLoaded();
        app->addTouchSource(BVNextwindowTouchInputSource::registration());
        app->applicationDidFinishLaunching();
    }
    // Plays the scenario into the next tap (its touch at step + 1 s), then
    // past its lift (0.2 s later); answers when the view has taken it.
    bool tap() {
        const BVCalibrationView* view = app->calibrationView();
        const int step = view->session().step();
        if (!playTo(step + 1.1)) return false;
        if (!spinUntil([&] { return view->session().isTouching(); })) return false;
        if (!playTo(step + 1.5)) return false;
        return spinUntil([&] {
            return view->session().step() > step || view->session().state() != BVCalibrationSession::State::collecting;
        });
    }
    bool playTo(double time) {
        const bool played = NWSimAdvanceScenario(time - clock) == 1 && NWSimWaitUntilIdle(20) == 1;
        clock = time;
        return played;
    }

    double clock = 0;
    QTemporaryDir dir;
    std::string scenario;
    bridge_test::TempDefaults defaults;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(CalibrationViewRun, SaveStoresAMatrixThatUndoesTheScreensDistortion) {
    launch();
    ASSERT_TRUE(playTo(0.5));
    QPointer<BVCalibrationView> view = app->showCalibration();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isFullScreen());
    for (int step = 0; step < BVCalibrationSession::kTargets; ++step) ASSERT_TRUE(tap()) << step;
    ASSERT_EQ(view->session().state(), BVCalibrationSession::State::ready) << view->session().checkError();
    EXPECT_FALSE(defaults.store().hasStoredValue(PrefKeyTouchCalibration)) << "nothing is stored before Save";
    QPushButton* save = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text().toStdString() == BVLocalized("CalibrationSave")) save = button;
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isVisible());
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return view.isNull(); })) << "Save closes the view";

    auto matrix = BVTouchMapping::parseCalibration(defaults.store().stringForKey(PrefKeyTouchCalibration));
    ASSERT_TRUE(matrix) << defaults.store().stringForKey(PrefKeyTouchCalibration);
    BVTouchMapping calibrated;
    calibrated.calibration = *matrix;
    for (BVTouchPosition place : {BVTouchPosition{0.25, 0.75}, BVTouchPosition{0.5, 0.5}, BVTouchPosition{0.95, 0.05}}) {
        const BVTouchPosition raw = distorted(place);
        const BVTouchPosition landed = calibrated.map(raw.x, raw.y);
        EXPECT_NEAR(landed.x, place.x, 0.01);
        EXPECT_NEAR(landed.y, place.y, 0.01);
    }
    // Reset calibration clears it.
    BVCalibrationView::resetCalibration(defaults.store(), "nextwindow:5");
    EXPECT_FALSE(defaults.store().hasStoredValue(PrefKeyTouchCalibration));
}

TEST_F(CalibrationViewRun, EscLeavesTheSettingsAsTheyWere) {
    defaults.store().setString(PrefKeyTouchCalibration, "1 0 0.01 0 1 0");
    launch();
    ASSERT_TRUE(playTo(0.5));
    QPointer<BVCalibrationView> view = app->showCalibration();
    ASSERT_TRUE(tap());
    ASSERT_TRUE(tap());
    QTest::keyClick(view.data(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return view.isNull(); }));
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchCalibration), "1 0 0.01 0 1 0");
}

} // namespace
