/*
 * Turns the program's arguments into a BVCommandLineOptions and puts it into effect in stages
 * around the creation of the Qt application. readBeforeAnyPlatform() parses under a short-lived
 * core application, choosePlatform() may then switch Qt to its offscreen platform, and apply()
 * carries the result into logging, the environment and the settings store. The setting rules and
 * the kPlainOptions rows feed both the parser and the man page, so the two describe the same
 * options. The helpers that read values answer no value when all is well and the error text
 * otherwise; absoluteFile() is the reverse, where no value means a refused path.
 */
#include "src/app/BVCommandLine.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVLogAlertPresenter.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVQtAlertPresenter.h"
#include "src/app/BVQtTranslations.h"
#include "src/app/BVSettingCatalogue.h"
#include "src/app/BVSettings.h"
#include "src/sources/BVTouchSources.h"
#include "src/app/BVTouchScreenCommandLine.h"
#include "platform/Screen.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString tr(const std::string& key) { return QString::fromStdString(BVLocalized(key)); }

// A rule with form arguments has a format text to fill in; one without them has a plain text,
// looked up as it stands.
std::string formOf(const BVSettingRule& rule) {
    return rule.formArguments.empty() ? BVLocalized(rule.formKey) : BVLocalizedFormat(rule.formKey, rule.formArguments);
}

std::string badValue(const std::string& option, const QString& value, const std::string& form) {
    return BVLocalizedFormat("CLIBadValue", {option, value.toStdString(), form});
}

// The options that are no setting: name, value name (empty: a flag), help key.
// One row each; what such an option does is read in parse() (readFiles, the flags).
struct PlainOption {
    // Ends up in a QLatin1String, so plain ASCII without the leading dashes.
    const char* name;
    // Empty for a flag but never null: addOptions() reads its first character to tell the two
    // apart.
    const char* valueName;
    const char* helpKey;
};
// A new row reaches --help and the man page by itself, but has no effect until parse() or one of
// its helpers reads the option.
const PlainOption kPlainOptions[] = {
    {"scenario", "FILE", "CLIHelpScenario"},
    {"config", "FILE", "CLIHelpConfig"},
    {"headless", "", "CLIHelpHeadless"},
    {"verbose", "", "CLIHelpVerbose"},
    {"record", "FILE", "CLIHelpRecord"},
};

// The pointers lead into `rules`, which therefore must outlive the result and stay unchanged;
// callers keep the rules in a local of their own.
std::vector<const BVSettingRule*> optionRules(const BVSettingRules& rules) {
    std::vector<const BVSettingRule*> withOption;
    for (const BVSettingRule& rule : rules) {
        if (!rule.option.empty()) withOption.push_back(&rule);
    }
    return withOption;
}

// What the bridge reads and where it sends, as the registrations say.
QString description(const BVCommandLineParts& parts) {
    // Joined with a separator only once something is there: "a" and "b" give "a, b". An output
    // without a title key goes by its registered name.
    std::string outputs;
    for (const BVOutputRegistration& output : parts.outputs) {
        outputs += (outputs.empty() ? "" : ", ") + (output.titleKey.empty() ? output.name : BVLocalized(output.titleKey));
    }
    std::string sources;
    for (const BVTouchSourceRegistration& source : parts.sources) {
        sources += (sources.empty() ? "" : "; ") + source.name +
                   (source.descriptionKey.empty() ? "" : " (" + BVLocalized(source.descriptionKey) + ")");
    }
    return tr("CLIDescription") + "\n" + QString::fromStdString(BVLocalizedFormat("CLIOutputs", {outputs})) + "\n" +
           QString::fromStdString(BVLocalizedFormat("CLISources", {sources})) + "\n" + tr("CLIRunOnly");
}

// Names must differ across the rules, the touch screen options and the plain ones, as
// QCommandLineParser refuses an option whose name is already taken. The texts are looked up here,
// so translations have to be installed before parsing.
void addOptions(QCommandLineParser& parser, const BVCommandLineParts& parts, const BVSettingRules& rules) {
    parser.setApplicationDescription(description(parts));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const BVSettingRule* rule : optionRules(rules)) {
        parser.addOption({QString::fromStdString(rule->option),
                          tr(rule->helpKey) + QStringLiteral(" (") + QString::fromStdString(formOf(*rule)) + ")",
                          QString::fromStdString(rule->valueName)});
    }
    BVTouchScreenCommandLine::addOptions(parser);
    for (const PlainOption& option : kPlainOptions) {
        if (*option.valueName == '\0') parser.addOption({QLatin1String(option.name), tr(option.helpKey)});
        else parser.addOption({QLatin1String(option.name), tr(option.helpKey), QLatin1String(option.valueName)});
    }
}

