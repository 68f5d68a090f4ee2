#pragma once
// Every setting rule of the bridge, in the order --help and the man page list
// them: the registered outputs' (in launch order), the tracking core's,
// "TouchSource" (whose words are "auto" and the registered sources' names),
// then each touch source's. A registration adds its own rules; nothing here
// names a source or an output. Any thread.

#include "src/app/BVSettingRule.h"
#include "src/chain/BVTouchSourceRegistration.h"
#include "src/outputs/BVOutput.h"

#include <string>
#include <vector>

BVSettingRules BVAllSettingRules(const std::vector<BVTouchSourceRegistration>& sources,
                                 const std::vector<BVOutputRegistration>& outputs);
// Of the built-in touch sources and outputs; made once.
const BVSettingRules& BVBuiltInSettingRules();
// "auto" and every registered source's name, in registration order.
std::vector<std::string> BVTouchSourceWords(const std::vector<BVTouchSourceRegistration>& sources);
