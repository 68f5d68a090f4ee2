#pragma once
// The output-screen facility of the framework. Only its class-level screen()
// is used: it answers the main screen's frame in pixels, read afresh on every
// call. Any thread.

#include "platform/Screen.h"

class OVScreenPreferencesController {
public:
    // On first use registers the facility's two fallback values with the
    // standard user-defaults store.
    static platform::Rect screen();
};
