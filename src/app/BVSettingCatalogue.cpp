/*
 * Assembles one flat list of setting rules from the outputs' registrations, the tracking core's
 * rows, the choice of touch source and the sources' registrations. The words of that choice are
 * derived from the same list of sources, so a newly registered source is accepted and shown
 * without another edit. The registrations are only read and their rules copied; the built-in list
 * is made on first use and shared afterwards.
 */
#include "src/app/BVSettingCatalogue.h"

#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"
#include "src/sources/BVTouchSources.h"

namespace {

// The settings of the tracking core, which every output shares: one row per
// key. A setting that belongs to no source or output (the screen mapping's,
// say) is a row here; one of a source or an output goes in its registration.
BVSettingRules trackingRules() {
    BVSettingRules rules;
    // withOption() returns a reference to the temporary rule, which lives until push_back() has
    // copied it.
    rules.push_back(BVSettingRule{PrefKeyFPS, BVSettingRule::number(BVSettings::kMinFramesPerSecond,
                                                                    BVSettings::kMaxFramesPerSecond)}
                        .withOption("fps", "N", "CLIHelpFps", "CLIFormFps"));
    rules.push_back(BVSettingRule{PrefKeyFramePacing, BVSettingRule::word({"reports", "fixed"})}
                        .withOption("pacing", "reports|fixed", "CLIHelpPacing", "CLIFormPacing"));
    rules.push_back(BVSettingRule{PrefKeyKeepAliveInterval,
                                  BVSettingRule::number(BVSettings::kMinKeepAliveInterval,
                                                        BVSettings::kMaxKeepAliveInterval)}
                        .withOption("keepalive", "SECONDS", "CLIHelpKeepAlive", "CLIFormKeepAlive"));
    rules.push_back(BVSettingRule{PrefKeyPixelsForMotion,
                                  BVSettingRule::number(BVSettings::kMinPixelsForMotion,
                                                        BVSettings::kMaxPixelsForMotion)}
                        .withOption("threshold", "PIXELS", "CLIHelpThreshold", "CLIFormThreshold"));
    // The accepted words come from BVSettings, but the value name in the option is literal text: a
    // word added there has to be added here too.
    rules.push_back(BVSettingRule{PrefKeyMultipleTouchScreens, BVSettingRule::word(BVSettings::touchScreensWords())}
                        .withOption("touch-screens", "first|desktop|sources", "CLIHelpTouchScreens",
                                    "CLIFormTouchScreens"));
    // This check is written out because a source name must also pass isUsableSourceName(); a value
    // that is not a string is refused, and a usable name is returned unchanged.
    BVSettingRule sourceName{PrefKeyTUIOSourceName, [](const platform::DefaultsValue& value)
                                                        -> std::optional<platform::DefaultsValue> {
        const auto* text = std::get_if<std::string>(&value);
        if (text == nullptr || !BVSettings::isUsableSourceName(*text)) return std::nullopt;
        return *text;
    }};
    rules.push_back(std::move(sourceName.withOption("source-name", "TEXT", "CLIHelpSourceName", "CLIFormSourceName")));
    return rules;
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    // The separator goes in front of a word once there is text before it, so none leads or trails:
    // "auto" and "evdev" with "|" give "auto|evdev".
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

} // namespace

std::vector<std::string> BVTouchSourceWords(const std::vector<BVTouchSourceRegistration>& sources) {
    // "auto" is there even without any source, so the list is never empty; BVAllSettingRules()
    // relies on that when it takes the last word.
    std::vector<std::string> words{"auto"};
    for (const BVTouchSourceRegistration& source : sources) words.push_back(source.name);
    return words;
}

BVSettingRules BVAllSettingRules(const std::vector<BVTouchSourceRegistration>& sources,
                                 const std::vector<BVOutputRegistration>& outputs) {
    BVSettingRules rules;
    for (const BVOutputRegistration& output : outputs) rules.insert(rules.end(), output.settings.begin(), output.settings.end());
    for (BVSettingRule& rule : trackingRules()) rules.push_back(std::move(rule));
    const std::vector<std::string> words = BVTouchSourceWords(sources);
    BVSettingRule source{PrefKeyTouchSource, BVSettingRule::word(words)};
    // For auto, evdev and nextwindow the option shows "auto|evdev|nextwindow", while the form gets
    // "auto, evdev" as %1 and "nextwindow" as %2, which leaves the word between them to the
    // translation.
    source.withOption("source", joined(words, "|"), "CLIHelpSource", "CLIFormChoice");
    // "auto, evdev or nextwindow"
    source.formArguments = {joined(std::vector<std::string>(words.begin(), words.end() - 1), ", "), words.back()};
    rules.push_back(std::move(source));
    for (const BVTouchSourceRegistration& registration : sources)
        rules.insert(rules.end(), registration.settings.begin(), registration.settings.end());
    return rules;
}

const BVSettingRules& BVBuiltInSettingRules() {
    static const BVSettingRules rules = BVAllSettingRules(BVBuiltInTouchSources(), BVBuiltInOutputs());
    return rules;
}
