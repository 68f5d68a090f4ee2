#pragma once
// The main loop: the Qt application's event loop on the main thread.
//
// runOnMainThread() may be called from any thread once the Qt application
// object exists. Functions queued without waiting run in the order queued.
// With wait = true the caller blocks until the function has run; called on the
// main thread it runs at once. Never wait from a thread whose progress the main
// thread is waiting for. Functions still queued when the application object
// is destroyed are dropped.

#include <functional>

namespace platform {

void runOnMainThread(std::function<void()> fn, bool wait = false);
bool isMainThread();

} // namespace platform
