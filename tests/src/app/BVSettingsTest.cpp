// Reading settings that the store may hold in any shape, and the texts that
// the bridge fills in.

#include "tests/src/BridgeTestSupport.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using bridge_test::TempDefaults;
using platform::DefaultsValue;

// Checks what the settings readers answer when the store is empty, malformed or out of range, and
// how message texts are filled in. A settings test builds a temporary store, puts a value in by
// key, as an override or as raw file text, and compares the reader's answer with a table or
// constant. TempDefaults(false) gives a store without registered fallbacks, which brings the
// constants inside the readers into play. Looped cases build a new store on each pass, so a value
// from one case cannot influence the next.
TEST(BVSettings, RegisteredFallbacksComeFromTheResource) {
    TempDefaults defaults;
    auto& store = defaults.store();
    EXPECT_EQ(store.stringForKey(PrefKeyOSCTargetHost), "127.0.0.1");
    EXPECT_EQ(store.integerForKey(PrefKeyOSCTargetPort), 3333);
    EXPECT_EQ(store.integerForKey(PrefKeyFlashXMLServerPort), 3000);
    EXPECT_FLOAT_EQ(store.floatForKey(PrefKeyPixelsForMotion), 3.0f);
    EXPECT_EQ(store.integerForKey(PrefKeyFPS), 60);
    // A registered fallback answers reads without counting as stored, so hasStoredValue can tell a
    // value that was kept from one that was only defaulted.
    EXPECT_FALSE(store.hasStoredValue(PrefKeyOSCTargetHost));
    // The built-in values, used when the resource is missing or bad, are the
    // resource's own.
    TempDefaults bare(false);
    // The bare store has nothing registered, so the left side comes from the reader's own
    // constant. Changing a default in the resource without changing that constant fails here.
    EXPECT_FLOAT_EQ(BVSettings::pixelsForMotion(bare.store()), store.floatForKey(PrefKeyPixelsForMotion));
    EXPECT_DOUBLE_EQ(BVSettings::framesPerSecond(bare.store()), BVSettings::framesPerSecond(store));
    EXPECT_EQ(BVSettings::flashXMLServerPort(bare.store()), BVSettings::flashXMLServerPort(store));
}

