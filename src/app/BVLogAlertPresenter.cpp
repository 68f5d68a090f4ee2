/*
 * Turns each alert or error into a single warning in the log, adding the informative text only
 * when there is some.
 */
#include "src/app/BVLogAlertPresenter.h"

#include "platform/Log.h"

void BVLogAlertPresenter::runModalAlert(const BVAlert& alert) {
    std::string line = alert.messageText;
    if (!alert.informativeText.empty()) line += " " + alert.informativeText;
    platform::log(platform::LogLevel::Warning, line);
}

void BVLogAlertPresenter::presentErrorSheet(QWidget*, const OVError& error) {
    platform::log(platform::LogLevel::Warning, error.localizedDescription());
}
