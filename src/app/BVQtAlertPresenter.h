#pragma once
// The presenter the application uses: Qt message boxes. Launch alerts run
// their own modal loop until closed; error sheets are window-modal message
// boxes opened on their window, which delete themselves when dismissed.
// On Qt's offscreen platform (no screen, no user) a launch alert is written to
// standard error and the launch goes on. Main thread only.

#include "src/app/BVAlertPresenter.h"

class BVQtAlertPresenter : public BVAlertPresenter {
public:
    void runModalAlert(const BVAlert& alert) override;
    void presentErrorSheet(QWidget* window, const OVError& error) override;
};
