#pragma once
// The presenter of a headless run: nobody is there to close an alert, so each
// launch alert and each error sheet becomes one log line on standard error
// ("warning: <message> <informative text>") and the call returns at once.
// Main thread only, like every presenter.

#include "src/app/BVAlertPresenter.h"

class BVLogAlertPresenter : public BVAlertPresenter {
public:
    void runModalAlert(const BVAlert& alert) override;
    void presentErrorSheet(QWidget* window, const OVError& error) override;
    bool showsWindows() const override { return false; }
};
