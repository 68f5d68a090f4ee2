#pragma once
// One output of the bridge as the shell sees it: a TUIO distributor fed by the
// distribution center, started from the settings, with the part it adds to
// the main window's summary line. Each output lives in a folder of its own under src/outputs/ and is
// made known by one line in BVBuiltInOutputs().
//
// Threads: every operation runs on the main thread.

#include "framework/tuio/OVTUIOTrackingDataDistributor.h"
#include "platform/UserDefaults.h"
#include "src/BVAlertPresenter.h"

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
};

using BVOutputDistributorRef = std::shared_ptr<OVTUIOTrackingDataDistributor>;

class BVOutput {
public:
    virtual ~BVOutput() = default;
    // The distributor, started (or not, if its start failed) and ready to be
    // added to the center.
    virtual BVOutputDistributorRef distributor() const = 0;
    // Launch, once every output is in the center (e.g. adding the OSC target).
    virtual void finishLaunch(const BVOutputLaunchContext&) {}
};

// An output's group in the Preferences window: a widget with a layout of its
// own, placed in the window in launch order, above the tracking settings.
// Created when the window is first loaded; the window owns the widget.
class BVPreferencesGroup {
public:
    virtual ~BVPreferencesGroup() = default;
    virtual QWidget* widget() = 0;
    // The window is being shown: show the stored values.
    virtual void windowWillShow() {}
    // Labels that join the window's one right-aligned column of labels.
    virtual std::vector<QLabel*> columnLabels() { return {}; }
};

struct BVPreferencesGroupContext {
    platform::UserDefaults& defaults;
    BVAlertPresenterRef presenter;  // error sheets on `window`
    QWidget* window;
    BVOutput* output;  // the running output (null if it was not launched)
};

struct BVOutputRegistration {
    std::string name;  // "osc", "flashxml": one word, unique
    // The settings the summary part depends on (it is rebuilt when one changes).
    std::vector<std::string> summaryKeys;
    // Starts the output from the settings, in the chain's launch order.
    std::function<std::unique_ptr<BVOutput>(const BVOutputLaunchContext&)> launch;
    // The output's part of the main window's summary line, e.g. "to
    // 127.0.0.1 port 3333 (OSC over UDP)"; the parts are joined into one line.
    std::function<std::string(const platform::UserDefaults&)> summary;
    // Its Preferences group, or none. The OSC and Flash XML groups predate
    // this and are part of the window's own layout.
    std::function<std::unique_ptr<BVPreferencesGroup>(const BVPreferencesGroupContext&)> preferencesGroup;
};

// The outputs of the bridge, in launch order.
const std::vector<BVOutputRegistration>& BVBuiltInOutputs();

// Binds the distributor's motion threshold to "PixelsForMotion": the stored
// value now and every later change, on the thread that made it; a value that
// is not usable gives the fallback (BVSettings). The binding holds the
// distributor weakly.
platform::ObservationRef BVBindMotionThreshold(platform::UserDefaults& defaults,
                                               const BVOutputDistributorRef& distributor);
