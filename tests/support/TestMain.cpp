// The main of every test binary: a Qt application object (offscreen unless the
// environment says otherwise) so that main-loop facilities work, English texts,
// screen tracking, and a private settings folder so that no test writes the
// user's own settings. Then GoogleTest.

#include "platform/Localization.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    QTemporaryDir configHome;
    if (configHome.isValid()) setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::installTranslations("en");
    platform::startScreenTracking();
    return RUN_ALL_TESTS();
}
