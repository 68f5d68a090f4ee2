// The one launch message about unusable settings: the file that gave nothing,
// and the stored values that fall back, named together.

#include "src/app/BVSettingsCheck.h"

#include "src/ui/BVPreferencesController.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    QByteArray file;
    std::vector<std::string> mustSay;
    std::vector<std::string> mustNotSay;
};

} // namespace

TEST(BVSettingsCheck, NamesTheFileAndEveryValueThatFallsBack) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/BrenvoTUIO.conf";
    const Case cases[] = {
        {"usable", "[General]\nFramesPerSecond=120\nFlashXMLServerPort=3001\n", {}, {}},
        {"out of range", "[General]\nFramesPerSecond=5000\nFlashXMLServerPort=70000\nOSCTargetPort=3333\n",
         {"FramesPerSecond=5000", "FlashXMLServerPort=70000"}, {"OSCTargetPort", path.toStdString()}},
        {"not numbers", "[General]\nPixelsForMotion=far\nOSCTargetPort=33.5\n",
         {"PixelsForMotion=far", "OSCTargetPort=33.5"}, {}},
        {"touch screen usable", "[General]\nTouchRotation=90\nTouchMirror=vertical\nTouchCalibration=1 0 0.02 0 1 0\nTouchArea=\n", {}, {}},
        {"touch screen unreadable", "[General]\nTouchRotation=45\nTouchMirror=both\nTouchCalibration=1 0 0\nTouchArea=0 0 2 1\n",
         {"TouchRotation=45", "TouchMirror=both", "TouchCalibration=1 0 0", "TouchArea=0 0 2 1"}, {}},
        {"malformed", "[General\nFramesPerSecond=60\\\nOSCTargetPort=3333\n", {path.toStdString(), "fallback"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.file);
        }
        platform::UserDefaults store(path.toStdString());
        BVPreferencesController::registerDefaults(store);
        auto alert = BVSettingsCheck::launchAlert(store);
        ASSERT_EQ(alert.has_value(), !c.mustSay.empty());
        if (!alert) continue;
        EXPECT_FALSE(alert->messageText.empty());
        EXPECT_EQ(alert->buttonTitles.size(), 1u);
        for (const std::string& text : c.mustSay) EXPECT_NE(alert->informativeText.find(text), std::string::npos) << text;
        for (const std::string& text : c.mustNotSay) EXPECT_EQ(alert->informativeText.find(text), std::string::npos) << text;
    }
}

TEST(BVSettingsCheck, AValueOverriddenForThisRunIsNotNamed) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/BrenvoTUIO.conf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nFramesPerSecond=5000\n");
    file.close();
    platform::UserDefaults store(path.toStdString());
    store.setOverride("FramesPerSecond", 60.0);
    EXPECT_FALSE(BVSettingsCheck::launchAlert(store));
}
