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

// installTranslations changes the language for later lookups everywhere, so it is set back after
// each case, even one cut short by a failed ASSERT.
class LocalizationTest : public ::testing::Test {
protected:
    void TearDown() override { installTranslations("en"); }   // the tests' language
};

TEST_F(LocalizationTest, TextsByKeyWithFallbackRules) {
    ASSERT_TRUE(installTranslations("en"));
    EXPECT_EQ(localizedString("NoDevice"), "No device");
    // A default counts only when the key is missing; without a default, a missing key answers
    // itself.
    EXPECT_EQ(localizedString("NoDevice", "ignored"), "No device");
    EXPECT_EQ(localizedString("NoSuchKey", "Given default"), "Given default");
    EXPECT_EQ(localizedString("NoSuchKey"), "NoSuchKey");

    ASSERT_TRUE(installTranslations("de"));
    EXPECT_EQ(localizedString("NoDevice"), "Kein Ger\xC3\xA4t");
    EXPECT_EQ(localizedString("N/A"), "k. A.");
    EXPECT_EQ(localizedString("OK"), "OK");

    // A language without a table falls back to English.
    EXPECT_FALSE(installTranslations("xx"));
    // The German text was "k. A.", so this shows that the failed install switched to English and
    // did not leave the previous language in place.
    EXPECT_EQ(localizedString("N/A"), "N/A");
}

TEST_F(LocalizationTest, LookupsFromAnotherThread) {
    ASSERT_TRUE(installTranslations("de"));
    std::string text;
    Thread reader([&] { text = localizedString("NoDevice"); });
    reader.start();
    // Joined before text is read, so the plain string needs no lock.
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
    // Only the bare name is accepted. The last two end in the name of an existing image and still
    // answer null because of their path.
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
    // The four keys read above are the whole record, so adding one means raising this count.
    EXPECT_EQ(infoDictionary().size(), 4u);
}

// Qt's offscreen platform without a screen configuration (as the tests run)
// is no display: no screens, and the main screen's frame is the stand-in
// 1920 x 1080. Overrides of the main frame and of the whole list answer on
// any thread.
TEST(ScreenTest, MainScreenFrameFromAnyThreadAndOverride) {
    // Qt does have a screen here, so the empty list below comes from the platform code leaving it
    // out and not from a missing application.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    Rect frame;
    ScreenListRef list;
    Thread reader([&] {
        frame = mainScreenFrame();
        list = screens();
    });
    reader.start();
    reader.join();
    EXPECT_EQ(frame.width, 1920);
    EXPECT_EQ(frame.height, 1080);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty()) << "the offscreen platform's made-up screen";

    setMainScreenFrameOverride(Rect{10, 20, 1024, 768});
    EXPECT_EQ(mainScreenFrame().width, 1024);
    EXPECT_EQ(mainScreenFrame().y, 20);
    // Overriding the frame alone also yields a list of one screen, flagged primary.
    ASSERT_EQ(screens()->size(), 1u);
    EXPECT_TRUE(screens()->front().primary);
    clearMainScreenFrameOverride();
    EXPECT_EQ(mainScreenFrame().width, 1920);

    // The first screen sits at the origin and comes first but is not primary. A main frame 3840
    // wide therefore shows that the flag decides, not position or order.
    setScreensOverride({{"DP-1", Rect{0, 0, 1280, 1024}, false}, {"HDMI-1", Rect{1280, 0, 3840, 2160}, true}});
    EXPECT_EQ(mainScreenFrame().width, 3840) << "the one flagged primary";
    {
        // Compares the pointers, not the contents. Holding on to the first list also keeps its
        // address from being reused by a second one.
        ScreenListRef first = screens();
        EXPECT_EQ(first, screens()) << "the same list until the screens change";
    }
    // The override outlives the test body unless it is cleared, and later tests would then see
    // these two screens.
    clearScreensOverride();
    EXPECT_TRUE(screens()->empty());
}

} // namespace
