#pragma once
// One kind of touch source the bridge can read, as main() registers it with
// the application controller: a name, a factory and the class-level clean-up
// that termination runs after the source is gone (e.g. unloading a vendor
// library). At launch the sources are tried in registration order and the
// first one made is used; at termination every registration's clean-up runs.
//
// Threads: make and cleanUp run on the main thread.

#include "src/BVTouchInputSource.h"

#include <functional>
#include <string>

struct BVTouchSourceRegistration {
    std::string name;  // "nextwindow": one word, unique
    std::function<BVTouchInputSourceRef()> make;
    std::function<void()> cleanUp;
};
