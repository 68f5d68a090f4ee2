// Localised texts, images and the information record, all from the resources
// compiled into the program.

#include "platform/AppInfo.h"
#include "platform/Image.h"
#include "platform/Localization.h"
#include "platform/MainLoop.h"
#include "platform/QtImage.h"
#include "platform/Screen.h"
#include "platform/Thread.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void TearDown() override { installTranslations("en"); }   // the tests' language
};

TEST_F(LocalizationTest, TextsByKeyWithFallbackRules) {
    ASSERT_TRUE(installTranslations("en"));
    EXPECT_EQ(localizedString("NoDevice"), "No device");
    EXPECT_EQ(localizedString("NoDevice", "ignored"), "No device");
    EXPECT_EQ(localizedString("NoSuchKey", "Given default"), "Given default");
    EXPECT_EQ(localizedString("NoSuchKey"), "NoSuchKey");

    ASSERT_TRUE(installTranslations("de"));
    EXPECT_EQ(localizedString("NoDevice"), "Kein Ger\xC3\xA4t");
    EXPECT_EQ(localizedString("N/A"), "k. A.");
    EXPECT_EQ(localizedString("OK"), "OK");

    // A language without a table falls back to English.
    EXPECT_FALSE(installTranslations("xx"));
    EXPECT_EQ(localizedString("N/A"), "N/A");
}

TEST_F(LocalizationTest, LookupsFromAnotherThread) {
    ASSERT_TRUE(installTranslations("de"));
    std::string text;
    Thread reader([&] { text = localizedString("NoDevice"); });
    reader.start();
    reader.join();
    EXPECT_EQ(text, "Kein Ger\xC3\xA4t");
}

TEST(ImageTest, NamedImagesComeFromTheResources) {
    for (const char* name : {"tuio-image", "flash-image", "brenvo-tuio"}) {
        SCOPED_TRACE(name);
        ImageRef image = Image::named(name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->name(), name);
        EXPECT_EQ(image->width(), 128);
        EXPECT_EQ(image->height(), 128);
        EXPECT_FALSE(qImage(*image).isNull());
        EXPECT_FALSE(qIcon(*image).isNull());
    }
    for (const char* name : {"", "no-such-image", "../images/tuio-image", "images/tuio-image"}) {
        EXPECT_EQ(Image::named(name), nullptr) << name;
    }
}

TEST(AppInfoTest, RecordHoldsNameAndVersion) {
    EXPECT_EQ(infoValue("CFBundleDisplayName"), "Brenvo TUIO");
    EXPECT_EQ(infoValue("CFBundleName"), "Brenvo TUIO");
    EXPECT_EQ(infoValue("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(infoValue("CFBundleVersion"), "1.0");
    EXPECT_EQ(infoValue("NoSuchKey"), "");
    EXPECT_EQ(infoDictionary().size(), 4u);
}

TEST(ScreenTest, MainScreenFrameFromAnyThreadAndOverride) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    Rect frame;
    Thread reader([&] { frame = mainScreenFrame(); });
    reader.start();
    reader.join();
    EXPECT_EQ(frame.width, screen->geometry().width());
    EXPECT_EQ(frame.height, screen->geometry().height());

    setMainScreenFrameOverride(Rect{10, 20, 1024, 768});
    EXPECT_EQ(mainScreenFrame().width, 1024);
    EXPECT_EQ(mainScreenFrame().y, 20);
    clearMainScreenFrameOverride();
    EXPECT_EQ(mainScreenFrame().width, screen->geometry().width());
}

} // namespace
