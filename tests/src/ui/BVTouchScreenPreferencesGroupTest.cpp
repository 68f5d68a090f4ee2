// The Preferences window's "Touch screen" group: the monitors there are (and
// a stored one that is gone), each choice stored at once, exclusive use,
// "Calibrate…" and "Reset calibration"; with two devices in use, the device
// chosen and its own keys beside the common ones; its German texts.

#include "src/ui/BVTouchScreenPreferencesGroup.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "tests/src/BridgeTestSupport.h"

#include "framework/blob/OVBlob.h"
#include "framework/blob/OVBlobPoint.h"

#include "platform/Localization.h"
#include "platform/Screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a real preferences group over a temporary store and works its controls as a user would.
// The monitors come from an override and the devices in use from a list the test fills, so no
// hardware matters. A test puts values into the store and the device list, has windowWillShow()
// fill the controls from them, then chooses or clicks and reads back the store, the controls or
// the stage. A device's own key wins over the common one, and without its own key the device shows
// the common value.
class TouchScreenGroupTest : public testing::Test {
protected:
    void SetUp() override {
        // The override must stand before the group is built, so that the group never sees the real
        // monitors of the machine. The second monitor begins at x 1920, where the first one ends.
        platform::setScreensOverride({{"DP-1", platform::Rect{0, 0, 1920, 1080}, true},
                                      {"HDMI-1", platform::Rect{1920, 0, 1280, 1024}, false}});
        // Both callbacks capture the fixture and not a copy of its lists, so a test may fill inUse
        // after SetUp and the group gets the new list when it next asks.
        group = std::make_unique<BVTouchScreenPreferencesGroup>(
            BVPreferencesGroupContext{defaults.store(), presenter, &window, nullptr}, &stage,
            [this](const std::string& identity) { calibrations.push_back(identity); }, [this] { return inUse; });
        group->widget()->setParent(&window);
    }
    static BVSenderInfoRef device(const std::string& number, const std::string& name, const std::string& identity) {
        return std::make_shared<BVSenderInfo>(
            BVSenderInfo{{kBVSenderDeviceNumber, number}, {kTISSenderName, name}, {kBVSenderIdentity, identity}});
    }
    // A null label counts as not bold, so a missing label fails the EXPECT_TRUE checks instead of
    // crashing the test.
    static bool bold(QWidget* label) { return label != nullptr && label->font().bold(); }
    // The override is held outside the fixture and would otherwise carry over into the next test.
    void TearDown() override { platform::clearScreensOverride(); }
    static QStringList items(QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
        return texts;
    }
    // Finds the entry by its data, the word that is stored, and not by its text, which depends on
    // the language.
    static void choose(QComboBox* box, const QString& word) {
        const int index = box->findData(word);
        // The assertion returns from this helper only: the test is marked as failed but runs on
        // after the call.
        ASSERT_GE(index, 0) << word.toStdString();
        box->setCurrentIndex(index);
        // Qt sends activated() for a user's choice and not for setCurrentIndex(), so it is emitted
        // by hand to stand for the user.
        emit box->activated(index);
    }

    bridge_test::TempDefaults defaults;
    std::shared_ptr<bridge_test::RecordingPresenter> presenter = std::make_shared<bridge_test::RecordingPresenter>();
    QWidget window;
    BVTouchMappingStage stage;
    // What the group is told is in use. A test sets it before windowWillShow().
    std::vector<BVSenderInfoRef> inUse;
    // Declared after the store, the window and the stage it is given, so it is destroyed before
    // them.
    std::unique_ptr<BVTouchScreenPreferencesGroup> group;
    // One entry for each calibration asked for, holding the identity that was passed.
    std::vector<std::string> calibrations;
};

TEST_F(TouchScreenGroupTest, TheMonitorsThereAreAndOneStoredThatIsGone) {
    defaults.store().setString(PrefKeyOutputScreen, "HDMI-7");
    group->windowWillShow();
    // The order counts too: the main screen, the monitors there are, then the stored one that is
    // gone.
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
    // A simulated click has to hit the check box itself, so it goes to the left edge at half
    // height, where the indicator is drawn.
    QTest::mouseClick(group->grabControl(), Qt::LeftButton, {}, QPoint(4, group->grabControl()->height() / 2));
    EXPECT_TRUE(defaults.store().boolForKey(PrefKeyGrabTouchScreen));
    // Written past the group: its control was left at 270, and the next showing has to replace
    // that with 90.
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
    EXPECT_EQ(calibrations, std::vector<std::string>{""}) << "any device, under all touch screens";
    group->resetCalibrationButton()->click();
    // Reset removes the key instead of storing a neutral calibration. The button is enabled only
    // while there is something to remove.
    EXPECT_FALSE(defaults.store().hasStoredValue(PrefKeyTouchCalibration));
    EXPECT_EQ(group->calibrationLabel()->text().toStdString(), BVLocalized("PrefCalibrationNone"));
    EXPECT_FALSE(group->resetCalibrationButton()->isEnabled());
}

