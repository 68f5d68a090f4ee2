#pragma once
// One setting as the shell knows it: its key, the check of a value (stored,
// or typed on the command line), and the command-line option that overrides
// it for one run. The rules come from the tracking core (BVSettingRules) and
// from every touch source and output registration, so a registration that
// declares its settings gets the launch check, the command-line option, its
// line in --help and in the man page without another list to edit.
//
// Any thread (a rule is immutable once made).

#include "platform/UserDefaults.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct BVSettingRule {
    // The usable value for a stored or typed value (a number read from text,
    // a whole port), or no value when it is not usable.
    using Check = std::function<std::optional<platform::DefaultsValue>(const platform::DefaultsValue&)>;
    // Turns every value of a repeated option (already checked) into overrides.
    using Apply = std::function<void(const std::vector<platform::DefaultsValue>&, platform::DefaultsDictionary*)>;

    std::string key;
    Check check;
    // The option ("osc" for --osc); empty: the setting has none.
    std::string option = {};
    std::string valueName = {};  // "HOST:PORT"
    std::string helpKey = {};    // localisation key of the option's help text
    std::string formKey = {};    // localisation key of the accepted form ("a port from 1 to 65535")
    std::vector<std::string> formArguments = {};  // the form's %1, %2 ... if it has any
    // Null: the last value given counts, under `key`.
    Apply apply = nullptr;
    // False: the launch check does not name a bad stored value, because the
    // part that uses it says so itself (the OSC targets' alert).
    bool checkedAtLaunch = true;
    // The value used in place of an unusable stored one, as the launch check
    // names it; null: the registered fallback.
    std::function<std::string(const platform::UserDefaults&)> usedInstead = nullptr;

    // The kinds of values.
    static Check port();                 // 1-65535
    static Check portOrOff();            // 0 (off) or 1-65535
    static Check number(double minimum, double maximum);
    static Check word(std::vector<std::string> words);
    static Check text();                 // any text that is not blank

    BVSettingRule& withOption(std::string name, std::string value, std::string help, std::string form) {
        option = std::move(name);
        valueName = std::move(value);
        helpKey = std::move(help);
        formKey = std::move(form);
        return *this;
    }
};

using BVSettingRules = std::vector<BVSettingRule>;
