// The main window as a person meets it: menu items with mnemonics, Qt's own
// texts in German when the application speaks German, nothing clipped or
// overlapping at the window's minimum size, in either language, with the
// state lines of real outputs filled in; and Preferences opening over it.

#include "src/chain/BVBridgeChain.h"
#include "src/ui/BVMainWindow.h"
#include "src/ui/BVOutputStatePanel.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/ui/BVPreferencesController.h"
#include "src/app/BVQtTranslations.h"
#include "src/ui/BVTouchView.h"

#include "tests/src/BridgeTestSupport.h"
#include "platform/Localization.h"
#include "tests/support/MainLoopSpin.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTableView>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace bridge_test;
using testing_support::spinUntil;

class MainWindowTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::installTranslations(GetParam()));
        BVInstallQtTranslations(GetParam());
    }
    void TearDown() override {
        platform::installTranslations("en");  // the tests' language
        BVInstallQtTranslations("en");
    }
};

TEST_P(MainWindowTest, MenuItemsHaveMnemonicsAndQtSpeaksTheSameLanguage) {
    BVMainWindow window;
    for (QAction* action : {window.preferencesAction(), window.quitAction()}) {
        EXPECT_TRUE(action->text().contains(QLatin1Char('&'))) << action->text().toStdString();
    }
    const QString shortcut = window.quitAction()->shortcut().toString(QKeySequence::NativeText);
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    if (GetParam() == "de") {
        EXPECT_EQ(window.quitAction()->text(), QStringLiteral("&Beenden"));
        EXPECT_EQ(shortcut, QStringLiteral("Strg+Q"));
        EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
    } else {
        EXPECT_EQ(shortcut, QStringLiteral("Ctrl+Q"));
        EXPECT_EQ(cancel, QStringLiteral("Cancel"));
    }
}

// Every visible label has at least the height its text needs at its width,
// and no two of the central parts overlap.
TEST_P(MainWindowTest, NothingIsClippedOrOverlapsAtTheMinimumSize) {
    TempDefaults defaults;
    UdpReceiver target;
    defaults.store().setString(PrefKeyOSCTargetHost, "127.0.0.1");
    defaults.store().setInteger(PrefKeyOSCTargetPort, target.port());
    BVBridgeChain chain(defaults.store());
    chain.buildCenter();
    chain.launchOutputs(BVOutputLaunchContext{defaults.store(), nullptr, std::string("127.0.0.1")});
    BVMainWindow window(defaults.store());
    window.attachChain(chain);
    window.show();
    window.resize(window.minimumSize());
    ASSERT_TRUE(spinUntil([&] { return window.isVisible() && window.size() == window.minimumSize(); }));
    QCoreApplication::processEvents();

    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
        }
    }
    const QRect table = window.deviceInfoTableView()->geometry();
    const QRect view = window.touchView()->geometry();
    const QRect panel = window.outputStatePanel()->geometry();
    EXPECT_FALSE(table.intersects(view));
    EXPECT_FALSE(view.intersects(panel));
    EXPECT_FALSE(table.intersects(panel));
    EXPECT_GE(view.height(), window.touchView()->minimumSizeHint().height());
    window.detachChain();
    chain.stop();
}

// Away from the screen's centre, so that a window merely centred on the
// screen would not pass: Preferences belongs to the main window (transient
// for it, so that a window manager keeps it above and places it there) and
// opens with its centre inside the main window's frame, also when opened a
// second time after the main window moved.
TEST(MainWindowPreferences, OpenOverTheMainWindow) {
    TempDefaults defaults;
    BVMainWindow window(defaults.store());
    BVPreferencesController preferences(defaults.store());
    const QRect screen = window.screen()->availableGeometry();
    for (const QPoint corner : {screen.topLeft() + QPoint(40, 30), screen.topLeft() + QPoint(screen.width() / 3, 60)}) {
        window.move(corner);
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible() && window.pos() == corner; }));
        preferences.showWindow();
        QWidget* shown = preferences.window();
        ASSERT_TRUE(spinUntil([&] { return shown->isVisible() && shown->windowHandle() != nullptr; }));
        QCoreApplication::processEvents();
        SCOPED_TRACE("main window at " + std::to_string(corner.x()) + "," + std::to_string(corner.y()));
        EXPECT_EQ(shown->windowHandle()->transientParent(), window.windowHandle());
        const QRect main = window.frameGeometry();
        EXPECT_TRUE(main.contains(shown->frameGeometry().center()))
            << "Preferences centred at " << shown->frameGeometry().center().x() << ","
            << shown->frameGeometry().center().y() << ", main window " << main.x() << "," << main.y() << " "
            << main.width() << "x" << main.height();
        shown->close();
        ASSERT_TRUE(spinUntil([&] { return !shown->isVisible(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowTest, testing::Values("en", "de"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace

// No device in use: a hint below the table says what to do, and the window's
// minimum grows with it; a device hides it, and the live view takes the
// shape of the device's touch surface when the source says it.
TEST(MainWindowDevice, TheHintAndTheViewFollowTheDeviceInUse) {
    TempDefaults defaults;
    BVMainWindow window(defaults.store());
    auto* hint = window.findChild<QLabel*>("noDeviceHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isHidden());
    const QSize minimum = window.minimumSize();
    window.showDevice(nullptr);
    EXPECT_FALSE(hint->isHidden());
    EXPECT_NE(hint->text().indexOf("--list-devices"), -1);
    EXPECT_GT(window.minimumSize().height(), minimum.height());
    EXPECT_FALSE(window.touchView()->surfaceAspect().has_value());

    auto device = std::make_shared<BVSenderInfo>();
    (*device)[kTISSenderName] = "a touch screen";
    (*device)[kBVSenderSurfaceSize] = "1920x1080";
    window.showDevice(device);
    EXPECT_TRUE(hint->isHidden());
    EXPECT_EQ(window.minimumSize(), minimum);
    ASSERT_TRUE(window.touchView()->surfaceAspect().has_value());
    EXPECT_DOUBLE_EQ(*window.touchView()->surfaceAspect(), 1920.0 / 1080.0);
    (*device)[kBVSenderSurfaceSize] = "nonsense";
    window.showDevice(device);
    EXPECT_FALSE(window.touchView()->surfaceAspect().has_value());   // the screen's shape again
}
