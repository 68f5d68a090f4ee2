#pragma once
// The bridge's command line. Every option but --help, --version, --config,
// --scenario, --headless and --verbose overrides one setting for this run
// only: the value answers before the stored one and is never written to the
// settings file (platform::UserDefaults overrides).
//
// The options are one table (BVCommandLine.cpp): a row holds the name, the
// form of its value, the settings key and the check of the value, so a new
// option is one row. A value that fails its check names the option and the
// form it accepts; the program then exits with status 2 before anything runs.
//
// Main thread. prepareProcess() runs before the QApplication exists, parse()
// after it (the texts are translated), apply() before anything reads the
// standard settings store.

#include "platform/UserDefaults.h"
#include "src/app/BVAlertPresenter.h"

#include <QStringList>

#include <optional>
#include <string>

struct BVCommandLineOptions {
    platform::DefaultsDictionary overrides;   // settings key -> value for this run
    std::string configFile;                   // absolute; empty: the standard file
    std::string scenarioFile;                 // absolute; empty: none given
    bool headless = false;
    bool verbose = false;
    bool listDevices = false;   // --list-devices: print them and end (0)
    bool listScreens = false;   // --list-screens: print them and end (0)
};

class BVCommandLine {
public:
    // A run without a screen (--headless, and --help, --version and
    // --list-devices, which show nothing, and --list-screens where there is no
    // display) uses Qt's offscreen platform; it must be chosen before the
    // QApplication exists. An offscreen platform already chosen is kept.
    static void prepareProcess(int argc, char** argv);

    // Parses `arguments` (the program name first). Answers no value when the
    // bridge should run with `options`; else the exit status (0 after --help
    // and --version, 2 for a bad command line) with the text to print in
    // `output` (standard output for 0, standard error for 2).
    static std::optional<int> parse(const QStringList& arguments, BVCommandLineOptions* options, std::string* output);

    // The settings file, the scenario, logging and the overrides of `options`
    // on the standard store. Before anything has read the standard store.
    static void apply(const BVCommandLineOptions& options);

    // "brenvo-tuio <version>", the version of the build.
    static std::string versionText();
    // Runs parse() and apply() on the application's arguments and prints what
    // parse() says (or the lists asked for); answers the exit status when the
    // program should end now.
    static std::optional<int> parseAndApply(BVCommandLineOptions* options);
    // Log lines when nobody can see a window (--headless, or Qt's offscreen
    // platform), else Qt message boxes. After the QApplication exists.
    static BVAlertPresenterRef makePresenter(const BVCommandLineOptions& options);
    // The info line of a running bridge; with --verbose also where each
    // output sends or listens.
    static void logRunning(const platform::UserDefaults& defaults);
};