// Checks every value of one option; answers the error text of the first bad one.
std::optional<std::string> readRule(const QCommandLineParser& parser, const BVSettingRule& rule,
                                    platform::DefaultsDictionary* overrides) {
    // Holds every occurrence of the option in the order given. None at all leaves the overrides
    // alone, so the stored setting still answers.
    const QStringList texts = parser.values(QString::fromStdString(rule.option));
    if (texts.isEmpty()) return std::nullopt;
    std::vector<platform::DefaultsValue> values;
    // All values are checked before any is stored: with a bad first value and a good second one,
    // the option is still refused and writes nothing.
    for (const QString& text : texts) {
        auto value = rule.check(text.toStdString());
        if (!value) return badValue("--" + rule.option, text, formOf(rule));
        values.push_back(*value);
    }
    // A rule with its own apply gets the whole list and decides what to write, possibly under
    // several keys. Otherwise there is one key, and back() is valid because the list was found not
    // empty above.
    if (rule.apply) rule.apply(values, overrides);
    else (*overrides)[rule.key] = values.back();   // a repeated option: the last one counts
    return std::nullopt;
}

// Relative paths are resolved against the current folder at the time of the call. With mustExist
// the path has to be a readable file; without it a missing file is accepted and only a folder or
// an empty path is refused.
std::optional<std::string> absoluteFile(const QString& path, bool mustExist) {
    QFileInfo info(path);
    if (path.isEmpty() || (mustExist && (!info.isFile() || !info.isReadable())) || (!mustExist && info.isDir())) {
        return std::nullopt;
    }
    return info.absoluteFilePath().toStdString();
}

// --record FILE: any path that is not a folder; whether it can be written is
// found out (and said) when the recording starts.
std::optional<std::string> readRecordingOption(const QCommandLineParser& parser, BVCommandLineOptions* options) {
    if (!parser.isSet(QStringLiteral("record"))) return std::nullopt;
    const QString value = parser.value(QStringLiteral("record"));
    auto path = absoluteFile(value, false);
    if (!path) return badValue("--record", value, BVLocalized("CLIFormWritableFile"));
    options->recordFile = *path;
    return std::nullopt;
}

std::optional<std::string> readFiles(const QCommandLineParser& parser, BVCommandLineOptions* options) {
    if (parser.isSet(QStringLiteral("scenario"))) {
        const QString value = parser.value(QStringLiteral("scenario"));
        auto path = absoluteFile(value, true);
        if (!path) return badValue("--scenario", value, BVLocalized("CLIFormReadableFile"));
        options->scenarioFile = *path;
    }
    if (parser.isSet(QStringLiteral("config"))) {
        const QString value = parser.value(QStringLiteral("config"));
        // The settings file need not exist yet, unlike the scenario, which must be there to be
        // read.
        auto path = absoluteFile(value, false);
        if (!path) return badValue("--config", value, BVLocalized("CLIFormSettingsFile"));
        options->configFile = *path;
    }
    return std::nullopt;
}

// The arguments without the GUI options QApplication takes for itself
// (-platform xcb, -style fusion, -reverse ...), which the core application
// read first does not strip: they stay for QApplication.
QStringList withoutGuiOptions(const QStringList& arguments) {
    static const QStringList withValue{"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-style",
                                       "-stylesheet", "-display", "-geometry", "-title", "-name", "-session",
                                       "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-qmljsdebugger"};
    static const QStringList flags{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-visual"};
    QStringList kept;
    // The program name at index 0 is kept whatever it looks like. For {"prog", "-platform", "xcb",
    // "--verbose"}, index 1 matches and the extra step passes over "xcb", leaving {"prog",
    // "--verbose"}.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Qt takes its options with one dash or two, so "--style" is compared as "-style".
        const QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
        // Cut at the first '=', so "-style=fusion" matches as "-style"; it carries its value
        // itself, and the next argument must then stay.
        if (i > 0 && withValue.contains(name.section(QLatin1Char('='), 0, 0))) {
            if (!name.contains(QLatin1Char('='))) ++i;   // its value follows
            continue;
        }
        if (i > 0 && flags.contains(name)) continue;
        kept.push_back(argument);
    }
    return kept;
}

