// Where a contact lands: the geometry (calibration, rotation, mirror, area)
// against a table of cases on monitors of several shapes, the settings a
// device reads (its own group first), the choice of the output screen, and
// runs without a screen.

#include "src/chain/BVTouchMappingStage.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "src/app/BVPreferenceKeys.h"

#include "platform/Log.h"
#include "platform/Screen.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char* name;
    int rotation;
    BVTouchMirror mirror;
    const char* calibration;  // "" for none
    const char* area;         // "" for the whole monitor
    platform::Rect screen;
    BVTouchSurface surface;
    BVTouchPosition contact;   // in the surface's units, y down
    BVTouchPosition expected;  // pixels of the screen, y up
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

const platform::Rect kFullHD{0, 0, 1920, 1080};
const platform::Rect kRightOf{1920, 0, 1280, 1024};  // a second monitor: its origin plays no part
const BVTouchSurface kFractions = BVTouchSurface::fractions();
const BVTouchSurface kLibrary = BVTouchSurface::pixelSpace(1920, 1080);

// (u, v) = (0.2, 0.1) of the device throughout; the expected monitor
// fractions are written beside each case.
const PlacementCase kCases[] = {
    {"identity", 0, BVTouchMirror::none, "", "", kFullHD, kFractions, {0.2, 0.1}, {384, 972}},          // (0.2, 0.1)
    {"rotate90", 90, BVTouchMirror::none, "", "", kFullHD, kFractions, {0.2, 0.1}, {1728, 864}},        // (0.9, 0.2)
    {"rotate180", 180, BVTouchMirror::none, "", "", kFullHD, kFractions, {0.2, 0.1}, {1536, 108}},      // (0.8, 0.9)
    {"rotate270", 270, BVTouchMirror::none, "", "", kFullHD, kFractions, {0.2, 0.1}, {192, 216}},       // (0.1, 0.8)
    {"mirrorH", 0, BVTouchMirror::horizontal, "", "", kFullHD, kFractions, {0.2, 0.1}, {1536, 972}},    // (0.8, 0.1)
    {"mirrorV", 0, BVTouchMirror::vertical, "", "", kFullHD, kFractions, {0.2, 0.1}, {384, 108}},       // (0.2, 0.9)
    {"rotate90ThenMirrorH", 90, BVTouchMirror::horizontal, "", "", kFullHD, kFractions, {0.2, 0.1}, {192, 864}},  // (0.1, 0.2)
    {"rotate90ThenMirrorV", 90, BVTouchMirror::vertical, "", "", kFullHD, kFractions, {0.2, 0.1}, {1728, 216}},   // (0.9, 0.8)
    {"calibration", 0, BVTouchMirror::none, "0.5 0 0.25 0 0.5 0.25", "", kFullHD, kFractions, {0.2, 0.1},
     {672, 756}},  // (0.35, 0.3)
    {"calibrationBeforeRotation", 90, BVTouchMirror::none, "0.5 0 0.25 0 0.5 0.25", "", kFullHD, kFractions,
     {0.2, 0.1}, {1344, 702}},  // (0.7, 0.35)
    {"calibrationSwapsAxes", 0, BVTouchMirror::none, "0 1 0 1 0 0", "", kFullHD, kFractions, {0.2, 0.1},
     {192, 864}},  // (0.1, 0.2)
    {"calibrationKeepsTheTouchOnTheSurface", 0, BVTouchMirror::none, "2 0 0 0 1 -0.5", "", kFullHD, kFractions,
     {0.9, 0.1}, {1920, 1080}},  // (1.8 -> 1, -0.4 -> 0)
    {"areaRightHalf", 0, BVTouchMirror::none, "", "0.5 0 0.5 1", kFullHD, kFractions, {0.2, 0.1}, {1152, 972}},  // (0.6, 0.1)
    {"areaWithRotation", 180, BVTouchMirror::none, "", "0.1 0.1 0.8 0.8", kFullHD, kFractions, {0.2, 0.1},
     {1420.8, 194.4}},  // (0.74, 0.82)
    {"secondMonitor", 0, BVTouchMirror::none, "", "", kRightOf, kFractions, {0.2, 0.1}, {256, 921.6}},
    {"portraitMonitor", 90, BVTouchMirror::none, "", "", platform::Rect{0, 0, 1080, 1920}, kFractions, {0.2, 0.1},
     {972, 1536}},  // (0.9, 0.2)
    {"libraryPixels", 0, BVTouchMirror::none, "", "", kFullHD, kLibrary, {384, 108}, {384, 972}},
    {"libraryPixelsOnASmallerDesktop", 0, BVTouchMirror::none, "", "", platform::Rect{0, 0, 1600, 1000}, kLibrary,
     {560, 540}, {466.6667, 500}},  // (0.2917, 0.5)
    {"libraryOfUnknownDisplay", 0, BVTouchMirror::none, "", "", platform::Rect{0, 0, 1600, 1000},
     BVTouchSurface::pixelSpace(0, 0), {560, 540}, {560, 460}},  // the screen's own pixels
};

