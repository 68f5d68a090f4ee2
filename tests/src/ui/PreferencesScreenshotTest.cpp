// Preferences as a person sees it: this binary runs itself again under Xvfb
// (the xcb platform, real fonts and style) and keeps screenshots of the
// window in English and German, at its natural and at its minimum size, in
// artifacts/ of the build tree. At every size the buttons keep their padding
// and the port fields show five digits whole.

#include "tests/src/BridgeTestSupport.h"
#include "tests/src/ui/ScreenshotRun.h"
#include "tests/src/PreferencesRig.h"

#include "src/ui/BVCalibrationView.h"
#include "src/ui/BVTouchScreenPreferencesGroup.h"

#include "platform/Localization.h"
#include "tests/support/MainLoopSpin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

void expectNothingClipped(QWidget* window, const std::string& where) {
    SCOPED_TRACE(where);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
    }
    // Every output group's port field, whichever groups there are.
    int portFields = 0;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (!field->objectName().endsWith(QStringLiteral("PortField"))) continue;
        ++portFields;
        EXPECT_GT(field->contentsRect().width(), field->fontMetrics().horizontalAdvance(QStringLiteral("39300")) + 4)
            << field->objectName().toStdString();
    }
    EXPECT_GE(portFields, 3);  // OSC, Flash XML, WebSocket
}

bool saveOnceSteady(QWidget* window, const QString& path) {
    // Two renderings in a row that agree: layout and fonts have settled.
    QImage previous;
    bool steady = spinUntil([&] {
        QImage image = window->grab().toImage();
        const bool same = !previous.isNull() && image == previous;
        previous = image;
        return same;
    });
    return steady && previous.save(path);
}

} // namespace

TEST(MainWindowSmoke, PreferencesScreenshotsInEnglishAndGermanAtNaturalAndMinimumSize) {
    bridge_test::runScreenshotsUnderXvfb("PreferencesScreenshots.*", "BRENVO_PREFERENCES_SHOTS", "1024x768x24",
                                         {"preferences-en.png", "preferences-en-minimum.png", "preferences-de.png",
                                          "preferences-de-minimum.png", "calibration-view.png"});
}

// The half that runs under Xvfb.
TEST(PreferencesScreenshots, SaveThePreferencesWindow) {
    const QString directory = qEnvironmentVariable("BRENVO_PREFERENCES_SHOTS");
    if (directory.isEmpty()) GTEST_SKIP() << "started by MainWindowSmoke.PreferencesScreenshots… under Xvfb";
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(platform::installTranslations(language));
        TempDefaults defaults;
        defaults.store().setString("OSCTargets", "127.0.0.1:39300, 127.0.0.2:3333");
        defaults.store().setInteger("FlashXMLServerPort", freeTcpPort());
        defaults.store().setInteger("WebSocketServerPort", freeTcpPort());
        // The touch screen group as launch adds it, with two devices in use
        // and the first one chosen (its longest texts).
        defaults.store().setString("TouchScreens/0eef:7224/TouchRotation", "90");
        BVTouchMappingStage stage;
        const std::vector<BVSenderInfoRef> inUse = {
            std::make_shared<BVSenderInfo>(BVSenderInfo{{kTISSenderName, "eGalax Inc. USB TouchController"},
                                                        {kBVSenderIdentity, "0eef:7224"}}),
            std::make_shared<BVSenderInfo>(BVSenderInfo{{kTISSenderName, "NextWindow Touch Screen"},
                                                        {kBVSenderIdentity, "nextwindow:123456"}})};
        PreferencesRig rig;
        rig.addGroups = [&](BVPreferencesController& controller) {
            controller.addGroup([&](const BVPreferencesGroupContext& context) {
                return std::make_unique<BVTouchScreenPreferencesGroup>(context, &stage, nullptr, [&] { return inUse; });
            });
        };
        ASSERT_TRUE(rig.start(defaults.store(), std::make_shared<RecordingPresenter>()));
        auto* touchGroup = rig.controller->group<BVTouchScreenPreferencesGroup>();
        ASSERT_NE(touchGroup, nullptr);
        const int chosen = touchGroup->deviceControl()->findData(QStringLiteral("0eef:7224"));
        ASSERT_GE(chosen, 0);
        touchGroup->deviceControl()->setCurrentIndex(chosen);
        emit touchGroup->deviceControl()->activated(chosen);
        QWidget* window = rig.controller->window();
        ASSERT_TRUE(spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        const QString stem = directory + "/preferences-" + language;
        EXPECT_TRUE(saveOnceSteady(window, stem + ".png"));
        expectNothingClipped(window, "natural size");
        window->resize(window->minimumSizeHint());
        ASSERT_TRUE(spinUntil([&] { return window->size() == window->minimumSizeHint(); }));
        EXPECT_TRUE(saveOnceSteady(window, stem + "-minimum.png"));
        expectNothingClipped(window, "minimum size");
        rig.stop();
    }
    platform::installTranslations("en");
}

// The calibration view, full screen, after two of its five targets (touches
// handed to the mapping stage as a source would).
TEST(PreferencesScreenshots, SaveTheCalibrationView) {
    const QString directory = qEnvironmentVariable("BRENVO_PREFERENCES_SHOTS");
    if (directory.isEmpty()) GTEST_SKIP() << "started by MainWindowSmoke.PreferencesScreenshots… under Xvfb";
    TempDefaults defaults;
    BVTouchMappingStage stage;
    auto surface = std::make_shared<BVTouchSurface>(BVTouchSurface::fractions());
    QPointer<BVCalibrationView> view = new BVCalibrationView(defaults.store(), stage);
    view->showOnOutputScreen();
    ASSERT_TRUE(spinUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
    for (int step = 0; step < 2; ++step) {
        OVBlobRef blob = OVBlob::blob();
        blob->center()->setX(static_cast<float>(BVCalibrationSession::target(step).x));
        blob->center()->setY(static_cast<float>(BVCalibrationSession::target(step).y));
        stage.mapTouches({blob}, surface);
        stage.mapTouches({}, surface);
        ASSERT_TRUE(spinUntil([&] { return view->session().step() == step + 1; }));
    }
    EXPECT_TRUE(saveOnceSteady(view.data(), directory + "/calibration-view.png"));
    view->close();
    ASSERT_TRUE(spinUntil([&] { return view.isNull(); }));
}
