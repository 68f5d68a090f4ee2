#pragma once
// One output of the bridge as the shell sees it: a TUIO distributor fed by the
// distribution center, started from the settings, with the state the main
// window shows and its group in the Preferences window. Each output lives in
// a folder of its own under src/outputs/ and is made known by one line in
// BVBuiltInOutputs().
//
// Threads: every operation runs on the main thread.

#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "platform/UserDefaults.h"
#include "src/app/BVAlertPresenter.h"
#include "src/app/BVSettingRule.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QWidget;

// What an output needs at launch.
struct BVOutputLaunchContext {
    platform::UserDefaults& defaults;
    // Shows a launch failure (a localisation key and its informative text);
    // launch goes on afterwards.
    std::function<void(const std::string& messageKey, const std::string& informativeText)> alert;
    // Benchmarks and tests: servers listen on this address on a port the
    // system picks, instead of the stored port on any address.
    std::optional<std::string> serverAddressOverride;
    // Whether the user sees the windows: a failure's remedy then names the
    // Preferences window, else the option and the setting.
    bool showsWindows = true;
};

// What to do about a port that could not be had, in the words of this mode:
// the Preferences window, or `option` ("--xml-port N") and `key`.
std::string BVPortRemedy(const BVOutputLaunchContext& context, const std::string& option, const std::string& key);

using BVOutputDistributorRef = std::shared_ptr<OVTUIOTrackingDataDistributor>;

// What the main window shows of one output, read about twice a second.
struct BVOutputState {
    std::string title;  // e.g. "TUIO over OSC (UDP)"; empty: the registered name
    bool running = false;
    // Not running: why, in the words of the output's alert (or a plain word).
    std::string reason;
    // Not running because its setting turns it off (not a failure).
    bool off = false;
    // Running, but nothing goes out (an OSC output without a target).
    bool notSending = false;
    // Running: where it sends or listens, one line each ("127.0.0.1 port 3333").
    std::vector<std::string> endpoints;
    std::optional<std::size_t> clients;  // servers: clients connected now
    std::uint64_t framesSent = 0;        // every frame so far (the panel derives the rate)
};

class BVOutput {
public:
    virtual ~BVOutput() = default;
    // The distributor, started (or not, if its start failed) and ready to be
    // added to the center.
    virtual BVOutputDistributorRef distributor() const = 0;
    // Launch, once every output is in the center (e.g. adding the OSC target).
    virtual void finishLaunch(const BVOutputLaunchContext&) {}
    // Its state now; cheap. By default: running while its distributor runs,
    // nothing about endpoints or clients.
    virtual BVOutputState state() const;
    // Quitting: work still running (a name lookup) is cancelled and reports
    // nothing any more.
    virtual void cancelPendingWork() {}
};

// An output's group in the Preferences window: a widget with a layout of its
// own and no parent yet. The window makes the groups when it is first loaded
// and places them in launch order above its own tracking settings, tab order
// following; the window owns the widget, the window's controller the group.
class BVPreferencesGroup {
public:
    virtual ~BVPreferencesGroup() = default;
    virtual QWidget* widget() = 0;
    // The window is being shown: show the stored values.
    virtual void windowWillShow() {}
    // Labels that join the window's one right-aligned column of labels.
    virtual std::vector<QLabel*> columnLabels() { return {}; }
    // Quitting: work still running (a name lookup) reports nothing any more.
    virtual void cancelPendingWork() {}
    // Text typed into a field and not applied yet: closing the window asks
    // before it is dropped.
    virtual bool hasUnappliedEdits() const { return false; }
};

struct BVPreferencesGroupContext {
    platform::UserDefaults& defaults;
    BVAlertPresenterRef presenter;  // error sheets on `window`
    QWidget* window;
    BVOutput* output;  // the running output (null if it was not launched)
};

struct BVOutputRegistration {
    std::string name;  // "osc", "flashxml": one word, unique
    // Starts the output from the settings, in the chain's launch order.
    std::function<std::unique_ptr<BVOutput>(const BVOutputLaunchContext&)> launch;
    // Its Preferences group, or none.
    std::function<std::unique_ptr<BVPreferencesGroup>(const BVPreferencesGroupContext&)> preferencesGroup;
    // Its settings: checked at launch, overridden by their options, listed
    // by --help and the man page (BVSettingCatalogue).
    BVSettingRules settings = {};
    // Localisation key of its title ("TUIO over OSC (UDP)"), which --help names.
    std::string titleKey = {};
};

// The outputs of the bridge, in launch order.
const std::vector<BVOutputRegistration>& BVBuiltInOutputs();

// Binds the distributor's motion threshold to "PixelsForMotion": the stored
// value now and every later change, on the thread that made it; a value that
// is not usable gives the fallback (BVSettings). The binding holds the
// distributor weakly.
platform::ObservationRef BVBindMotionThreshold(platform::UserDefaults& defaults,
                                               const BVOutputDistributorRef& distributor);
