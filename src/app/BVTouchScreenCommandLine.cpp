/*
 * Defines the touch-screen options of the command line, reads them into settings overrides and
 * prints the device and screen lists. One table drives the valued options: it supplies the
 * parser's options, the help texts and the checks in read. The parser must have been given
 * addOptions and have parsed the arguments before read, listsDevices or listsScreens is asked. The
 * list functions resolve screens through BVTouchMappingStage::chooseScreen, so they show the
 * result of that choice and not just the stored name.
 */
#include "src/app/BVTouchScreenCommandLine.h"

#include "platform/Screen.h"
#include "src/app/BVLocalized.h"
#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/chain/BVTouchMapping.h"
#include "src/chain/BVTouchMappingStage.h"
#include "src/chain/BVTouchScreenSettings.h"
#include "src/sources/evdev/BVEvdevTouchInputSource.h"
#include "src/sources/nextwindow/BVNextwindowTouchInputSource.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Check = std::function<std::optional<platform::DefaultsValue>(const QString&)>;

// One option that takes a value. check does two jobs: no value means the text is refused, and
// otherwise its result is what goes into the overrides under settingsKey, which may differ from
// the text typed. settingsKey is a reference and must name a string that outlives the table.
struct Row {
    const char* name;
    const char* valueName;
    const char* helpKey;
    const char* formKey;
    const std::string& settingsKey;
    Check check;
};

// Only blank text is refused. The name is not compared with the connected screens, so one that is
// absent is still accepted.
std::optional<platform::DefaultsValue> screenName(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text.trimmed().toStdString();
}

// The parser serves only as a test here; the trimmed text itself is stored.
std::optional<platform::DefaultsValue> rotation(const QString& text) {
    if (!BVTouchMapping::parseRotation(text.trimmed().toStdString())) return std::nullopt;
    return text.trimmed().toStdString();
}

std::optional<platform::DefaultsValue> mirror(const QString& text) {
    if (!BVTouchMapping::parseMirror(text.trimmed().toStdString())) return std::nullopt;
    return text.trimmed().toStdString();
}

std::optional<platform::DefaultsValue> calibration(const QString& text) {
    auto matrix = BVTouchMapping::parseCalibration(text.toStdString());
    if (!matrix) return std::nullopt;
    // Stores the text made from the parsed matrix, not what was typed, so the setting has one form
    // however the numbers were spaced.
    return BVTouchMapping::calibrationText(*matrix);
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all{
        {"screen", "NAME", "CLIHelpScreen", "CLIFormText", PrefKeyOutputScreen, screenName},
        {"rotate", "0|90|180|270", "CLIHelpRotate", "CLIFormRotation", PrefKeyTouchRotation, rotation},
        {"mirror", "none|horizontal|vertical", "CLIHelpMirror", "CLIFormMirror", PrefKeyTouchMirror, mirror},
        {"calibration", "\"a b c d e f\"", "CLIHelpCalibration", "CLIFormCalibration", PrefKeyTouchCalibration,
         calibration},
    };
    return all;
}

QString tr(const char* key) { return QString::fromStdString(BVLocalized(key)); }

std::string sizeText(const platform::Rect& frame) {
    char text[64];
    // The + flag writes the sign of both offsets, which also separates them from the size:
    // 1920x1080+0+0, or 1920x1080-1920+0 for a screen to the left of the origin.
    std::snprintf(text, sizeof text, "%.0fx%.0f%+.0f%+.0f", frame.width, frame.height, frame.x, frame.y);
    return text;
}

} // namespace

void BVTouchScreenCommandLine::addOptions(QCommandLineParser& parser) {
    for (const Row& row : rows()) {
        parser.addOption({QLatin1String(row.name), tr(row.helpKey) + QStringLiteral(" (") + tr(row.formKey) + ")",
                          QLatin1String(row.valueName)});
    }
    // These three have no value name, which makes them plain switches for the parser. They are not
    // in the table, so a change here has to be repeated by hand in optionTexts.
    parser.addOption({QStringLiteral("grab"), tr("CLIHelpGrab")});
    parser.addOption({QStringLiteral("list-devices"), tr("CLIHelpListDevices")});
    parser.addOption({QStringLiteral("list-screens"), tr("CLIHelpListScreens")});
}

std::vector<std::array<std::string, 3>> BVTouchScreenCommandLine::optionTexts() {
    std::vector<std::array<std::string, 3>> texts;
    for (const Row& row : rows())
        texts.push_back({row.name, row.valueName, BVLocalized(row.helpKey) + " (" + BVLocalized(row.formKey) + ")"});
    // An empty second text marks an option that takes no value.
    texts.push_back({"grab", "", BVLocalized("CLIHelpGrab")});
    texts.push_back({"list-devices", "", BVLocalized("CLIHelpListDevices")});
    texts.push_back({"list-screens", "", BVLocalized("CLIHelpListScreens")});
    return texts;
}

