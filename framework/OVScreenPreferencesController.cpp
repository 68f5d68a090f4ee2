/*
 * Registers two fallback preferences once per process, then answers the main screen's frame.
 */
#include "framework/OVScreenPreferencesController.h"

#include "platform/UserDefaults.h"

#include <mutex>

platform::Rect OVScreenPreferencesController::screen() {
    static std::once_flag registered;
    // Threads arriving together wait here until the registration has finished.
    std::call_once(registered, [] {
        platform::UserDefaults::standard().registerDefaults({
            {"oVScreenPreferencesControllerOutputScreenPrefKey", std::int64_t{0}},
            {"oVScreenPreferencesControllerOutputScreenResolutionPrefKey", 9.1},
        });
    });
    return platform::mainScreenFrame();
}