// A stored value that is not usable answers the registered fallback and the
// store keeps what it had.
TEST(BVSettings, UnusableStoredValuesAnswerTheFallbackAndStayStored) {
    // One value is written under three keys, and the three columns show how differently it is
    // judged: 0 is refused as a frame rate but accepted as a threshold and as a port.
    struct Case {
        const char* name;
        DefaultsValue value;
        double fps;      // what is used for "FramesPerSecond"
        float pixels;    // ... for "PixelsForMotion"
        int flashPort;   // ... for "FlashXMLServerPort"
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Text that spells a number counts as that number, so "30" gives 30 in all three columns. The
    // boolean is not read as 1: it gives 60, 3 and 3000 like the other unusable values.
    const Case cases[] = {
        {"text", std::string("fast"), 60, 3, 3000},
        {"empty text", std::string(""), 60, 3, 3000},
        {"negative", -5.0, 60, 3, 3000},
        {"zero", std::int64_t{0}, 60, 0, 0},   // port 0: the Flash output is off
        {"absurd", 1e12, 60, 3, 3000},
        {"infinite", inf, 60, 3, 3000},
        {"not a number", std::nan(""), 60, 3, 3000},
        {"boolean", true, 60, 3, 3000},
        {"numeric text", std::string("30"), 30, 30, 30},
        {"in range", std::int64_t{30}, 30, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDefaults defaults;
        auto& store = defaults.store();
        for (const std::string& key : {PrefKeyFPS, PrefKeyPixelsForMotion, PrefKeyFlashXMLServerPort})
            store.setObject(key, c.value);
        EXPECT_DOUBLE_EQ(BVSettings::framesPerSecond(store), c.fps);
        EXPECT_FLOAT_EQ(BVSettings::pixelsForMotion(store), c.pixels);
        EXPECT_EQ(BVSettings::flashXMLServerPort(store), c.flashPort);
        // A reader that cleaned up by deleting the bad entry would pass the checks above and fail
        // here. This looks at presence, not at content.
        for (const std::string& key : {PrefKeyFPS, PrefKeyPixelsForMotion, PrefKeyFlashXMLServerPort})
            EXPECT_TRUE(store.hasStoredValue(key)) << key;
    }
}

TEST(BVSettings, PortsOutsideTheRangeOrFractionalAnswerTheFallback) {
    // The value has to be judged before it is narrowed. Cut to 16 bits, 65536 would become 0,
    // which turns the output off, and -1 would become 65535, a valid port; cutting off the
    // fraction of 2999.5 would give 2999.
    for (DefaultsValue value : {DefaultsValue{std::int64_t{65536}}, DefaultsValue{std::int64_t{-1}},
                                DefaultsValue{2999.5}, DefaultsValue{std::int64_t{65536 + 3000}}}) {
        TempDefaults defaults;
        defaults.store().setObject(PrefKeyFlashXMLServerPort, value);
        EXPECT_EQ(BVSettings::flashXMLServerPort(defaults.store()), 3000);
    }
    TempDefaults defaults;
    // The upper end of the range is itself a valid port, so the limit is inclusive.
    defaults.store().setInteger(PrefKeyFlashXMLServerPort, 65535);
    EXPECT_EQ(BVSettings::flashXMLServerPort(defaults.store()), 65535);
}

// The first test compares the resource with the built-in constants; this one pins the constants to
// literal numbers, so changing both together is noticed too.
TEST(BVSettings, WithoutFallbacksTheBuiltInValuesAnswer) {
    TempDefaults defaults(false);
    EXPECT_DOUBLE_EQ(BVSettings::framesPerSecond(defaults.store()), 60.0);
    EXPECT_FLOAT_EQ(BVSettings::pixelsForMotion(defaults.store()), 3.0f);
    EXPECT_EQ(BVSettings::flashXMLServerPort(defaults.store()), 3000);
}

// Leading blanks and a sign are accepted, digits are read up to the first other character, and
// text without leading digits gives 0. There is no error result, so a caller cannot tell "abc"
// from "0".
TEST(BVSettings, FieldTextReadsLikeAnIntegerField) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // 69536 comes back unchanged although it is no valid port, so range checks belong to the
    // caller; cut to 16 bits it would pass for port 4000. A number too long for 64 bits stops at
    // the largest value instead of wrapping round.
    const Case cases[] = {
        {"3334", 3334}, {"  42", 42},   {"+7", 7},     {"-1", -1},   {"", 0}, {"abc", 0}, {"12ab", 12},
        {"69536", 69536}, {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(BVSettings::integerFromFieldText(c.text), c.value) << c.text;
}

TEST(BVSettings, HostNamesThatCannotNameAnIPv4HostAreRefused) {
    EXPECT_TRUE(BVSettings::isPlausibleHostName("127.0.0.1"));
    EXPECT_TRUE(BVSettings::isPlausibleHostName("localhost"));
    // Hyphens, digits and underscores are accepted inside a name, not just letters and dots.
    EXPECT_TRUE(BVSettings::isPlausibleHostName("stage-left_2.example.org"));
    EXPECT_FALSE(BVSettings::isPlausibleHostName(""));
    EXPECT_FALSE(BVSettings::isPlausibleHostName("two words"));
    // 300 characters is more than the 253 that a DNS name can have in text form.
    EXPECT_FALSE(BVSettings::isPlausibleHostName(std::string(300, 'a')));
    // The two escaped bytes are one non-ASCII letter in UTF-8, so a name outside ASCII is refused
    // rather than converted.
    EXPECT_FALSE(BVSettings::isPlausibleHostName("b\xC3\xBChne.local"));
    EXPECT_FALSE(BVSettings::isPlausibleHostName("host;rm -rf"));
}

// The number in a marker selects the argument, not its place in the text, so a translation can put
// the port before the host without a change in the calling code.
TEST(BVLocalized, FormatsTakeTheirArgumentsInOrder) {
    EXPECT_EQ(BVFillFormat("%1 on port %2", {"stage", "3333"}), "stage on port 3333");
    EXPECT_EQ(BVFillFormat("port %2 of %1", {"stage", "3333"}), "port 3333 of stage");
    // A doubled percent sign gives a single one, and a marker without a matching argument stays in
    // the text as written: one argument is passed, so %3 remains.
    EXPECT_EQ(BVFillFormat("100%% of %1, %3", {"a"}), "100% of a, %3");
    // An argument that itself looks like a marker comes out unchanged.
    EXPECT_EQ(BVFillFormat("%1", {"%2"}), "%2");
}

TEST(BVLocalized, EveryKeyOfTheBridgeHasAnEnglishText) {
    // An answer equal to its key is taken as a missing text. A key whose English text is the same
    // as its name therefore cannot be in this list.
    const char* keys[] = {"SenderNameLabel", "SenderSerialNumberLabel", "SenderFirmwareVersionLabel", "SenderModel",
                          "SenderProductID", "NoDevice", "OVTUIOAddClientInvalidHost",
                          "OVTUIOAddClientInvalidPort", "OVTUIOAddClientAlreadyExists", "SetupFlashXMLSocketError",
                          "SetupFlashXMLSocketErrorDesc", "SetupTUIOTargetError", "SetupTUIOTargetErrorDesc", "Alright",
                          "NotImplementedExceptionReason", "NextwindowCompatibleDevice", "OVTUIOClientName",
                          "OVTUIOXMLFlashServerAnyAddressName", "OVTUIOXMLFlashServerListenSocketErrorDescription",
                          "OVTUIOXMLFlashClientName", "MenuPreferences", "MenuQuit", "PreferencesWindowTitle",
                          "SetupOutputThreadRefusedDesc", "SettingsFileTooLarge", "SettingsValueUsedInstead"};
    // ("OK", "N/A" and "unknown" read as their keys in English.)
    for (const char* key : keys) EXPECT_NE(BVLocalized(key), key) << key;
    EXPECT_EQ(BVLocalized("NextwindowCompatibleDevice"), "NextWindow-compatible touch screen");
    // Comparing positions leaves the wording free as long as the host comes before the port. If
    // the host were absent, find would give npos, the largest size, and the comparison would fail.
    EXPECT_EQ(BVLocalizedFormat("SetupTUIOTargetErrorDesc", {"stage", "70000"}).find("stage") <
                  BVLocalizedFormat("SetupTUIOTargetErrorDesc", {"stage", "70000"}).find("70000"),
              true);
}

// The settings the outputs, the loop and the touch sources read: a stored
// value that is not one of the choices (or out of range) gives the fallback.
TEST(BVSettings, ChoicesPortsAndIntervalsFallBackWhenNotUsable) {
    // The readers answer with enums, strings and numbers; turning them into text lets one table
    // cover them.
    struct Case {
        const char* key;
        DefaultsValue value;
        std::string expected;  // what the reader answers, as text
    };
    // Chooses the reader by key. The last return takes whatever no branch matched as the touch
    // device, so a new key in the table needs a branch of its own.
    auto read = [](const platform::UserDefaults& store, const std::string& key) -> std::string {
        if (key == PrefKeyFramePacing)
            return BVSettings::framePacing(store) == BVSettings::FramePacing::reports ? "reports" : "fixed";
        if (key == PrefKeyOSCTimeTags)
            return BVSettings::oscTimeTags(store) == BVSettings::OSCTimeTags::frame ? "frame" : "immediate";
        // The list passed in is the set of accepted names; "usb" is not in it, so the answer is
        // "auto".
        if (key == PrefKeyTouchSource) return BVSettings::touchSource(store, {"auto", "evdev", "nextwindow"});
        if (key == PrefKeyWebSocketServerPort) return std::to_string(BVSettings::webSocketServerPort(store));
        // std::to_string prints a double with six decimals, 0.25 as "0.250000", which is why the
        // table builds its expected intervals with the same call.
        if (key == PrefKeyKeepAliveInterval) return std::to_string(BVSettings::keepAliveInterval(store));
        if (key == PrefKeyOSCMaxBundleSize) return std::to_string(BVSettings::oscMaxBundleSize(store));
        if (key == PrefKeyOSCMulticastTTL) return std::to_string(BVSettings::oscMulticastTTL(store));
        return BVSettings::touchDevice(store);
    };
    // Choices are matched with their case, so "Fixed" is not "fixed". Port 70000 gives the
    // fallback 3343, not 4464, its low 16 bits. A bundle size of 65508 is one byte over the
    // largest UDP payload on IPv4, 65535 - 20 - 8 = 65507. An interval of 0 is accepted, while -1
    // falls back to 1.
    const Case cases[] = {
        {PrefKeyFramePacing.c_str(), std::string("fixed"), "fixed"},
        {PrefKeyFramePacing.c_str(), std::string("Fixed"), "reports"},
        {PrefKeyFramePacing.c_str(), std::int64_t{1}, "reports"},
        {PrefKeyOSCTimeTags.c_str(), std::string("immediate"), "immediate"},
        {PrefKeyOSCTimeTags.c_str(), std::string(""), "frame"},
        {PrefKeyTouchSource.c_str(), std::string("evdev"), "evdev"},
        {PrefKeyTouchSource.c_str(), std::string("nextwindow"), "nextwindow"},
        {PrefKeyTouchSource.c_str(), std::string("usb"), "auto"},
        {PrefKeyWebSocketServerPort.c_str(), std::int64_t{0}, "0"},
        {PrefKeyWebSocketServerPort.c_str(), std::int64_t{8080}, "8080"},
        {PrefKeyWebSocketServerPort.c_str(), std::int64_t{70000}, "3343"},
        {PrefKeyWebSocketServerPort.c_str(), 80.5, "3343"},
        {PrefKeyKeepAliveInterval.c_str(), 0.25, std::to_string(0.25)},
        {PrefKeyKeepAliveInterval.c_str(), std::int64_t{0}, std::to_string(0.0)},
        {PrefKeyKeepAliveInterval.c_str(), -1.0, std::to_string(1.0)},
        {PrefKeyKeepAliveInterval.c_str(), std::string("often"), std::to_string(1.0)},
        {PrefKeyOSCMaxBundleSize.c_str(), std::int64_t{1472}, "1472"},
        {PrefKeyOSCMaxBundleSize.c_str(), std::int64_t{0}, "0"},
        {PrefKeyOSCMaxBundleSize.c_str(), std::int64_t{547}, "0"},
        {PrefKeyOSCMaxBundleSize.c_str(), std::int64_t{65508}, "0"},
        {PrefKeyOSCMaxBundleSize.c_str(), 1000.5, "0"},
        {PrefKeyOSCMulticastTTL.c_str(), std::int64_t{0}, "0"},
        {PrefKeyOSCMulticastTTL.c_str(), std::int64_t{255}, "255"},
        {PrefKeyOSCMulticastTTL.c_str(), std::int64_t{256}, "1"},
        {PrefKeyOSCMulticastTTL.c_str(), std::string("far"), "1"},
        {PrefKeyTouchDevice.c_str(), std::string("/dev/input/event3"), "/dev/input/event3"},
        {PrefKeyTouchDevice.c_str(), std::int64_t{3}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key));
        TempDefaults defaults;
        // This has to run before the value is stored, while both stores still answer with their
        // fallbacks. It compares the registered fallback with the built-in one for the key of the
        // case.
        EXPECT_EQ(read(defaults.store(), c.key), read(TempDefaults(false).store(), c.key)) << "fallback = built-in";
        defaults.store().setObject(c.key, c.value);
        EXPECT_EQ(read(defaults.store(), c.key), c.expected);
    }
}

// The list of OSC targets in every form it reaches the bridge: the text the
// window and the command line write, a list a person typed into the file
// (INI reads "a, b" unquoted as a list), and an older file with the single
// target only.
TEST(BVSettings, OSCTargetsReadTheListInEveryFormAndFallBackOnTheOlderKeys) {
    using Targets = std::vector<BVSettings::OSCTarget>;
    // The text goes into the file as raw lines under [General], so the INI rules for quotes and
    // lists are exercised as well as the target parser.
    struct Case {
        const char* file;
        Targets expected;
    };
    // When both forms are present, OSCTargets wins over the single host. Blank entries between
    // commas vanish, but a missing or unreadable port keeps its entry with port 0. A URL with an
    // unsupported profile, such as 2Dobj, comes back whole as the host text, also with port 0.
    const Case cases[] = {
        {"OSCTargetHost=10.0.0.5\nOSCTargetPort=4000\n", {{"10.0.0.5", 4000}}},
        {"OSCTargets=\"a.example:1, 127.0.0.1:3333\"\nOSCTargetHost=a.example\n", {{"a.example", 1}, {"127.0.0.1", 3333}}},
        {"OSCTargets=a.example:1, b.example:2\n", {{"a.example", 1}, {"b.example", 2}}},
        {"OSCTargets=\" host-only ,, x:abc \"\n", {{"host-only", 0}, {"x", 0}}},
        {"OSCTargets=\n", {}},
        {"OSCTargets=\"osc.udp://h:1/2Dcur, osc.tcp://h:2/tuio2, osc.udp://239.255.0.1:3/2Dcur+2Dblb, osc.udp://h:4/2Dobj\"\n",
         {{"h", 1},
          {"h", 2, OVTUIOTransport::tcp, OVTUIOProfile::tuio2},
          {"239.255.0.1", 3, OVTUIOTransport::udp, OVTUIOProfile::cursorAndBlob2D},
          {"osc.udp://h:4/2Dobj", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString path = dir.path() + "/BrenvoTUIO.conf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[General]\n") + c.file);
        // Closing flushes the text to disk; the store opened on the same path next could otherwise
        // find an empty file.
        file.close();
        platform::UserDefaults store(path.toStdString());
        EXPECT_EQ(BVSettings::oscTargets(store), c.expected);
    }
    // The command line's override, and a list written back the way it reads.
    TempDefaults defaults;
    defaults.store().setOverride(PrefKeyOSCTargets, std::string("h1:5, osc.udp://h2:6/tuio2"));
    const Targets overridden{{"h1", 5}, {"h2", 6, OVTUIOTransport::udp, OVTUIOProfile::tuio2}};
    EXPECT_EQ(BVSettings::oscTargets(defaults.store()), overridden);
    ASSERT_TRUE(BVSettings::setOSCTargets(defaults.store(), overridden));
    // A second store opened on the same path does not share the override set above, so what it
    // reads must have come from the file.
    platform::UserDefaults reread(defaults.path());
    EXPECT_EQ(BVSettings::oscTargets(reread), overridden);
    // Writing the list also fills the older single-target keys with its first entry, here h1 and
    // 5.
    EXPECT_EQ(reread.stringForKey(PrefKeyOSCTargetHost), "h1");
    EXPECT_EQ(reread.integerForKey(PrefKeyOSCTargetPort), 5);
}

TEST(BVSettings, AllowedOriginsAreAListSplitAtCommasAndBlanks) {
    using Origins = std::vector<std::string>;
    // Commas and blanks both separate, and a run of them counts as one separator: the last case
    // has them at both ends and in the middle, yet gives two origins and no empty ones. The star
    // is kept as an ordinary entry.
    const struct {
        const char* value;
        Origins expected;
    } cases[] = {
        {"", {}},
        {"*", {"*"}},
        {"https://kiosk.example, http://tablet.lan:8080", {"https://kiosk.example", "http://tablet.lan:8080"}},
        {" ,http://a.example  http://b.example,, ", {"http://a.example", "http://b.example"}},
    };
    for (const auto& c : cases) {
        TempDefaults defaults;
        defaults.store().setOverride(PrefKeyWebSocketAllowedOrigins, std::string(c.value));
        EXPECT_EQ(BVSettings::webSocketAllowedOrigins(defaults.store()), c.expected) << c.value;
    }
}
