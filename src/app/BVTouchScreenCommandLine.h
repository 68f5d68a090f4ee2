#pragma once
// The command line's touch-screen section: --screen, --rotate, --mirror,
// --calibration and --grab override the settings of that name for one run;
// --list-devices and --list-screens print and end the program (status 0).
// BVCommandLine calls these in its own steps, so its table stays as it is.
//
// Main thread, with the Qt application (the texts are translated).

#include "platform/UserDefaults.h"

#include <QCommandLineParser>

#include <array>
#include <optional>
#include <vector>
#include <string>

class BVTouchScreenCommandLine {
public:
    static void addOptions(QCommandLineParser& parser);
    // Every option of the section as the man page lists it: name, value name
    // (empty for a flag) and the help with its accepted form.
    static std::vector<std::array<std::string, 3>> optionTexts();
    // Checks the section's values into `overrides`; answers the error text of
    // the first bad one (naming the option and the form it accepts).
    static std::optional<std::string> read(const QCommandLineParser& parser, platform::DefaultsDictionary* overrides);
    static bool listsDevices(const QCommandLineParser& parser);
    static bool listsScreens(const QCommandLineParser& parser);

    // The lists, read with the settings of this run (after the overrides):
    // the kernel's touch screens (each with its monitor), then the NextWindow
    // library's devices and displays (its own dump) when the library loads;
    // and the monitors.
    static void printDeviceList(const platform::UserDefaults& defaults);
    // A line per opened NextWindow device, in number order: the monitor it is
    // mapped to (its own "OutputScreen", else the common one, else the main
    // screen), the devices the run would read and, reading every one, the
    // one `first` would.
    static std::string nextwindowScreenList(const platform::UserDefaults& defaults);
    static std::string screenList(const platform::UserDefaults& defaults);
};
