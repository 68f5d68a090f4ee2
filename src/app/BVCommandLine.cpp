#include "src/app/BVCommandLine.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVLogAlertPresenter.h"
#include "src/app/BVQtAlertPresenter.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/app/BVTouchScreenCommandLine.h"

#include "platform/AppInfo.h"
#include "platform/Log.h"
#include "platform/Screen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Check = std::function<std::optional<platform::DefaultsValue>(const QString&)>;

// One option that overrides a setting. `formKey` names the localised text of
// the accepted form ("a port from 1 to 65535"), used in help and errors.
struct OverrideRow {
    const char* name;
    const char* valueName;
    const char* helpKey;
    const char* formKey;
    std::string settingsKey;
    Check check;
    bool repeatable = false;
};

std::optional<platform::DefaultsValue> portValue(const QString& text) {
    bool ok = false;
    int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    return std::int64_t{port};
}

// The WebSocket port: 0 turns the output off, as the setting does.
std::optional<platform::DefaultsValue> portOrOffValue(const QString& text) {
    if (text.trimmed() == QLatin1String("0")) return std::int64_t{0};
    return portValue(text);
}

Check numberIn(double minimum, double maximum) {
    return [=](const QString& text) -> std::optional<platform::DefaultsValue> {
        auto number = BVSettings::numberInRange(text.trimmed().toStdString(), minimum, maximum);
        if (!number) return std::nullopt;
        return *number;
    };
}

Check oneOf(QStringList words) {
    return [words](const QString& text) -> std::optional<platform::DefaultsValue> {
        if (!words.contains(text)) return std::nullopt;
        return text.toStdString();
    };
}

std::optional<platform::DefaultsValue> hostPortValue(const QString& text) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return std::nullopt;
    const std::string host = text.left(colon).toStdString();
    if (!BVSettings::isPlausibleHostName(host) || !portValue(text.mid(colon + 1))) return std::nullopt;
    return text.toStdString();
}

std::optional<platform::DefaultsValue> nonEmptyText(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text.toStdString();
}

const std::vector<OverrideRow>& overrideRows() {
    static const std::vector<OverrideRow> rows{
        {"osc", "HOST:PORT", "CLIHelpOsc", "CLIFormHostPort", PrefKeyOSCTargets, hostPortValue, true},
        {"xml-port", "N", "CLIHelpXmlPort", "CLIFormPort", PrefKeyFlashXMLServerPort, portValue},
        {"ws-port", "N", "CLIHelpWsPort", "CLIFormPortOrOff", PrefKeyWebSocketServerPort, portOrOffValue},
        {"fps", "N", "CLIHelpFps", "CLIFormFps", PrefKeyFPS,
         numberIn(1.0, BVSettings::kMaxFramesPerSecond)},
        {"pacing", "reports|fixed", "CLIHelpPacing", "CLIFormPacing", PrefKeyFramePacing, oneOf({"reports", "fixed"})},
        {"keepalive", "SECONDS", "CLIHelpKeepAlive", "CLIFormKeepAlive", PrefKeyKeepAliveInterval,
         numberIn(BVSettings::kMinKeepAliveInterval, BVSettings::kMaxKeepAliveInterval)},
        {"threshold", "PIXELS", "CLIHelpThreshold", "CLIFormThreshold", PrefKeyPixelsForMotion,
         numberIn(BVSettings::kMinPixelsForMotion, BVSettings::kMaxPixelsForMotion)},
        {"source", "auto|evdev|nextwindow", "CLIHelpSource", "CLIFormSource", PrefKeyTouchSource,
         oneOf({"auto", "evdev", "nextwindow"})},
        {"device", "NAME", "CLIHelpDevice", "CLIFormText", PrefKeyTouchDevice, nonEmptyText},
    };
    return rows;
}

QString tr(const char* key) { return QString::fromStdString(BVLocalized(key)); }

std::string badValue(const QString& option, const QString& value, const char* formKey) {
    return BVLocalizedFormat("CLIBadValue", {option.toStdString(), value.toStdString(), BVLocalized(formKey)});
}

// --osc a:1 --osc b:2: the list as the settings file shows a list, and the
// first target also as the single target of older settings.
void addTargets(const QStringList& targets, platform::DefaultsDictionary* overrides) {
    (*overrides)["OSCTargets"] = targets.join(QStringLiteral(", ")).toStdString();
    const QString& first = targets.front();
    const qsizetype colon = first.lastIndexOf(QLatin1Char(':'));
    (*overrides)[PrefKeyOSCTargetHost] = first.left(colon).toStdString();
    (*overrides)[PrefKeyOSCTargetPort] = std::get<std::int64_t>(*portValue(first.mid(colon + 1)));
}

// Checks every value of one row; answers the error text of the first bad one.
std::optional<std::string> readRow(const QCommandLineParser& parser, const OverrideRow& row,
                                   platform::DefaultsDictionary* overrides) {
    const QString option = QStringLiteral("--") + QLatin1String(row.name);
    QStringList values = parser.values(QLatin1String(row.name));
    if (values.isEmpty()) return std::nullopt;
    for (const QString& value : values) {
        if (!row.check(value)) return badValue(option, value, row.formKey);
    }
    if (row.repeatable) {
        addTargets(values, overrides);
    } else {
        (*overrides)[row.settingsKey] = *row.check(values.back());   // a repeated option: the last one counts
    }
    return std::nullopt;
}