int countOf(const platform::ScopedLogCapture& log, const std::string& text) {
    int count = 0;
    for (const std::string& message : log.messages()) count += message.find(text) != std::string::npos;
    return count;
}

class PlacementTable : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, TheContactLandsWhereTheGeometrySays) {
    const PlacementCase& c = GetParam();
    BVTouchMapping mapping;
    mapping.rotation = c.rotation;
    mapping.mirror = c.mirror;
    if (*c.calibration) mapping.calibration = *BVTouchMapping::parseCalibration(c.calibration);
    if (*c.area) mapping.area = *BVTouchMapping::parseArea(c.area);
    const BVTouchPosition placed = BVTouchMappingStage::placeOnScreen(mapping, c.surface, c.screen, c.contact);
    EXPECT_NEAR(placed.x, c.expected.x, 1e-3);
    EXPECT_NEAR(placed.y, c.expected.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTable, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The texts of the settings, and what does not read.
TEST(TouchMappingTexts, ParsersTakeTheFormsAndRefuseTheRest) {
    EXPECT_EQ(BVTouchMapping::parseCalibration("1 0 0 0 1 0"), kBVIdentityCalibration);
    EXPECT_EQ(BVTouchMapping::parseCalibration("1,0,0, 0,1,0"), kBVIdentityCalibration);
    for (const char* bad : {"", "1 0 0 0 1", "1 0 0 0 1 0 0", "1 0 0 0 1 x", "nan 0 0 0 1 0", "1 0 0 0 1 0x"})
        EXPECT_FALSE(BVTouchMapping::parseCalibration(bad)) << bad;
    EXPECT_EQ(BVTouchMapping::calibrationText({1.02, -0.01, 0, 0, 0.98, 0.005}), "1.02 -0.01 0 0 0.98 0.005");
    EXPECT_EQ(BVTouchMapping::parseRotation("270"), 270);
    for (const char* bad : {"45", "-90", "", "90 "}) EXPECT_FALSE(BVTouchMapping::parseRotation(bad)) << bad;
    EXPECT_EQ(BVTouchMapping::parseMirror("vertical"), BVTouchMirror::vertical);
    EXPECT_FALSE(BVTouchMapping::parseMirror("both"));
    EXPECT_TRUE(BVTouchMapping::parseArea("0 0 1 1"));
    for (const char* bad : {"0 0 0 1", "0.5 0 0.6 1", "-0.1 0 0.5 0.5", "0 0 1"})
        EXPECT_FALSE(BVTouchMapping::parseArea(bad)) << bad;
}

// A contact's extent is turned with the surface and scaled like positions.
TEST(TouchMappingTexts, AContactsBoxFollowsTheGeometry) {
    BVTouchMappingStage stage;
    platform::setScreensOverride({{"A", kFullHD, true}});
    BVTouchMapping mapping;
    OVBlobRef blob = OVBlob::blob();
    blob->center()->setX(0.5f);
    blob->center()->setY(0.5f);
    blob->boundingBox()->size()->setWidth(0.1f);
    blob->boundingBox()->size()->setHeight(0.05f);
    stage.mapTouches({blob}, std::make_shared<BVTouchSurface>(kFractions));
    EXPECT_NEAR(blob->boundingBox()->size()->width(), 192, 1e-3);
    EXPECT_NEAR(blob->boundingBox()->size()->height(), 54, 1e-3);
    EXPECT_NEAR(blob->boundingBox()->origin()->x(), 960 - 96, 1e-3);
    EXPECT_NEAR(blob->boundingBox()->origin()->y(), 540 - 27, 1e-3);
    EXPECT_EQ(blob->screenWidth(), 1920.0f);
    mapping.rotation = 90;
    const BVTouchPosition turned = mapping.mapExtent(0.1, 0.05);
    EXPECT_NEAR(turned.x, 0.05, 1e-12);
    EXPECT_NEAR(turned.y, 0.1, 1e-12);
    platform::clearScreensOverride();
}

class TouchMappingStageTest : public testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<platform::UserDefaults>((dir.path() + "/BrenvoTUIO.conf").toStdString());
        store->registerDefaultsFromResource("UserDefaults", "plist");
        stage.setSettings(store.get());
        platform::setScreensOverride({{"DP-1", kFullHD, true}, {"HDMI-1", kRightOf, false}});
    }
    void TearDown() override {
        stage.setSettings(nullptr);
        platform::clearScreensOverride();
    }
    // One contact at device fractions (u, v) through the stage: its TUIO-style
    // fractions of the screen it was placed on.
    BVTouchPosition land(double u, double v, const BVTouchSurfaceRef& surface) {
        OVBlobRef blob = OVBlob::blob();
        blob->center()->setX(static_cast<float>(u * surface->width));
        blob->center()->setY(static_cast<float>(v * surface->height));
        stage.mapTouches({blob}, surface);
        return {blob->center()->x() / blob->screenWidth(), 1 - blob->center()->y() / blob->screenHeight()};
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> store;
    BVTouchMappingStage stage;
    BVTouchSurfaceRef device = std::make_shared<BVTouchSurface>(kFractions);
};

// The common keys answer for every device; a device's own group answers
// first; udev's hints count only where no setting says otherwise.
TEST_F(TouchMappingStageTest, ADeviceReadsItsOwnGroupThenTheCommonKeysThenTheSystem) {
    auto named = std::make_shared<BVTouchSurface>(kFractions);
    named->identity = "0eef:7224";
    named->systemOutputName = "HDMI-1";
    named->systemCalibration = BVCalibrationMatrix{-1, 0, 1, 0, 1, 0};
    EXPECT_NEAR(land(0.2, 0.1, named).x, 0.8, 1e-6) << "udev's calibration";
    EXPECT_EQ(stage.placement().screenName, "HDMI-1") << "udev's WL_OUTPUT";

    store->setString(PrefKeyTouchRotation, "180");
    store->setString(PrefKeyOutputScreen, "DP-1");
    BVTouchPosition p = land(0.2, 0.1, named);
    EXPECT_NEAR(p.x, 0.2, 1e-6) << "udev's mirror, then the common rotation";
    EXPECT_NEAR(p.y, 0.9, 1e-6);
    EXPECT_EQ(stage.placement().screenName, "DP-1");

    store->setString(BVTouchScreenSettings::keyFor("0eef:7224", PrefKeyTouchRotation), "0");
    store->setString(BVTouchScreenSettings::keyFor("0eef:7224", PrefKeyTouchCalibration), "1 0 0 0 1 0");
    stage.settingsChanged();
    p = land(0.2, 0.1, named);
    EXPECT_NEAR(p.x, 0.2, 1e-6) << "the device's own group";
    EXPECT_NEAR(p.y, 0.1, 1e-6);
    p = land(0.2, 0.1, device);
    EXPECT_NEAR(p.x, 0.8, 1e-6) << "another device keeps the common rotation";
    EXPECT_NEAR(p.y, 0.9, 1e-6);

    store->setString(PrefKeyTouchRotation, "45");  // a hand-edited file
    p = land(0.2, 0.1, device);
    EXPECT_NEAR(p.x, 0.2, 1e-6) << "a rotation that does not read is none";
}

// A named monitor that is absent is the main screen, said once; it is
// followed when it comes (and goes) while running.
TEST_F(TouchMappingStageTest, AnAbsentMonitorIsTheMainScreenSaidOnceAndFollowedWhenItComes) {
    platform::ScopedLogCapture log;
    store->setString(PrefKeyOutputScreen, "HDMI-2");
    for (int frame = 0; frame < 3; ++frame) land(0.5, 0.5, device);
    EXPECT_EQ(stage.placement().screenName, "DP-1");
    EXPECT_EQ(countOf(log, "output screen \"HDMI-2\" is not there"), 1);

    platform::setScreensOverride({{"DP-1", kFullHD, true}, {"HDMI-2", kRightOf, false}});
    land(0.5, 0.5, device);
    EXPECT_EQ(stage.placement().screenName, "HDMI-2");
    EXPECT_EQ(stage.placement().screen.width, 1280);
    platform::setScreensOverride({{"DP-1", kFullHD, true}});
    land(0.5, 0.5, device);
    EXPECT_EQ(countOf(log, "output screen \"HDMI-2\" is not there"), 2) << "gone again: said again";
}

// Without a screen the TUIO values are fractions of the device's own surface;
// a library's pixel space keeps its pixels.
TEST_F(TouchMappingStageTest, WithoutAScreenTheDevicesOwnSurfaceIsTheScreen) {
    platform::setScreensOverride({});
    BVTouchPosition p = land(0.3, 0.6, device);
    EXPECT_NEAR(p.x, 0.3, 1e-6);
    EXPECT_NEAR(p.y, 0.6, 1e-6);
    EXPECT_FALSE(stage.placement().hasScreen);
    auto library = std::make_shared<BVTouchSurface>(kLibrary);
    OVBlobRef blob = OVBlob::blob();
    blob->center()->setX(560);
    blob->center()->setY(540);
    stage.mapTouches({blob}, library);
    EXPECT_FLOAT_EQ(blob->center()->x(), 560);
    EXPECT_FLOAT_EQ(blob->center()->y(), 540);
    EXPECT_EQ(blob->screenWidth(), 1920.0f);
    EXPECT_EQ(blob->screenHeight(), 1080.0f);
}

} // namespace

