// The Preferences window's "Touch screen" group: the monitors there are (and
// a stored one that is gone), each choice stored at once, exclusive use,
// "Calibrate…" and "Reset calibration".

#include "src/ui/BVTouchScreenPreferencesGroup.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchMappingStage.h"
#include "tests/src/BridgeTestSupport.h"

#include "platform/Screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TouchScreenGroupTest : public testing::Test {
protected:
    void SetUp() override {
        platform::setScreensOverride({{"DP-1", platform::Rect{0, 0, 1920, 1080}, true},
                                      {"HDMI-1", platform::Rect{1920, 0, 1280, 1024}, false}});
        group = std::make_unique<BVTouchScreenPreferencesGroup>(
            BVPreferencesGroupContext{defaults.store(), presenter, &window, nullptr}, &stage, [this] { ++calibrations; });
        group->widget()->setParent(&window);
    }
    void TearDown() override { platform::clearScreensOverride(); }
    static QStringList items(QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }
    static void choose(QComboBox* box, const QString& word) {
        const int index = box->findData(word);
        ASSERT_GE(index, 0) << word.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    bridge_test::TempDefaults defaults;
    std::shared_ptr<bridge_test::RecordingPresenter> presenter = std::make_shared<bridge_test::RecordingPresenter>();
    QWidget window;
    BVTouchMappingStage stage;
    std::unique_ptr<BVTouchScreenPreferencesGroup> group;
    int calibrations = 0;
};

TEST_F(TouchScreenGroupTest, TheMonitorsThereAreAndOneStoredThatIsGone) {
    defaults.store().setString(PrefKeyOutputScreen, "HDMI-7");
    group->windowWillShow();
    EXPECT_EQ(items(group->screenControl()),
              (QStringList{QString::fromStdString(BVLocalized("PrefMainScreen")), "DP-1 (1920 × 1080)",
                           "HDMI-1 (1280 × 1024)", QString::fromStdString(BVLocalized("PrefScreenAbsent")).arg("HDMI-7")}));
    EXPECT_EQ(group->screenControl()->currentData().toString(), "HDMI-7");
    choose(group->screenControl(), "HDMI-1");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyOutputScreen), "HDMI-1");
    EXPECT_EQ(group->screenControl()->count(), 3) << "the gone one leaves the list once it is not chosen";
    choose(group->screenControl(), "");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyOutputScreen), "");
}

TEST_F(TouchScreenGroupTest, RotationMirrorAndExclusiveUseAreStoredAtOnce) {
    group->windowWillShow();
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "0");
    choose(group->rotationControl(), "270");
    choose(group->mirrorControl(), "vertical");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchRotation), "270");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchMirror), "vertical");
    EXPECT_FALSE(group->grabControl()->isChecked());
    QTest::mouseClick(group->grabControl(), Qt::LeftButton, {}, QPoint(4, group->grabControl()->height() / 2));
    EXPECT_TRUE(defaults.store().boolForKey(PrefKeyGrabTouchScreen));
    defaults.store().setString(PrefKeyTouchRotation, "90");
    group->windowWillShow();
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "90") << "filled from the store at each showing";
    EXPECT_TRUE(presenter->sheets().empty());
}

TEST_F(TouchScreenGroupTest, CalibrateOpensTheViewAndResetClearsTheCalibration) {
    defaults.store().setString(PrefKeyTouchCalibration, "1.02 0 -0.01 0 0.98 0.005");
    group->windowWillShow();
    EXPECT_EQ(group->calibrationLabel()->text(), "1.02 0 -0.01 0 0.98 0.005");
    ASSERT_TRUE(group->resetCalibrationButton()->isEnabled());
    group->calibrateButton()->click();
    EXPECT_EQ(calibrations, 1);
    group->resetCalibrationButton()->click();
    EXPECT_FALSE(defaults.store().hasStoredValue(PrefKeyTouchCalibration));
    EXPECT_EQ(group->calibrationLabel()->text().toStdString(), BVLocalized("PrefCalibrationNone"));
    EXPECT_FALSE(group->resetCalibrationButton()->isEnabled());
}

} // namespace
