#pragma once
// The touch sources the bridge can read, in the order "TouchSource" = "auto"
// tries them at launch: a Linux touch screen, else the NextWindow library.
// A new source is one line here (its registration brings its settings).

#include "src/chain/BVTouchSourceRegistration.h"

#include <vector>

const std::vector<BVTouchSourceRegistration>& BVBuiltInTouchSources();
