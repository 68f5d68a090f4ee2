// The command line: every option into its setting, repeats, bad values (named
// with the accepted form, status 2), help and version.

#include "src/app/BVCommandLine.h"

#include "framework/tuio/OVTUIOConstants.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::DefaultsValue;

// Runs the command-line parser over tables of arguments and checks the three ways it can end: no
// value, meaning the program goes on with the options filled in; 0 after help or version; 2 after
// a bad value. Settings land in the overrides map under their stored key, while flags and file
// paths land in fields of their own. The help text serves as a reference too: its option names are
// looked up in the built man page.
struct GoodCase {
    QStringList arguments;
    std::string key;
    DefaultsValue value;
};

// Puts the program name first, where a real argument list has it, so the cases hold just the
// options.
std::optional<int> parse(const QStringList& arguments, BVCommandLineOptions* options, std::string* output) {
    return BVCommandLine::parse(QStringList{"brenvo-tuio"} + arguments, options, output);
}

} // namespace

TEST(BVCommandLine, EachSettingOptionSetsItsKeyForThisRun) {
    // Each row checks one key, so arguments that set several keys appear in several rows. Two
    // --osc options give OSCTargets both entries joined by a comma and a space, while
    // OSCTargetHost takes the first, a.example. Expected values are written in their stored type:
    // std::int64_t for a port, double for a rate, bool for --grab. The calibration row shows the
    // text being normalised, as the comma between its two groups of three is gone from the stored
    // value.
    const GoodCase cases[] = {
        {{"--osc", "127.0.0.1:3333"}, "OSCTargets", std::string("127.0.0.1:3333")},
        {{"--osc", "localhost:4444"}, "OSCTargetHost", std::string("localhost")},
        {{"--osc", "localhost:4444"}, "OSCTargetPort", std::int64_t{4444}},
        {{"--osc", "a.example:1", "--osc", "10.0.0.5:65535"}, "OSCTargets", std::string("a.example:1, 10.0.0.5:65535")},
        {{"--osc", "a.example:1", "--osc", "10.0.0.5:65535"}, "OSCTargetHost", std::string("a.example")},
        {{"--osc", "osc.udp://239.255.0.1:3333/2Dcur"}, "OSCTargets", std::string("osc.udp://239.255.0.1:3333/2Dcur")},
        {{"--osc", "osc.udp://239.255.0.1:3333/2Dcur"}, "OSCTargetHost", std::string("239.255.0.1")},
        {{"--osc", "osc.udp://h.example:3334"}, "OSCTargetPort", std::int64_t{3334}},
        {{"--osc", "osc.tcp://127.0.0.1:3333/tuio2"}, "OSCTargets", std::string("osc.tcp://127.0.0.1:3333/tuio2")},
        {{"--osc-bundle-size", "1472"}, "OSCMaxBundleSize", std::int64_t{1472}},
        {{"--osc-bundle-size", "0"}, "OSCMaxBundleSize", std::int64_t{0}},
        {{"--osc-ttl", "4"}, "OSCMulticastTTL", std::int64_t{4}},
        {{"--xml-port", "3001"}, "FlashXMLServerPort", std::int64_t{3001}},
        {{"--ws-port", "8080"}, "WebSocketServerPort", std::int64_t{8080}},
        {{"--ws-port", "0"}, "WebSocketServerPort", std::int64_t{0}},   // off, as the setting
        {{"--fps", "120"}, "FramesPerSecond", 120.0},
        {{"--fps=30", "--fps", "90.5"}, "FramesPerSecond", 90.5},   // a repeat: the last counts
        {{"--pacing", "fixed"}, "FramePacing", std::string("fixed")},
        {{"--keepalive", "0.5"}, "KeepAliveInterval", 0.5},
        {{"--threshold", "0"}, "PixelsForMotion", 0.0},
        {{"--source", "evdev"}, "TouchSource", std::string("evdev")},
        {{"--device", "ELAN Touchscreen"}, "TouchDevice", std::string("ELAN Touchscreen")},
        {{"--source-name", "wall-left@10.0.0.5"}, "TUIOSourceName", std::string("wall-left@10.0.0.5")},
        {{"--screen", "HDMI-1"}, "OutputScreen", std::string("HDMI-1")},
        {{"--rotate", "270"}, "TouchRotation", std::string("270")},
        {{"--mirror", "horizontal"}, "TouchMirror", std::string("horizontal")},
        {{"--calibration", "1.02 0 -0.01, 0 0.98 0.005"}, "TouchCalibration", std::string("1.02 0 -0.01 0 0.98 0.005")},
        {{"--grab"}, "GrabTouchScreen", true},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Fresh options for each row, so a key left by an earlier row cannot satisfy this one.
        BVCommandLineOptions options;
        std::string output;
        EXPECT_FALSE(parse(c.arguments, &options, &output)) << output;
        // An assertion rather than an expectation, because at() below would throw on a missing
        // key.
        ASSERT_EQ(options.overrides.count(c.key), 1u);
        EXPECT_EQ(options.overrides.at(c.key), c.value);
    }
}

