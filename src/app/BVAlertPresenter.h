#pragma once
// How the bridge shows its two kinds of messages to the user:
// - a launch alert: application-modal, a message, an informative text and its
//   buttons (the bridge always passes one); the call returns once the user has
//   closed it;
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
};

using BVAlertPresenterRef = std::shared_ptr<BVAlertPresenter>;