// Two devices in use and a third known only from its group in the store.
TEST_F(TouchScreenGroupTest, ADeviceChosenReadsItsEffectiveValuesAndWritesItsOwnKeys) {
    const std::string left = "0eef:7224", right = "0eef:7225:B2";
    const std::string leftRotation = BVTouchScreenSettings::keyFor(left, PrefKeyTouchRotation);
    inUse = {device("1", "Left Screen", left), device("2", "Right Screen", right)};
    defaults.store().setString(PrefKeyTouchRotation, "90");
    defaults.store().setString(PrefKeyTouchMirror, "horizontal");
    // This device is not in inUse. Its stored key alone puts it in the list, after the devices in
    // use.
    defaults.store().setString(BVTouchScreenSettings::keyFor("nextwindow:42", PrefKeyTouchMirror), "vertical");
    defaults.store().setString(BVTouchScreenSettings::keyFor(right, PrefKeyTouchCalibration), "1.1 0 0 0 1 0");
    group->windowWillShow();
    EXPECT_EQ(items(group->deviceControl()),
              (QStringList{QString::fromStdString(BVLocalized("PrefAllTouchScreens")), "Left Screen — 0eef:7224",
                           "Right Screen — 0eef:7225:B2",
                           QString::fromStdString(BVLocalized("PrefDeviceNotInUse")).arg("nextwindow:42")}));
    EXPECT_EQ(group->chosenIdentity(), "");

    choose(group->deviceControl(), QString::fromStdString(left));
    EXPECT_EQ(group->chosenIdentity(), left);
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "90") << "the common value, its fallback";
    EXPECT_FALSE(bold(group->labelOf(PrefKeyTouchRotation)));
    // Nothing is stored under the left device's own keys yet, so there is nothing to take away.
    EXPECT_FALSE(group->useCommonSettingsButton()->isEnabled());
    choose(group->rotationControl(), "180");
    EXPECT_EQ(defaults.store().stringForKey(leftRotation), "180");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchRotation), "90") << "the common key untouched";
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "180");
    // Bold marks a value of the device's own. Rotation now has one, while mirror still shows the
    // common "horizontal" and stays plain.
    EXPECT_TRUE(bold(group->labelOf(PrefKeyTouchRotation)));
    EXPECT_FALSE(bold(group->labelOf(PrefKeyTouchMirror)));
    QTest::mouseClick(group->grabControl(), Qt::LeftButton, {}, QPoint(4, group->grabControl()->height() / 2));
    EXPECT_TRUE(defaults.store().boolForKey(BVTouchScreenSettings::keyFor(left, PrefKeyGrabTouchScreen)));
    EXPECT_FALSE(defaults.store().hasStoredValue(PrefKeyGrabTouchScreen));
    group->calibrateButton()->click();
    EXPECT_EQ(calibrations, std::vector<std::string>{left});

    // The other device reads its own calibration; resetting it leaves the common key alone.
    choose(group->deviceControl(), QString::fromStdString(right));
    // The common 90 and not the left device's 180: one device's own value must not show for
    // another.
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "90");
    EXPECT_EQ(group->calibrationLabel()->text(), "1.1 0 0 0 1 0");
    EXPECT_TRUE(bold(group->labelOf(PrefKeyTouchCalibration)));
    // A common calibration is stored first, so that the fallback after the reset can be told from
    // no calibration at all.
    defaults.store().setString(PrefKeyTouchCalibration, "1.02 0 0 0 1 0");
    group->resetCalibrationButton()->click();
    EXPECT_FALSE(defaults.store().hasStoredValue(BVTouchScreenSettings::keyFor(right, PrefKeyTouchCalibration)));
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchCalibration), "1.02 0 0 0 1 0");
    EXPECT_EQ(group->calibrationLabel()->text(), "1.02 0 0 0 1 0") << "the common one now";
    // A calibration is shown, but it is the common one, and with this device chosen the button
    // resets only the device's own.
    EXPECT_FALSE(group->resetCalibrationButton()->isEnabled());

    // All touch screens: the common keys again.
    choose(group->deviceControl(), "");
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "90");
    EXPECT_FALSE(bold(group->labelOf(PrefKeyTouchRotation)));
    choose(group->rotationControl(), "270");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyTouchRotation), "270");
    // The common rotation went from 90 to 270, and the left device keeps its own 180.
    EXPECT_EQ(defaults.store().stringForKey(leftRotation), "180");

    // "Use common settings" takes the device's own keys away, all of them.
    choose(group->deviceControl(), QString::fromStdString(left));
    ASSERT_TRUE(group->useCommonSettingsButton()->isEnabled());
    group->useCommonSettingsButton()->click();
    // With an empty name keyFor() gives the beginning that all the left device's keys share.
    // Rotation and exclusive use were stored under it above.
    EXPECT_TRUE(defaults.store().storedKeys(BVTouchScreenSettings::keyFor(left, "")).empty());
    EXPECT_EQ(group->rotationControl()->currentData().toString(), "270");
    EXPECT_FALSE(group->grabControl()->isChecked());
    EXPECT_EQ(group->chosenIdentity(), left) << "still chosen while in use";
    EXPECT_TRUE(presenter->sheets().empty());
}

