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

// Writes settings files to a temporary directory, opens a UserDefaults store on them and checks
// what the launch check says about them. The table test covers bad values and a malformed file;
// the tests after it cover a file over the size limit, a value overridden for the run, and
// settings declared by a source or output registration. The file has to be closed before the store
// is built on it, since the store's view of the file is what is being tested.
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
    // An empty mustSay means that no alert may appear at all. In the out of range row the path is
    // among the forbidden texts: the file itself was readable, so the message names the two bad
    // values and leaves out both the file and the good OSCTargetPort.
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
        {"touch screen usable", "[General]\nTouchRotation=90\nTouchMirror=vertical\nTouchCalibration=1 0 0.02 0 1 0\nTouchArea=\n", {}, {}},
        {"touch screen unreadable", "[General]\nTouchRotation=45\nTouchMirror=both\nTouchCalibration=1 0 0\nTouchArea=0 0 2 1\n",
         {"TouchRotation=45", "TouchMirror=both", "TouchCalibration=1 0 0", "TouchArea=0 0 2 1"}, {}},
        {"malformed", "[General\nFramesPerSecond=60\\\nOSCTargetPort=3333\n", {path.toStdString(), "fallback"}, {}},
        // Every key the bridge checks, each named with the value used instead.
        {"every checked key",
         "[General]\nWebSocketServerPort=99999\nKeepAliveInterval=1000\nFramePacing=sometimes\nTouchSource=usb\n"
         "OSCTimeTags=later\nFramesPerSecond=0\nPixelsForMotion=-1\nFlashXMLServerPort=70000\n"
         "OSCMaxBundleSize=100\nOSCMulticastTTL=300\nTUIOTCPServerPort=-1\n",
         {"WebSocketServerPort=99999 (3343 is used)", "KeepAliveInterval=1000 (1 is used)",
          "FramePacing=sometimes (reports is used)", "TouchSource=usb (auto is used)",
          "OSCTimeTags=later (frame is used)", "FramesPerSecond=0 (60 is used)", "PixelsForMotion=-1 (3 is used)",
          "FlashXMLServerPort=70000 (3000 is used)", "OSCMaxBundleSize=100 (0 is used)",
          "OSCMulticastTTL=300 (1 is used)", "TUIOTCPServerPort=-1 (0 is used)"},
         {}},
        {"usable words and the port that turns an output off",
         "[General]\nWebSocketServerPort=0\nTUIOTCPServerPort=0\nFramePacing=fixed\nTouchSource=evdev\nOSCTimeTags=immediate\n"
         "KeepAliveInterval=0\n",
         {}, {}},
        {"a value with control characters", "[General]\nTouchSource=a\x1b[2Jb\n", {"TouchSource=a\\x1b[2Jb"}, {"\x1b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the file, which flushes it, before the store reads it.
            // Truncate matters because the rows share one path, and a shorter file would otherwise
            // keep the tail of the one before.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.file);
        }
        platform::UserDefaults store(path.toStdString());
        BVPreferencesController::registerDefaults(store);
        auto alert = BVSettingsCheck::launchAlert(store);
        // Checked in both directions: a usable file must give no alert, and a bad one must give
        // one.
        ASSERT_EQ(alert.has_value(), !c.mustSay.empty());
        if (!alert) continue;
        EXPECT_FALSE(alert->messageText.empty());
        // One button, as the message informs and offers no choice.
        EXPECT_EQ(alert->buttonTitles.size(), 1u);
        for (const std::string& text : c.mustSay) EXPECT_NE(alert->informativeText.find(text), std::string::npos) << text;
        // In the last row the control character must appear as the four visible characters \x1b,
        // and the raw byte must not reach the message.
        for (const std::string& text : c.mustNotSay) EXPECT_EQ(alert->informativeText.find(text), std::string::npos) << text;
    }
}