// A variable set to the empty string counts as not set, so an empty DISPLAY means no display.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// "\-\-osc" and the other characters troff would take for its own.
std::string troff(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '-' || c == '\\') escaped += '\\';
        escaped += c;
    }
    // A line starting with a dot or an apostrophe would be read as a troff request; the zero-width
    // \& in front makes it text.
    if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
    return escaped;
}

// .BI sets its arguments in alternating bold and italic and joins them without a space, so the
// space is put inside the quotes: option "x" with value "FILE" gives .BI \-\-x " FILE".
std::string manEntry(const std::string& option, const std::string& valueName, const std::string& text) {
    std::string entry = ".TP\n";
    entry += valueName.empty() ? ".B " + troff("--" + option) + "\n"
                               : ".BI " + troff("--" + option) + " \" " + troff(valueName) + "\"\n";
    return entry + troff(text) + "\n";
}

} // namespace

std::optional<int> BVCommandLine::parse(const QStringList& arguments, BVCommandLineOptions* options,
                                        std::string* output) {
    // The parts hold references only, which is enough here: nothing of them is kept once the inner
    // parse() returns.
    return parse(arguments, BVCommandLineParts{BVBuiltInTouchSources(), BVBuiltInOutputs()}, options, output);
}

std::optional<int> BVCommandLine::parse(const QStringList& arguments, const BVCommandLineParts& parts,
                                        BVCommandLineOptions* options, std::string* output) {
    // Kept in a local for the whole call, as optionRules() hands out pointers into it.
    const BVSettingRules rules = BVAllSettingRules(parts.sources, parts.outputs);
    QCommandLineParser parser;
    addOptions(parser, parts, rules);
    *options = BVCommandLineOptions{};
    // parse() rather than process(), which would print and exit by itself; here the caller gets
    // the text and the status.
    if (!parser.parse(arguments)) {
        *output = parser.errorText().toStdString() + "\n" + BVLocalized("CLISeeHelp");
        return 2;
    }
    // Asked after the parser has accepted the arguments but before any value is checked: --help
    // beside an unknown option ends with 2, --help beside a bad value still prints the help.
    // addHelpOption() registers help-all as well, so it is answered here too.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        *output = parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        *output = versionText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *output = BVLocalizedFormat("CLIUnexpectedArgument", {parser.positionalArguments().front().toStdString()});
        return 2;
    }
    // The first error ends the parse. Overrides of the rules read before it remain in `options`,
    // which is to be used only when no status is returned.
    for (const BVSettingRule* rule : optionRules(rules)) {
        if (auto error = readRule(parser, *rule, &options->overrides)) {
            *output = *error;
            return 2;
        }
    }
    if (auto error = BVTouchScreenCommandLine::read(parser, &options->overrides)) {
        *output = *error;
        return 2;
    }
    if (auto error = readFiles(parser, options)) {
        *output = *error;
        return 2;
    }
    if (auto error = readRecordingOption(parser, options)) {
        *output = *error;
        return 2;
    }
    // Flags have no value that could be wrong, so they are read last.
    options->listDevices = parser.isSet(QStringLiteral("list-devices"));
    options->listScreens = parser.isSet(QStringLiteral("list-screens"));
    options->headless = parser.isSet(QStringLiteral("headless"));
    options->verbose = parser.isSet(QStringLiteral("verbose"));
    return std::nullopt;
}

