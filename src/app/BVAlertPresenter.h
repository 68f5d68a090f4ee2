#pragma once
// How the bridge shows its two kinds of messages to the user:
// - a launch alert: a message, an informative text and its buttons (the
//   bridge always passes one); the call returns at once and the launch goes
//   on, while the alert stays up until the user dismisses it (a kiosk with
//   nobody at the keyboard sends from the start);
// - an error sheet: attached to a window (window-modal), showing the error's
//   localised description; the call returns at once.
//
// The application shows them through BVQtAlertPresenter; tests install a
// presenter that records instead, so that nothing blocks. Main thread only.

#include "framework/OVError.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

struct BVAlert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttonTitles;
};

class BVAlertPresenter {
public:
    virtual ~BVAlertPresenter() = default;
    virtual void runModalAlert(const BVAlert& alert) = 0;
    virtual void presentErrorSheet(QWidget* window, const OVError& error) = 0;
    // Whether the user sees windows (a window-less run has only the log):
    // texts then name the Preferences window, else the option and the setting.
    virtual bool showsWindows() const { return true; }
};

using BVAlertPresenterRef = std::shared_ptr<BVAlertPresenter>;