// A file far larger than settings is not read, said at launch, and never
// written: a change holds for this run and says it was not stored.
TEST(BVSettingsCheck, ASettingsFileTooLargeIsRefusedAndNeverWritten) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/BrenvoTUIO.conf";
    QByteArray content = "[General]\nFramesPerSecond=120\n";
    // The padding alone is as long as the limit, so the 30 bytes of real settings before it put
    // the file 30 bytes over.
    content += QByteArray(platform::kUserDefaultsMaxFileBytes, '#');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    platform::UserDefaults store(path.toStdString());
    BVPreferencesController::registerDefaults(store);
    EXPECT_EQ(store.fileProblem(), "too large");
    // The valid FramesPerSecond line stands at the very start of the file, so even a partial read
    // would show up here.
    EXPECT_FALSE(store.hasStoredValue("FramesPerSecond")) << "the file was read";
    auto alert = BVSettingsCheck::launchAlert(store);
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->informativeText.find(path.toStdString()), std::string::npos);
    EXPECT_NE(alert->informativeText.find("1 MiB"), std::string::npos);

    // The false result says that nothing was stored, yet the next line reads 30 back: the change
    // is held in memory. Callers cannot take false to mean that the value was rejected.
    EXPECT_FALSE(store.setObject("FramesPerSecond", 30.0)) << "a change reported as stored";
    EXPECT_EQ(store.doubleForKey("FramesPerSecond"), 30.0) << "the change holds for this run";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole content is compared, so a rewrite that kept the settings but dropped the padding
    // would fail as well.
    EXPECT_EQ(file.readAll(), content) << "the file was written";
}

TEST(BVSettingsCheck, AValueOverriddenForThisRunIsNotNamed) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/BrenvoTUIO.conf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nFramesPerSecond=5000\n");
    file.close();
    platform::UserDefaults store(path.toStdString());
    // The stored 5000 is out of range, but the override of 60 is what this run uses, so there is
    // nothing to report.
    store.setOverride("FramesPerSecond", 60.0);
    EXPECT_FALSE(BVSettingsCheck::launchAlert(store));
}

// A touch source and an output that bring their settings in their
// registrations: the launch check, the command line, --help and the man page
// know them without a list of their own.
TEST(BVSettingRegistration, ASettingDeclaredByARegistrationReachesEveryList) {
    // The creating function returns an empty reference, and the output below has null in place of
    // its functions: the test uses what the registrations declare and never needs a working source
    // or output.
    BVTouchSourceRegistration source{"probe", [](platform::UserDefaults&) { return BVTouchInputSourceRef(); }, nullptr};
    source.settings.push_back(BVSettingRule{"ProbeRate", BVSettingRule::number(1, 10)}.withOption(
        "probe-rate", "N", "CLIHelpFps", "CLIFormFps"));
    // The built-in lists are copied and extended, so the probe entries stay within this test.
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
    // The kind of rule decides the stored type: the number rule turns "5" into the double 5.0, the
    // port rule turns "4000" into a 64-bit integer. The value probe is accepted for --source
    // because a registration carries that name.
    EXPECT_EQ(options.overrides.at("ProbeRate"), platform::DefaultsValue(5.0));
    EXPECT_EQ(options.overrides.at("ProbePort"), platform::DefaultsValue(std::int64_t{4000}));
    EXPECT_EQ(options.overrides.at("TouchSource"), platform::DefaultsValue(std::string("probe")));
    // 50 is above the rule's upper limit of 10, so the declared range is enforced without any code
    // for this option.
    EXPECT_EQ(BVCommandLine::parse({"brenvo-tuio", "--probe-rate", "50"}, parts, &options, &output), 2);
    EXPECT_NE(output.find("--probe-rate"), std::string::npos) << output;

    ASSERT_EQ(BVCommandLine::parse({"brenvo-tuio", "--help"}, parts, &options, &output), 0);
    // The accepted values of --source are built from the registrations, so probe is appended to
    // auto|evdev|nextwindow.
    for (const char* text : {"--probe-rate", "--probe-port", "probeout", "probe", "auto|evdev|nextwindow|probe",
                             "TUIO over OSC (UDP)", "Flash XML (TCP)", "WebSocket (TCP)", "evdev", "nextwindow"}) {
        EXPECT_NE(output.find(text), std::string::npos) << text;
    }
    const std::string page = BVCommandLine::manPageOptions(parts);
    // Hyphens are escaped in the man page source, so the option is searched for in that form.
    EXPECT_NE(page.find("\\-\\-probe\\-rate"), std::string::npos) << page;

    QTemporaryDir dir;
    platform::UserDefaults store((dir.path() + "/BrenvoTUIO.conf").toStdString());
    // Written straight to the store, past the command line, which would have refused 70000 as a
    // port.
    store.setInteger("ProbePort", 70000);
    store.setDouble("ProbeRate", 5);
    const auto named = BVSettingsCheck::outOfRangeValues(store, BVAllSettingRules(sources, outputs));
    // ProbeRate=5 lies within 1 to 10 and is left out. Comparing the whole list also shows that
    // keys never set in this store are not reported.
    EXPECT_EQ(named, std::vector<std::string>{"ProbePort=70000"});
}
