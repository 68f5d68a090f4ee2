// The one launch message about unusable settings: the file that gave nothing,
// and the stored values that fall back, named together.

#include "src/app/BVSettingsCheck.h"

#include "src/app/BVCommandLine.h"
#include "src/app/BVSettingCatalogue.h"
#include "src/sources/BVTouchSources.h"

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
        // Every output's port, and the word settings, have their row too.
        {"websocket and words", "[General]\nWebSocketServerPort=70000\nFramePacing=often\nTouchSource=usb\n",
         {"WebSocketServerPort=70000", "FramePacing=often", "TouchSource=usb"}, {}},
        {"ports off", "[General]\nWebSocketServerPort=0\nFlashXMLServerPort=0\n", {}, {}},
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

// A touch source and an output that bring their settings in their
// registrations: the launch check, the command line, --help and the man page
// know them without a list of their own.
TEST(BVSettingRegistration, ASettingDeclaredByARegistrationReachesEveryList) {
    BVTouchSourceRegistration source{"probe", [](platform::UserDefaults&) { return BVTouchInputSourceRef(); }, nullptr};
    source.settings.push_back(BVSettingRule{"ProbeRate", BVSettingRule::number(1, 10)}.withOption(
        "probe-rate", "N", "CLIHelpFps", "CLIFormFps"));
    std::vector<BVTouchSourceRegistration> sources = BVBuiltInTouchSources();
    sources.push_back(source);
    std::vector<BVOutputRegistration> outputs = BVBuiltInOutputs();
    outputs.push_back(BVOutputRegistration{"probeout", nullptr, nullptr,
                                           {BVSettingRule{"ProbePort", BVSettingRule::port()}.withOption(
                                               "probe-port", "N", "CLIHelpXmlPort", "CLIFormPort")}});
    const BVCommandLineParts parts{sources, outputs};

    BVCommandLineOptions options;
    std::string output;
    EXPECT_FALSE(BVCommandLine::parse({"brenvo-tuio", "--probe-rate", "5", "--probe-port", "4000", "--source", "probe"},
                                      parts, &options, &output)) << output;
    EXPECT_EQ(options.overrides.at("ProbeRate"), platform::DefaultsValue(5.0));
    EXPECT_EQ(options.overrides.at("ProbePort"), platform::DefaultsValue(std::int64_t{4000}));
    EXPECT_EQ(options.overrides.at("TouchSource"), platform::DefaultsValue(std::string("probe")));
    EXPECT_EQ(BVCommandLine::parse({"brenvo-tuio", "--probe-rate", "50"}, parts, &options, &output), 2);
    EXPECT_NE(output.find("--probe-rate"), std::string::npos) << output;

    ASSERT_EQ(BVCommandLine::parse({"brenvo-tuio", "--help"}, parts, &options, &output), 0);
    for (const char* text : {"--probe-rate", "--probe-port", "probeout", "probe", "auto|evdev|nextwindow|probe",
                             "TUIO over OSC (UDP)", "Flash XML (TCP)", "WebSocket (TCP)", "evdev", "nextwindow"}) {
        EXPECT_NE(output.find(text), std::string::npos) << text;
    }
    const std::string page = BVCommandLine::manPageOptions(parts);
    EXPECT_NE(page.find("\\-\\-probe\\-rate"), std::string::npos) << page;

    QTemporaryDir dir;
    platform::UserDefaults store((dir.path() + "/BrenvoTUIO.conf").toStdString());
    store.setInteger("ProbePort", 70000);
    store.setDouble("ProbeRate", 5);
    const auto named = BVSettingsCheck::outOfRangeValues(store, BVAllSettingRules(sources, outputs));
    EXPECT_EQ(named, std::vector<std::string>{"ProbePort=70000"});
}