TEST(BVCommandLine, FlagsFilesAndNoOptionsAtAll) {
    QTemporaryDir dir;
    const QString scenario = dir.path() + "/s.nwsim";
    QFile file(scenario);
    // The scenario file has to exist, though it may be empty; a path that does not exist is
    // refused with status 2 in the bad-value table.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    BVCommandLineOptions options;
    std::string output;
    EXPECT_FALSE(parse({}, &options, &output));
    EXPECT_TRUE(options.overrides.empty());
    EXPECT_FALSE(options.headless || options.verbose);

    // other.conf is never created, so a configuration path that does not exist yet is accepted,
    // unlike a missing scenario.
    ASSERT_FALSE(parse({"--headless", "--verbose", "--scenario", scenario, "--config", dir.path() + "/other.conf"},
                       &options, &output)) << output;
    EXPECT_TRUE(options.headless && options.verbose);
    EXPECT_EQ(options.scenarioFile, scenario.toStdString());
    EXPECT_EQ(options.configFile, (dir.path() + "/other.conf").toStdString());
    // Flags and paths are not settings, so they must not show up among the overrides.
    EXPECT_TRUE(options.overrides.empty());
    EXPECT_TRUE(options.recordFile.empty());

    // A file to record to need not exist yet; where it cannot be made is said
    // when the recording starts.
    ASSERT_FALSE(parse({"--record", dir.path() + "/new.nwsim"}, &options, &output)) << output;
    EXPECT_EQ(options.recordFile, (dir.path() + "/new.nwsim").toStdString());
}

