// The main window as a person sees it, in English and German: this binary
// runs itself again under Xvfb (the xcb platform, real fonts and style) and
// keeps screenshots in artifacts/ of the build tree: the window at its
// natural and its minimum size (with the hint that no device is in use), the
// log window with lines in it, and the About box naming every output. The
// live menus are checked on the way: View → Log shows the log window, and
// About lists each output's title.

#include "tests/src/BridgeTestSupport.h"
#include "tests/src/ui/ScreenshotRun.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/chain/BVBridgeChain.h"
#include "src/ui/BVLogView.h"
#include "src/ui/BVMainWindow.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "tests/support/MainLoopSpin.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

using namespace bridge_test;
using testing_support::spinUntil;

namespace {

bool saveOnceSteady(QWidget* window, const QString& path) {
    QImage previous;
    bool steady = spinUntil([&] {
        QImage image = window->grab().toImage();
        const bool same = !previous.isNull() && image == previous;
        previous = image;
        return same;
    });
    return steady && previous.save(path);
}

QMessageBox* openBox(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->objectName() == name && box->isVisible()) return box;
    }
    return nullptr;
}

} // namespace

TEST(MainWindowSmoke, MainWindowScreenshotsInEnglishAndGerman) {
    bridge_test::runScreenshotsUnderXvfb("MainWindowScreenshots.*", "BRENVO_MAIN_WINDOW_SHOTS", "1280x900x24",
                                         {"main-window-en.png", "main-window-en-minimum.png", "log-en.png", "about-en.png",
                                          "main-window-de.png", "main-window-de-minimum.png", "log-de.png", "about-de.png"});
}

// The half that runs under Xvfb.
TEST(MainWindowScreenshots, SaveTheMainWindowTheLogAndTheAboutBox) {
    const QString directory = qEnvironmentVariable("BRENVO_MAIN_WINDOW_SHOTS");
    if (directory.isEmpty()) GTEST_SKIP() << "started by MainWindowSmoke.MainWindowScreenshots… under Xvfb";
    platform::installLogLineFormat();
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(platform::installTranslations(language));
        TempDefaults defaults;
        UdpReceiver target;
        defaults.store().setString(PrefKeyOSCTargetHost, "127.0.0.1");
        defaults.store().setInteger(PrefKeyOSCTargetPort, target.port());
        BVBridgeChain chain(defaults.store());
        chain.buildCenter();
        chain.launchOutputs(BVOutputLaunchContext{defaults.store(), nullptr, std::string("127.0.0.1")});
        {
            BVMainWindow window(defaults.store());
            window.attachChain(chain);
            window.showNoDeviceHint(true);
            window.show();
            ASSERT_TRUE(spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
            const QString stem = directory + "/";
            EXPECT_TRUE(saveOnceSteady(&window, stem + "main-window-" + language + ".png"));
            window.resize(window.minimumSize());
            ASSERT_TRUE(spinUntil([&] { return window.size() == window.minimumSize(); }));
            EXPECT_TRUE(saveOnceSteady(&window, stem + "main-window-" + language + "-minimum.png"));

            // View → Log: the lines logged, as they come.
            platform::log(platform::LogLevel::Info, "output osc started");
            platform::log(platform::LogLevel::Warning, "The WebSocket server could not be started. (an example line)");
            window.logAction()->trigger();
            BVLogView* log = window.logView();
            ASSERT_TRUE(spinUntil([&] { return log->isVisible() && log->text()->toPlainText().contains("an example line"); }));
            EXPECT_TRUE(log->text()->toPlainText().contains("info: output osc started"));
            EXPECT_TRUE(saveOnceSteady(log, stem + "log-" + language + ".png"));
            log->hide();

            // Help → About: the version, every output and where it listens.
            window.showAbout();
            QMessageBox* about = nullptr;
            ASSERT_TRUE(spinUntil([&] { return (about = openBox("aboutBox")) != nullptr; }));
            for (const char* title : {"OutputStateOSCTitle", "OutputStateFlashTitle", "OutputStateWebSocketTitle"})
                EXPECT_TRUE(about->informativeText().contains(QString::fromStdString(BVLocalized(title)).toHtmlEscaped())) << title;
            EXPECT_TRUE(about->informativeText().contains(QString::number(target.port())));
            EXPECT_TRUE(saveOnceSteady(about, stem + "about-" + language + ".png"));
            about->close();
            window.detachChain();
        }
        chain.stop();
    }
    platform::installTranslations("en");
}