namespace {

// Two touch screens, each on its own monitor (DP-1 1920 x 1080 at the left,
// HDMI-1 1280 x 1024 right of it, top edges aligned): each device's centre
// is the centre of its monitor; desktop-wide it is counted in the rectangle
// round both (3200 x 1080), y downward as TUIO has it.
TEST_F(TouchMappingStageTest, EachDeviceLandsOnItsOwnMonitorInItsOwnOrTheDesktopsFractions) {
    auto left = std::make_shared<BVTouchSurface>(kFractions);
    left->identity = "0eef:0001";
    auto right = std::make_shared<BVTouchSurface>(kFractions);
    right->identity = "0eef:0002";
    store->setString(BVTouchScreenSettings::keyFor("0eef:0001", PrefKeyOutputScreen), "DP-1");
    store->setString(BVTouchScreenSettings::keyFor("0eef:0002", PrefKeyOutputScreen), "HDMI-1");
    struct Case {
        bool desktopWide;
        BVTouchPosition left, right;  // TUIO fractions of the centre contact
        float width;                  // what the right one's size is stamped with
    };
    const Case cases[] = {{false, {0.5, 0.5}, {0.5, 0.5}, 1280},
                          {true, {960.0 / 3200, 0.5}, {2560.0 / 3200, 512.0 / 1080}, 3200}};
    for (const Case& c : cases) {
        stage.setDesktopWide(c.desktopWide);
        stage.settingsChanged();
        BVDeviceTouchesList devices(2);
        devices[0] = {1, left, {OVBlob::blobWithCenter(OVBlobPoint::pointWithX(0.5f, 0.5f))}};
        devices[1] = {2, right, {OVBlob::blobWithCenter(OVBlobPoint::pointWithX(0.5f, 0.5f))}};
        for (int frame = 0; frame < 2; ++frame) {  // the second from the kept placements
            for (BVDeviceTouches& device : devices)
                device.touches = {OVBlob::blobWithCenter(OVBlobPoint::pointWithX(0.5f, 0.5f))};
            stage.mapDevices(devices);
            for (std::size_t i = 0; i < 2; ++i) {
                const OVBlob& blob = *devices[i].touches.front();
                const BVTouchPosition expected = i == 0 ? c.left : c.right;
                EXPECT_NEAR(blob.center()->x() / blob.screenWidth(), expected.x, 1e-6) << c.desktopWide << i;
                EXPECT_NEAR(1 - blob.center()->y() / blob.screenHeight(), expected.y, 1e-6) << c.desktopWide << i;
            }
            EXPECT_EQ(devices[1].touches.front()->screenWidth(), c.width);
        }
        EXPECT_EQ(stage.placement().screenName, "DP-1") << "the first device's placement is the one published";
    }
}

} // namespace