TEST(BVCommandLine, BadValuesNameTheOptionAndTheAcceptedFormAndExitWith2) {
    struct BadCase {
        QStringList arguments;
        std::string mustSay;
    };
    // The text to find is the option's name, its accepted form or the offending value itself. In
    // the row with two --osc options the first is good and the second is not: one bad target is
    // enough to refuse the command line, and the message has to quote that one, bad host:1. Some
    // rows sit just past a limit, such as 256 for a range of 0 to 255 and 61 for --keepalive, so
    // moving a limit means changing its row.
    const BadCase cases[] = {
        {{"--osc", "127.0.0.1"}, "HOST:PORT"},
        {{"--osc", "127.0.0.1:0"}, "--osc"},
        {{"--osc", "127.0.0.1:3333", "--osc", "bad host:1"}, "bad host:1"},
        {{"--osc", ":3333"}, "HOST:PORT"},
        {{"--osc", "osc.tcp://127.0.0.1:0/2Dcur"}, "--osc"},
        {{"--osc", "osc.udp://127.0.0.1:3333/2Dobj"}, "osc.udp://HOST:PORT/PROFILE"},
        {{"--osc", "osc.udp://127.0.0.1:3333/2Dobj"}, "--osc"},
        {{"--osc", "osc.udp://127.0.0.1:0/2Dcur"}, "--osc"},
        {{"--osc-bundle-size", "100"}, "548 to 65507"},
        {{"--osc-ttl", "256"}, "0 to 255"},
        {{"--xml-port", "70000"}, "1 to 65535"},
        {{"--xml-port", "30x"}, "--xml-port"},
        {{"--ws-port", "-1"}, "--ws-port"},
        {{"--fps", "5000"}, "1 to 1000"},
        {{"--fps", "nan"}, "--fps"},
        {{"--fps", "0"}, "--fps"},
        {{"--pacing", "sometimes"}, "reports or fixed"},
        {{"--keepalive", "-2"}, "--keepalive"},
        {{"--keepalive", "61"}, "--keepalive"},
        {{"--threshold", "101"}, "0 to 100"},
        {{"--source", "usb"}, "auto, evdev or nextwindow"},
        {{"--device", " "}, "--device"},
        {{"--source-name", "a<b"}, "--source-name"},
        {{"--source-name", ""}, "at most 100 characters"},
        {{"--screen", ""}, "--screen"},
        {{"--rotate", "45"}, "0, 90, 180 or 270"},
        {{"--mirror", "both"}, "--mirror"},
        {{"--calibration", "1 0 0 0 1"}, "--calibration"},
        {{"--calibration", "1 0 0 0 1 zero"}, "a b c d e f"},
        {{"--scenario", "/nonexistent/demo.nwsim"}, "--scenario"},
        {{"--config", "/tmp"}, "--config"},
        {{"--record", "/tmp"}, "--record"},
        {{"--fps"}, "fps"},                 // the value is missing
        {{"--colour", "red"}, "colour"},    // no such option
        {{"stray"}, "stray"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        BVCommandLineOptions options;
        std::string output;
        // Compared with a filled optional, so a parse that returns no value fails here just as one
        // that returns 0 does.
        EXPECT_EQ(parse(c.arguments, &options, &output), std::optional<int>(2));
        EXPECT_NE(output.find(c.mustSay), std::string::npos) << output;
    }
}

TEST(BVCommandLine, HelpListsEveryOptionAndVersionShowsTheBuildsVersion) {
    BVCommandLineOptions options;
    std::string help;
    ASSERT_EQ(parse({"--help"}, &options, &help), std::optional<int>(0));
    // The list mixes option names with value forms such as reports|fixed, so the help must also
    // show what an option accepts.
    for (const char* option : {"--help", "--version", "--osc", "--osc-bundle-size", "--osc-ttl", "--xml-port", "--ws-port", "--fps", "--pacing",
                               "--keepalive", "--threshold", "--source", "--device", "--scenario", "--config",
                               "--headless", "--verbose", "--source-name", "--record", "HOST:PORT", "reports|fixed",
                               "auto|evdev|nextwindow", "--screen", "--rotate", "--mirror", "--calibration", "--grab",
                               "--list-devices", "--list-screens"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    std::string version;
    ASSERT_EQ(parse({"--version"}, &options, &version), std::optional<int>(0));
    // The version macro is joined to the text as a neighbouring string literal, so it must expand
    // to a quoted string. The match is exact: a trailing newline in the output would fail it.
    EXPECT_EQ(version, "brenvo-tuio " BRENVO_PROJECT_VERSION);
    // On the wire the source name carries the same version.
    EXPECT_EQ(OVTUIOConstantsSourceName(), "Brenvo TUIO " BRENVO_PROJECT_VERSION);
    // 5000 alone would give status 2; with -v on the same line the version request wins and the
    // status is 0.
    ASSERT_EQ(parse({"--fps", "5000", "-v"}, &options, &version), std::optional<int>(0));
    std::string none;
    // The list options do not end the parse with a status: they set two flags, and the listing is
    // left to the caller.
    ASSERT_FALSE(parse({"--list-devices", "--list-screens"}, &options, &none));
    EXPECT_TRUE(options.listDevices && options.listScreens);
}

#ifdef BRENVO_SOURCE_DIR
// The man page the build writes lists every option of the help.
TEST(BVCommandLine, TheManPageListsEveryOptionOfTheHelp) {
    QFile man(BRENVO_MAN_PAGE);
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    // The man page source writes a hyphen as a backslash and a hyphen; this is undone so that
    // names compare as the help prints them.
    const QString page = QString::fromUtf8(man.readAll()).replace("\\-", "-");
    BVCommandLineOptions options;
    std::string help;
    ASSERT_EQ(parse({"--help"}, &options, &help), std::optional<int>(0));
    int optionsSeen = 0;
    for (const QString& line : QString::fromStdString(help).split('\n')) {
        // Cuts the name out of a help line: from the first double hyphen to the next space, then
        // up to an equals sign. A line starting "-v, --version " yields --version, and one with
        // "--fps=N" yields --fps. Lines without a double hyphen yield an empty name and are
        // skipped.
        const QString name = line.contains("--") ? line.mid(line.indexOf("--")).section(' ', 0, 0).section('=', 0, 0)
                                                 : QString();
        if (name.isEmpty() || name == "--help-all") continue;
        ++optionsSeen;
        // The name must stand between spaces or quotes, or at the end of the page. Without this
        // --osc would count as listed when the page holds just --osc-ttl.
        const QRegularExpression entry("(\\s|\")" + QRegularExpression::escape(name) + "(\\s|\"|$)");
        EXPECT_TRUE(page.contains(entry)) << name.toStdString();
    }
    // If no name were cut from the help, the loop would check nothing and the test would still
    // pass; this floor prevents that.
    EXPECT_GE(optionsSeen, 15);   // the help was read at all
}
#endif
