#pragma once
// The user-defaults store.
//
// standard() is persisted with QSettings in INI format at
// $XDG_CONFIG_HOME/Brenvo/BrenvoTUIO.conf (~/.config when the variable is
// unset). Tests make private stores on a file of their own. Every change is
// written to the file at once, so a crash loses nothing; synchronize() answers
// whether the file is up to date.
//
// Values: bool, integer, double or string. Reads of a key that the user never
// set answer the registered fallback; registered fallbacks are never written.
// Typed reads convert: a number read as a string gives its text, a string read
// as a number gives the number it spells, or 0 (numberForKey: no value) when it
// spells none.
//
// Threading: every operation may be called from any thread. Observers and
// bindings run synchronously on the thread that made the change, after the
// change is stored and with no lock of the store held; they may read the store.
// Observation ends when the returned Observation is destroyed (after which its
// callback is never entered again).
//
// Overrides (the command line's settings for one run) answer before stored
// values and fallbacks and are never written to the file. A change the user
// makes to an overridden key ends its override: the change is stored and
// answers from then on.
//
// The file is checked when the store opens it: fileProblem() names a file that
// exists but gives nothing (unreadable, a directory, malformed). Such a file is
// only ever written when a value is changed. A file over 1 MiB is neither read
// nor ever written.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

inline constexpr long long kUserDefaultsMaxFileBytes = 1024 * 1024;

using DefaultsValue = std::variant<bool, std::int64_t, double, std::string>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

class Observation {
public:
    virtual ~Observation() = default;
};
using ObservationRef = std::unique_ptr<Observation>;

class UserDefaults {
public:
    static UserDefaults& standard();
    // Makes standard() use the INI file at `path`; answers false (and changes
    // nothing) once standard() has been used. Main thread, at start.
    static bool setStandardPath(const std::string& path);
    // A store persisted in the INI file at `path`.
    explicit UserDefaults(const std::string& path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<DefaultsValue> objectForKey(const std::string& key) const;
    // The number the value spells, or no value (unset and no fallback, or text
    // that is not a number).
    std::optional<double> numberForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::string stringForKey(const std::string& key) const;
    // True only for a value that the user set (not a fallback).
    bool hasStoredValue(const std::string& key) const;
    // The keys the user set that begin with `prefix`, in order (a group's
    // keys: "TouchScreens/").
    std::vector<std::string> storedKeys(const std::string& prefix) const;

    // The setters answer whether the change reached the file. A change that
    // could not be written still answers for this run (and observers hear it);
    // it is lost at the next start.
    bool setObject(const std::string& key, const DefaultsValue& value);
    bool setInteger(const std::string& key, std::int64_t value);
    bool setFloat(const std::string& key, float value);
    bool setDouble(const std::string& key, double value);
    bool setBool(const std::string& key, bool value);
    bool setString(const std::string& key, const std::string& value);
    void removeObject(const std::string& key);
    // Writes pending changes to the file.
    bool synchronize();

    // Overrides: observers of the key see the value that answers afterwards.
    void setOverride(const std::string& key, const DefaultsValue& value);
    bool hasOverride(const std::string& key) const;

    // The settings file, and what was wrong with it when the store opened it:
    // "directory", "unreadable", "malformed" or "too large" (over
    // kUserDefaultsMaxFileBytes: not read, and never written, so a change is
    // kept for this run and setObject() answers false); empty when it was
    // read or is missing (nothing stored yet).
    std::string path() const;
    std::string fileProblem() const;

    void registerDefaults(const DefaultsDictionary& fallbacks);
    std::optional<DefaultsValue> registeredDefault(const std::string& key) const;

    using ChangeCallback = std::function<void(const std::string& key, const DefaultsValue& newValue)>;
    // Called with the new value after every change of `key` (a removal reports
    // the fallback, when there is one).
    ObservationRef observe(const std::string& key, ChangeCallback callback);
    // Calls `setter` at once with the current value (if any), then after every change.
    ObservationRef bind(const std::string& key, std::function<void(const DefaultsValue&)> setter);

    // Reads an XML property list whose root is a dict of string, integer, real,
    // true and false values. Answers no value, with a reason in `error`, when
    // the file is missing or malformed.
    static std::optional<DefaultsDictionary> readPropertyList(const std::string& path, std::string* error = nullptr);
    static std::optional<DefaultsDictionary> parsePropertyList(const std::string& xml, std::string* error = nullptr);
    // Registers the fallbacks of the application's resource `name`.`type`
    // (":/UserDefaults.plist"). A missing or malformed resource is logged and
    // registers nothing; answers whether it registered.
    bool registerDefaultsFromResource(const std::string& name, const std::string& type);

    // Numeric helpers for values of any kind.
    static std::optional<double> numberFromValue(const DefaultsValue& value);
    static std::string stringFromValue(const DefaultsValue& value);

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

} // namespace platform