// Answers the message for the first refused value, or no value when all went well. The overrides
// are filled row by row, so after an error they may already hold entries of earlier rows.
std::optional<std::string> BVTouchScreenCommandLine::read(const QCommandLineParser& parser,
                                                          platform::DefaultsDictionary* overrides) {
    for (const Row& row : rows()) {
        const QStringList values = parser.values(QLatin1String(row.name));
        // When an option is repeated each of its values is checked, though only the last one
        // counts: a blank --screen is an error even if a good one follows.
        for (const QString& value : values) {
            if (!row.check(value)) {
                return BVLocalizedFormat("CLIBadValue", {"--" + std::string(row.name), value.toStdString(),
                                                          BVLocalized(row.formKey)});
            }
        }
        // The check runs a second time to get the converted value. The dereference is sound
        // because the loop above has returned on a refused one. An absent option leaves the
        // overrides alone, and so the stored setting in force.
        if (!values.isEmpty()) (*overrides)[row.settingsKey] = *row.check(values.back());
    }
    // The switch can only turn grabbing on; leaving it out does not override a stored value with
    // false.
    if (parser.isSet(QStringLiteral("grab"))) (*overrides)[PrefKeyGrabTouchScreen] = true;
    return std::nullopt;
}

bool BVTouchScreenCommandLine::listsDevices(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("list-devices"));
}

bool BVTouchScreenCommandLine::listsScreens(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("list-screens"));
}

void BVTouchScreenCommandLine::printDeviceList(const platform::UserDefaults& defaults) {
    std::fputs(BVEvdevTouchInputSource::listDevices(defaults).c_str(), stdout);
    // Flushed so that the evdev list is out before the library's own dump begins.
    std::fflush(stdout);
    // The NextWindow library's devices and displays, in its own dump.
    BVNextwindowTouchInputSourceRef source = BVNextwindowTouchInputSource::create();
    if (BVNextwindowTouchInputSource::isLibraryLoaded()) {
        std::printf("%s\n", BVLocalized("ListNextwindow").c_str());
        source->_logAllDisplays();
        BVNextwindowTouchInputSource::logAllDevices();
        std::fputs(nextwindowScreenList(defaults).c_str(), stdout);
    }
    std::fflush(stdout);
    // Our reference is dropped before cleanUp, so the library is not shut down while this function
    // still holds a source. The source has to stay alive until the listing above is done.
    source.reset();
    BVNextwindowTouchInputSource::cleanUp();
}

// The same words as the evdev source's list: where the touches land, as the
// mapping stage resolves it, and which devices the run would read.
std::string BVTouchScreenCommandLine::nextwindowScreenList(const platform::UserDefaults& defaults) {
    // The list is held for the whole function, since the chosen screen is used through a pointer.
    const platform::ScreenListRef screens = platform::screens();
    const BVTouchScreenSettings settings(defaults);
    const bool everyDevice = BVSettings::touchScreens(defaults) != BVSettings::TouchScreens::first;
    std::string text;
    for (const BVNextwindowTouchInputSource::Listed& device : BVNextwindowTouchInputSource::listedDevices()) {
        text += BVLocalizedFormat("ListNextwindowDevice", {device.surface->identity, std::to_string(device.number)});
        // Checked first because the chosen screen is dereferenced below without a null test.
        if (screens->empty()) {
            text += "  " + BVLocalized("ListDeviceNoScreen");
        } else {
            // The wanted screen is looked up for each device by its identity, so two devices can
            // name different screens.
            const std::string named =
                BVTouchScreenSettings::outputScreenFor(settings.configFor(device.surface->identity), *device.surface);
            bool found = false;
            const platform::ScreenInfo* screen = BVTouchMappingStage::chooseScreen(*screens, named, &found);
            text += "  " + BVLocalizedFormat("ListDeviceScreen", {screen->name.empty() ? std::string("\"\"") : screen->name});
            // A named screen that was not found does not stop the line: the screen chosen instead
            // is printed first, then the missing name.
            if (!named.empty() && !found) text += " " + BVLocalizedFormat("ListDeviceScreenMissing", {named});
        }
        // With "first" only the current device is marked as in use. With "desktop" or "sources"
        // all of them are, and the current one gets a further mark below.
        if (everyDevice || device.current) text += "  " + BVLocalized("ListInUse");
        if (everyDevice && device.current) text += "  " + BVLocalized("ListNextwindowFirst");
        text += "\n";
    }
    return text;
}

std::string BVTouchScreenCommandLine::screenList(const platform::UserDefaults& defaults) {
    platform::ScreenListRef screens = platform::screens();
    if (screens->empty()) return BVLocalized("ListNoScreens") + "\n";
    const platform::ScreenInfo* output =
        BVTouchMappingStage::chooseScreen(*screens, defaults.stringForKey(PrefKeyOutputScreen));
    std::string text;
    for (const platform::ScreenInfo& screen : *screens) {
        text += (screen.name.empty() ? std::string("\"\"") : screen.name) + "  " + sizeText(screen.frame);
        if (screen.primary) text += "  " + BVLocalized("ListMain");
        // Compares addresses, so the loop must go by reference; a copy of the screen would not
        // match. One screen can carry both marks.
        if (&screen == output) text += "  " + BVLocalized("ListOutput");
        text += "\n";
    }
    return text;
}