std::optional<std::string> absoluteFile(const QString& path, bool mustExist) {
    QFileInfo info(path);
    if (path.isEmpty() || (mustExist && (!info.isFile() || !info.isReadable())) || (!mustExist && info.isDir())) {
        return std::nullopt;
    }
    return info.absoluteFilePath().toStdString();
}

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(tr("CLIDescription"));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const OverrideRow& row : overrideRows()) {
        parser.addOption({QLatin1String(row.name), tr(row.helpKey) + QStringLiteral(" (") + tr(row.formKey) + ")",
                          QLatin1String(row.valueName)});
    }
    BVTouchScreenCommandLine::addOptions(parser);
    parser.addOption({QStringLiteral("scenario"), tr("CLIHelpScenario"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("config"), tr("CLIHelpConfig"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("headless"), tr("CLIHelpHeadless")});
    parser.addOption({QStringLiteral("verbose"), tr("CLIHelpVerbose")});
}

std::optional<std::string> readFiles(const QCommandLineParser& parser, BVCommandLineOptions* options) {
    if (parser.isSet(QStringLiteral("scenario"))) {
        const QString value = parser.value(QStringLiteral("scenario"));
        auto path = absoluteFile(value, true);
        if (!path) return badValue(QStringLiteral("--scenario"), value, "CLIFormReadableFile");
        options->scenarioFile = *path;
    }
    if (parser.isSet(QStringLiteral("config"))) {
        const QString value = parser.value(QStringLiteral("config"));
        auto path = absoluteFile(value, false);
        if (!path) return badValue(QStringLiteral("--config"), value, "CLIFormSettingsFile");
        options->configFile = *path;
    }
    return std::nullopt;
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

} // namespace

void BVCommandLine::prepareProcess(int argc, char** argv) {
    bool noScreen = false;
    for (int i = 1; i < argc; ++i) {
        for (const char* word : {"--headless", "--help", "-h", "--help-all", "--version", "-v", "--list-devices"}) {
            if (std::strcmp(argv[i], word) == 0) noScreen = true;
        }
        // The monitors there are, or "none" where there is no display to ask.
        if (std::strcmp(argv[i], "--list-screens") == 0 && !hasDisplay()) noScreen = true;
    }
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (noScreen && (chosen == nullptr || std::strncmp(chosen, "offscreen", 9) != 0)) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

std::optional<int> BVCommandLine::parse(const QStringList& arguments, BVCommandLineOptions* options,
                                        std::string* output) {
    QCommandLineParser parser;
    addOptions(parser);
    *options = BVCommandLineOptions{};
    if (!parser.parse(arguments)) {
        *output = parser.errorText().toStdString() + "\n" + BVLocalized("CLISeeHelp");
        return 2;
    }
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
    for (const OverrideRow& row : overrideRows()) {
        if (auto error = readRow(parser, row, &options->overrides)) {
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
    options->listDevices = BVTouchScreenCommandLine::listsDevices(parser);
    options->listScreens = BVTouchScreenCommandLine::listsScreens(parser);
    options->headless = parser.isSet(QStringLiteral("headless"));
    options->verbose = parser.isSet(QStringLiteral("verbose"));
    return std::nullopt;
}

void BVCommandLine::apply(const BVCommandLineOptions& options) {
    platform::setVerboseLogging(options.verbose);
    if (!options.configFile.empty()) platform::UserDefaults::setStandardPath(options.configFile);
    // The stand-in touch library reads its scenario when it is loaded.
    if (!options.scenarioFile.empty()) ::setenv("NWSIM_SCENARIO", options.scenarioFile.c_str(), 1);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    for (const auto& [key, value] : options.overrides) defaults.setOverride(key, value);
}

std::string BVCommandLine::versionText() { return "brenvo-tuio " + platform::infoValue("CFBundleVersion"); }

std::optional<int> BVCommandLine::parseAndApply(BVCommandLineOptions* options) {
    std::string output;
    if (auto status = parse(QCoreApplication::arguments(), options, &output)) {
        std::FILE* stream = *status == 0 ? stdout : stderr;
        std::fprintf(stream, "%s\n", output.c_str());
        return status;
    }
    apply(*options);
    if (options->listDevices || options->listScreens) {
        platform::startScreenTracking();
        const platform::UserDefaults& defaults = platform::UserDefaults::standard();
        if (options->listDevices) BVTouchScreenCommandLine::printDeviceList(defaults);
        if (options->listScreens) std::fputs(BVTouchScreenCommandLine::screenList(defaults).c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}

void BVCommandLine::logRunning(const platform::UserDefaults& defaults) {
    platform::log(platform::LogLevel::Info, versionText() + " running");
    if (!platform::isVerboseLogging()) return;
    std::string targets = defaults.stringForKey("OSCTargets");
    if (targets.empty()) {
        targets = defaults.stringForKey(PrefKeyOSCTargetHost) + ":" +
                  std::to_string(defaults.integerForKey(PrefKeyOSCTargetPort));
    }
    platform::log(platform::LogLevel::Info, "TUIO over OSC/UDP to " + targets);
    platform::log(platform::LogLevel::Info,
                  "Flash XML server on TCP port " + std::to_string(BVSettings::flashXMLServerPort(defaults)));
}

BVAlertPresenterRef BVCommandLine::makePresenter(const BVCommandLineOptions& options) {
    const QString platform = QGuiApplication::platformName();
    if (options.headless || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return std::make_shared<BVLogAlertPresenter>();
    }
    return std::make_shared<BVQtAlertPresenter>();
}
