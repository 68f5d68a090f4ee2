#pragma once
// The presenter the application uses: Qt message boxes. A launch alert is a
// message box of its own, shown at once and not waited for (the launch goes
// on behind it); error sheets are window-modal message boxes opened on their
// window. Both delete themselves when dismissed. On Qt's offscreen platform
// (no screen, no user) a launch alert is written to standard error instead,
// unless the presenter is made to show boxes anyway (tests). Main thread only.

#include "src/app/BVAlertPresenter.h"

class BVQtAlertPresenter : public BVAlertPresenter {
public:
    explicit BVQtAlertPresenter(bool evenWithoutScreen = false) : _evenWithoutScreen(evenWithoutScreen) {}
    void runModalAlert(const BVAlert& alert) override;
    void presentErrorSheet(QWidget* window, const OVError& error) override;

private:
    bool _evenWithoutScreen;
};