std::optional<int> BVCommandLine::readBeforeAnyPlatform(int argc, char** argv, BVCommandLineOptions* options) {
    // A core application only: its arguments, names and translations, and no
    // platform plugin that could abort without a display or warn about it.
    QCoreApplication core(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brenvo"));
    QCoreApplication::setApplicationName(QStringLiteral("BrenvoTUIO"));
    QCoreApplication::setApplicationVersion(QString::fromStdString(platform::infoValue("CFBundleShortVersionString")));
    // Has to come before parse(), which looks up the help and error texts as it goes.
    platform::installTranslations();
    BVInstallQtTranslations();
    std::string output;
    const QStringList arguments = QCoreApplication::arguments();
    auto status = parse(withoutGuiOptions(arguments), options, &output);
    if (status) std::fprintf(*status == 0 ? stdout : stderr, "%s\n", output.c_str());
    // Searches the full list, since withoutGuiOptions() has removed -platform from the other, and
    // comes after parse(), which resets the options. Both "-platform xcb" and "-platform=xcb"
    // match.
    for (const QString& argument : arguments.mid(1)) {
        if (argument.section(QLatin1Char('='), 0, 0) == QLatin1String("-platform")) options->platformGiven = true;
    }
    return status;
}

// Without a display, a platform chosen by variable or argument is respected and the run stays
// windowed; with none chosen it becomes headless. --headless overrides a QT_QPA_PLATFORM such as
// "xcb".
void BVCommandLine::choosePlatform(BVCommandLineOptions* options) {
    const bool platformChosen = isSet("QT_QPA_PLATFORM") || options->platformGiven;
    if (!options->headless && !platformChosen && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        options->headless = true;
        platform::log(platform::LogLevel::Info,
                      "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running headless, as with --headless");
    }
    // --list-devices shows nothing; --list-screens asks the display when there is one.
    const bool noWindow = options->headless || options->listDevices ||
                          (options->listScreens && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"));
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    // Compares the first nine characters only, so "offscreen" followed by parameters is kept as it
    // is.
    if (noWindow && (chosen == nullptr || std::strncmp(chosen, "offscreen", 9) != 0)) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

void BVCommandLine::apply(const BVCommandLineOptions& options) {
    platform::setVerboseLogging(options.verbose);
    // The path has to be set before standard() is asked for below, so that the overrides land on
    // the store of the chosen file.
    if (!options.configFile.empty()) platform::UserDefaults::setStandardPath(options.configFile);
    // The stand-in touch library reads its scenario when it is loaded.
    if (!options.scenarioFile.empty()) ::setenv("NWSIM_SCENARIO", options.scenarioFile.c_str(), 1);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    for (const auto& [key, value] : options.overrides) defaults.setOverride(key, value);
}

std::string BVCommandLine::versionText() { return "brenvo-tuio " + platform::infoValue("CFBundleVersion"); }

// Follows the order of addOptions(). Help and version are written out by hand because the parser
// adds those two itself and no row describes them.
std::string BVCommandLine::manPageOptions(const BVCommandLineParts& parts) {
    std::string page = ".TP\n.BR \\-h \", \" \\-\\-help\n" + troff(BVLocalized("CLIManHelp")) + ".\n" +
                       ".TP\n.BR \\-v \", \" \\-\\-version\n" + troff(BVLocalized("CLIManVersion")) + ".\n";
    const BVSettingRules rules = BVAllSettingRules(parts.sources, parts.outputs);
    for (const BVSettingRule* rule : optionRules(rules)) {
        page += manEntry(rule->option, rule->valueName, BVLocalized(rule->helpKey) + " (" + formOf(*rule) + ").");
    }
    for (const auto& [option, valueName, text] : BVTouchScreenCommandLine::optionTexts())
        page += manEntry(option, valueName, text + ".");
    for (const PlainOption& option : kPlainOptions) {
        page += manEntry(option.name, option.valueName, BVLocalized(option.helpKey) + ".");
    }
    return page;
}

void BVCommandLine::logRunning(const platform::UserDefaults& defaults) {
    platform::log(platform::LogLevel::Info, versionText() + " running");
    if (!platform::isVerboseLogging()) return;
    // A target list takes precedence over the single host and port. With an empty list, host "h"
    // and port 3333 are logged as "h:3333".
    std::string targets = defaults.stringForKey(PrefKeyOSCTargets);
    if (targets.empty()) {
        targets = defaults.stringForKey(PrefKeyOSCTargetHost) + ":" +
                  std::to_string(defaults.integerForKey(PrefKeyOSCTargetPort));
    }
    platform::log(platform::LogLevel::Info, "TUIO over OSC/UDP to " + targets);
    // The servers say where they listen themselves, once they do.
}

// The platform name is asked as well as the flag: --list-devices goes offscreen without setting
// headless, and a user may choose such a platform directly. A message box there would be seen by
// nobody.
BVAlertPresenterRef BVCommandLine::makePresenter(const BVCommandLineOptions& options) {
    const QString platform = QGuiApplication::platformName();
    if (options.headless || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return std::make_shared<BVLogAlertPresenter>();
    }
    return std::make_shared<BVQtAlertPresenter>();
}

bool BVCommandLine::printLists(const BVCommandLineOptions& options) {
    // An ordinary run returns here before screen tracking is started. With both options the
    // devices are printed first.
    if (!options.listDevices && !options.listScreens) return false;
    platform::startScreenTracking();
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (options.listDevices) BVTouchScreenCommandLine::printDeviceList(defaults);
    if (options.listScreens) std::fputs(BVTouchScreenCommandLine::screenList(defaults).c_str(), stdout);
    std::fflush(stdout);
    return true;
}