// The stage observes the common keys only: a device's own setting written
// here, or removed, places that device's next touches anew.
TEST_F(TouchScreenGroupTest, ADevicesOwnSettingPlacesItsNextTouches) {
    stage.setSettings(&defaults.store());
    auto surface = std::make_shared<BVTouchSurface>(BVTouchSurface::fractions());
    surface->identity = "0eef:7224";
    // Maps one touch in the middle of the surface and then reads the rotation used. The touch has
    // to come first, because a changed setting shows in the placement of the next touches.
    auto place = [&] {
        stage.mapTouches({OVBlob::blobWithCenter(OVBlobPoint::pointWithX(0.5f, 0.5f))}, surface);
        return stage.placement().mapping.rotation;
    };
    inUse = {device("1", "Left Screen", "0eef:7224")};
    group->windowWillShow();
    EXPECT_EQ(place(), 0);
    choose(group->deviceControl(), "0eef:7224");
    choose(group->rotationControl(), "90");
    EXPECT_EQ(place(), 90);
    group->useCommonSettingsButton()->click();
    // With its own 90 removed and no common rotation stored, the device is back at 0.
    EXPECT_EQ(place(), 0);
    // Detaches the stage from the store before the fixture is taken down.
    stage.setSettings(nullptr);
}

TEST_F(TouchScreenGroupTest, SeveralTouchScreensIsStoredAsItsWord) {
    group->windowWillShow();
    EXPECT_EQ(group->touchScreensControl()->currentData().toString(), "first");
    choose(group->touchScreensControl(), "sources");
    EXPECT_EQ(defaults.store().stringForKey(PrefKeyMultipleTouchScreens), "sources");
    // A choice in the device list must leave this setting as it is.
    choose(group->deviceControl(), "");
    EXPECT_EQ(group->touchScreensControl()->currentData().toString(), "sources");
}

TEST_F(TouchScreenGroupTest, GermanTexts) {
    ASSERT_TRUE(platform::installTranslations("de"));
    inUse = {device("1", "Left Screen", "0eef:7224")};
    // Built anew because the group from SetUp took its texts before German was installed. No
    // calibration callback is needed, as nothing here presses that button.
    group = std::make_unique<BVTouchScreenPreferencesGroup>(
        BVPreferencesGroupContext{defaults.store(), presenter, &window, nullptr}, &stage, nullptr,
        [this] { return inUse; });
    QStringList texts;
    for (QLabel* label : group->widget()->findChildren<QLabel*>()) texts << label->text();
    for (QPushButton* button : group->widget()->findChildren<QPushButton*>()) texts << button->text();
    // The entries of a combo box are not labels, so findChildren() above does not reach them.
    texts << items(group->deviceControl()) << items(group->touchScreensControl());
    // The language applies to the whole process, so English is put back for the tests that follow.
    // The texts are already copied and stay German.
    platform::installTranslations("en");
    for (const char* german : {"Mehrere Touchscreens:", "Wirkt ab dem nächsten Start.", "Einstellungen für:",
                               "Alle Touchscreens", "Gemeinsame verwenden", "Alle, als ein Desktop",
                               "Alle, jeder als eigene TUIO-Quelle", "Drehung:"}) {
        // Compares whole texts: a German phrase inside a longer label would not count. A failure
        // prints all the texts gathered.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(german))) << german << "\n" << texts.join('|').toStdString();
    }
}

} // namespace
