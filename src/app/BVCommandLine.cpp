#include "src/app/BVCommandLine.h"

#include "src/app/BVLocalized.h"
#include "src/app/BVLogAlertPresenter.h"
#include "src/app/BVQtAlertPresenter.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/outputs/osc/BVOSCOutput.h"

#include "platform/AppInfo.h"
#include "platform/Log.h"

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

// HOST:PORT or a liblo URL of a transport and profile the OSC output sends.
std::optional<BVSettings::OSCTarget> oscTarget(const QString& text) {
    const auto target = OVTUIOTargetAddress::parse(text.toStdString());
    if (!target || BVOSCTargetRefusal(*target) || !BVSettings::isPlausibleHostName(target->host)) return std::nullopt;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const qsizetype slash = text.indexOf(QLatin1Char('/'), colon);
    if (colon <= 0 || !portValue(text.mid(colon + 1, slash < 0 ? -1 : slash - colon - 1))) return std::nullopt;
    return target;
}

std::optional<platform::DefaultsValue> hostPortValue(const QString& text) {
    if (!oscTarget(text)) return std::nullopt;
    return text.trimmed().toStdString();
}

// 0 (by destination) or a bundle size the setting takes.
std::optional<platform::DefaultsValue> bundleSizeValue(const QString& text) {
    bool ok = false;
    const int bytes = text.trimmed().toInt(&ok);
    if (!ok || !BVSettings::isOSCMaxBundleSize(bytes)) return std::nullopt;
    return std::int64_t{bytes};
}

std::optional<platform::DefaultsValue> ttlValue(const QString& text) {
    bool ok = false;
    const int ttl = text.trimmed().toInt(&ok);
    if (!ok || ttl < 0 || ttl > 255) return std::nullopt;
    return std::int64_t{ttl};
}

std::optional<platform::DefaultsValue> nonEmptyText(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text.toStdString();
}

std::optional<platform::DefaultsValue> sourceNameValue(const QString& text) {
    if (!BVSettings::isUsableSourceName(text.toStdString())) return std::nullopt;
    return text.toStdString();
}

// The rows of the options for several bridges and several touch screens.
std::vector<OverrideRow> multiSourceRows() {
    return {
        {"source-name", "TEXT", "CLIHelpSourceName", "CLIFormSourceName", PrefKeyTUIOSourceName, sourceNameValue},
    };
}

const std::vector<OverrideRow>& overrideRows() {
    static const std::vector<OverrideRow> rows{
        {"osc", "HOST:PORT", "CLIHelpOsc", "CLIFormOscTarget", PrefKeyOSCTargets, hostPortValue, true},
        {"osc-bundle-size", "BYTES", "CLIHelpOscBundleSize", "CLIFormOscBundleSize", PrefKeyOSCMaxBundleSize,
         bundleSizeValue},
        {"osc-ttl", "N", "CLIHelpOscTTL", "CLIFormOscTTL", PrefKeyOSCMulticastTTL, ttlValue},
        {"xml-port", "N", "CLIHelpXmlPort", "CLIFormPort", PrefKeyFlashXMLServerPort, portValue},
        {"ws-port", "N", "CLIHelpWsPort", "CLIFormPortOrOff", PrefKeyWebSocketServerPort, portOrOffValue},
        {"tcp-port", "N", "CLIHelpTcpPort", "CLIFormPortOrOff", PrefKeyTUIOTCPServerPort, portOrOffValue},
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
    static const std::vector<OverrideRow> all = [] {
        std::vector<OverrideRow> joined = rows;
        for (OverrideRow& row : multiSourceRows()) joined.push_back(std::move(row));
        return joined;
    }();
    return all;
}

QString tr(const char* key) { return QString::fromStdString(BVLocalized(key)); }

std::string badValue(const QString& option, const QString& value, const char* formKey) {
    return BVLocalizedFormat("CLIBadValue", {option.toStdString(), value.toStdString(), BVLocalized(formKey)});
}

// --osc a:1 --osc b:2: the list as the settings file shows a list, and the
// first target also as the single target of older settings.
void addTargets(const QStringList& targets, platform::DefaultsDictionary* overrides) {
    QStringList texts;
    for (const QString& target : targets) texts.push_back(target.trimmed());
    (*overrides)["OSCTargets"] = texts.join(QStringLiteral(", ")).toStdString();
    const BVSettings::OSCTarget first = *oscTarget(targets.front());
    (*overrides)[PrefKeyOSCTargetHost] = first.host;
    (*overrides)[PrefKeyOSCTargetPort] = first.port;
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

// --record FILE: any path that is not a folder; whether it can be written is
// found out (and said) when the recording starts.
void addRecordingOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("record"), tr("CLIHelpRecord"), QStringLiteral("FILE")});
}

std::optional<std::string> readRecordingOptions(const QCommandLineParser& parser, BVCommandLineOptions* options) {
    if (!parser.isSet(QStringLiteral("record"))) return std::nullopt;
    const QString value = parser.value(QStringLiteral("record"));
    auto path = absoluteFile(value, false);
    if (!path) return badValue(QStringLiteral("--record"), value, "CLIFormWritableFile");
    options->recordFile = *path;
    return std::nullopt;
}

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(tr("CLIDescription"));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const OverrideRow& row : overrideRows()) {
        parser.addOption({QLatin1String(row.name), tr(row.helpKey) + QStringLiteral(" (") + tr(row.formKey) + ")",
                          QLatin1String(row.valueName)});
    }
    parser.addOption({QStringLiteral("scenario"), tr("CLIHelpScenario"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("config"), tr("CLIHelpConfig"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("headless"), tr("CLIHelpHeadless")});
    parser.addOption({QStringLiteral("verbose"), tr("CLIHelpVerbose")});
    addRecordingOptions(parser);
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

} // namespace

void BVCommandLine::prepareProcess(int argc, char** argv) {
    bool noScreen = false;
    for (int i = 1; i < argc; ++i) {
        for (const char* word : {"--headless", "--help", "-h", "--help-all", "--version", "-v"}) {
            if (std::strcmp(argv[i], word) == 0) noScreen = true;
        }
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
    if (auto error = readFiles(parser, options)) {
        *output = *error;
        return 2;
    }
    if (auto error = readRecordingOptions(parser, options)) {
        *output = *error;
        return 2;
    }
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
    // The servers say where they listen themselves, once they do.
}

BVAlertPresenterRef BVCommandLine::makePresenter(const BVCommandLineOptions& options) {
    const QString platform = QGuiApplication::platformName();
    if (options.headless || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return std::make_shared<BVLogAlertPresenter>();
    }
    return std::make_shared<BVQtAlertPresenter>();
}
