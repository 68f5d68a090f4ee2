#pragma once
// The bridge's command line. Every option but --help, --version, --config,
// --scenario, --record, --headless and --verbose overrides one setting for this run
// only: the value answers before the stored one and is never written to the
// settings file (platform::UserDefaults overrides).
//
// The setting options are the setting rules that have an option
// (BVSettingCatalogue): the outputs and touch sources declare their own in
// their registrations, so a new one reaches the options, --help and the man
// page without a list here. A value that fails its rule's check names the
// option and the form it accepts; the program then exits with status 2
// before any platform starts.
//
// Main thread. readBeforeAnyPlatform() runs first of all, before the
// QApplication exists; apply() after it, before anything reads the standard
// settings store.

#include "platform/UserDefaults.h"
#include "src/app/BVAlertPresenter.h"
#include "src/app/BVSettingRule.h"
#include "src/chain/BVTouchSourceRegistration.h"
#include "src/outputs/BVOutput.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct BVCommandLineOptions {
    platform::DefaultsDictionary overrides;   // settings key -> value for this run
    std::string configFile;                   // absolute; empty: the standard file
    std::string scenarioFile;                 // absolute; empty: none given
    std::string recordFile;                   // absolute; empty: no recording
    bool headless = false;
    bool verbose = false;
    bool platformGiven = false;               // Qt's own -platform was given
    bool listDevices = false;                 // --list-devices: print them and end (0)
    bool listScreens = false;                 // --list-screens: print them and end (0)
};

// What the command line offers: the registered sources and outputs (which
// --help names) and every setting rule of theirs and of the core.
struct BVCommandLineParts {
    const std::vector<BVTouchSourceRegistration>& sources;
    const std::vector<BVOutputRegistration>& outputs;
};

class BVCommandLine {
public:
    // Parses `arguments` (the program name first). Answers no value when the
    // bridge should run with `options`; else the exit status (0 after --help
    // and --version, 2 for a bad command line) with the text to print in
    // `output` (standard output for 0, standard error for 2).
    static std::optional<int> parse(const QStringList& arguments, BVCommandLineOptions* options, std::string* output);
    static std::optional<int> parse(const QStringList& arguments, const BVCommandLineParts& parts,
                                    BVCommandLineOptions* options, std::string* output);

    // First thing in main(): reads the command line with a core application
    // of its own (no platform, no display, nothing of Qt's GUI warnings),
    // prints --help, --version or the bad value, and answers the exit status
    // when the program should end now.
    static std::optional<int> readBeforeAnyPlatform(int argc, char** argv, BVCommandLineOptions* options);
    // Before the QApplication exists: a run that cannot show a window (no
    // display at all, and no platform chosen) becomes headless on Qt's
    // offscreen platform, said in one log line. --headless chooses the
    // offscreen platform too; an offscreen platform already chosen is kept.
    static void choosePlatform(BVCommandLineOptions* options);

    // The settings file, the scenario, logging and the overrides of `options`
    // on the standard store. Before anything has read the standard store.
    static void apply(const BVCommandLineOptions& options);

    // "brenvo-tuio <version>", the version of the build.
    static std::string versionText();
    // The man page's OPTIONS section (troff), in English, from the same rows
    // as --help: the build writes it into the man page.
    static std::string manPageOptions(const BVCommandLineParts& parts);
    // --list-devices and --list-screens, with the Qt application and after
    // apply(): prints what was asked for; true when the program should end (0).
    static bool printLists(const BVCommandLineOptions& options);
    // Log lines when nobody can see a window (--headless, or Qt's offscreen
    // platform), else Qt message boxes. After the QApplication exists.
    static BVAlertPresenterRef makePresenter(const BVCommandLineOptions& options);
    // The info line of a running bridge; with --verbose also where each
    // output sends or listens.
    static void logRunning(const platform::UserDefaults& defaults);
};
