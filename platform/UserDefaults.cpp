/*
 * Keeps settings in three in-memory layers and tells observers when a key changes. A read takes
 * the first layer that has the key: the override of this run, then the stored value, then the
 * registered fallback. Stored values are loaded from an INI file by the constructor and written
 * back on each change. A change is made under the store's mutex, which is released before notify()
 * delivers it, so callbacks may use the store again. Values from the file are text, so the typed
 * getters convert on reading.
 */
#include "platform/UserDefaults.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The visitor picks the QVariant constructor by the alternative held. The cast to qlonglong is
// needed because std::int64_t may be `long`, for which QVariant has no constructor of its own.
QVariant toVariant(const DefaultsValue& value) {
    return std::visit([](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int64_t>) return QVariant(qlonglong(v));
        else if constexpr (std::is_same_v<T, std::string>) return QVariant(qs(v));
        else return QVariant(v);
    }, value);
}

// Values in the INI file have no type: they come back as text.
std::string textFromVariant(const QVariant& variant) {
    // QSettings splits an unquoted INI value at its commas and returns a list, so the text is put
    // together again here: a line `hosts=a,b` comes back as "a, b", with a space after the comma
    // whatever the file had.
    if (variant.typeId() == QMetaType::QStringList) return variant.toStringList().join(", ").toStdString();
    return variant.toString().toStdString();
}

// Converts without the undefined behaviour of casting an out-of-range double. The fraction is cut
// towards zero (2.9 gives 2, -2.9 gives -2), NaN gives 0, and larger magnitudes stop at the ends
// of the integer range.
std::int64_t clampToInteger(double number) {
    if (std::isnan(number)) return 0;
    // A double cannot hold this number exactly; it becomes 2^63, one above the largest integer.
    // The comparison below therefore has to be >=, as 2^63 itself would already overflow the cast.
    constexpr double kMax = 9223372036854775807.0;
    if (number >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (number <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

// Guards the two variables below, which decide the file of the shared store. Once g_standardUsed
// is true the path is settled.
std::mutex g_standardPathMutex;
bool g_standardUsed = false;
std::string g_standardPath;

std::string defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // directory.
    QString base = config != nullptr && *config != '\0' ? QString::fromLocal8Bit(config)
                                                        : QDir::homePath() + QStringLiteral("/.config");
    return (base + QStringLiteral("/Brenvo/BrenvoTUIO.conf")).toStdString();
}

// One observer or binding. Deliveries to one entry are serialised by
// `deliveryMutex` (recursive: a callback may change its own key). `stateMutex`
// guards `active` and `runningOn`, so that ending an observation can wait for
// callbacks running on other threads without taking `deliveryMutex`.
struct ObserverEntry {
    explicit ObserverEntry(UserDefaults::ChangeCallback cb) : callback(std::move(cb)) {}
    UserDefaults::ChangeCallback callback;
    std::recursive_mutex deliveryMutex;
    std::mutex stateMutex;
    std::condition_variable idle;
    bool active = true;
    // One entry per call in progress, so a thread whose callback triggers a nested delivery
    // appears twice. Each call removes one entry when it ends, and the thread stays listed until
    // the outermost call is done.
    std::vector<std::thread::id> runningOn;

    void deliver(const std::string& key, const DefaultsValue& value) {
        // Held for the whole callback. A thread that waits here is not yet in `runningOn`, so
        // deactivate() does not wait for it; it finds `active` false once it gets the lock.
        std::scoped_lock delivery(deliveryMutex);
        {
            // Checking `active` and joining the running set are one step against deactivate():
            // either the call is seen and waited for, or it does not begin.
            std::scoped_lock state(stateMutex);
            if (!active) return;
            runningOn.push_back(std::this_thread::get_id());
        }
        // Leaves the running set even if the callback throws, so that ending
        // the observation can never wait forever.
        struct Leave {
            ObserverEntry& entry;
            ~Leave() {
                {
                    std::scoped_lock state(entry.stateMutex);
                    entry.runningOn.erase(std::find(entry.runningOn.begin(), entry.runningOn.end(), std::this_thread::get_id()));
                }
                entry.idle.notify_all();
            }
        } leave{*this};
        // Called without `stateMutex`, so the callback can end its own observation, which takes
        // that mutex in deactivate().
        callback(key, value);
    }

    // After this returns the callback is never entered again and no call is
    // running on another thread. A call on this very thread (the callback
    // ending its own observation) is not waited for.
    void deactivate() {
        std::unique_lock state(stateMutex);
        active = false;
        auto self = std::this_thread::get_id();
        // The predicate also holds for an empty set. Entries of the calling thread are accepted
        // because waiting for them would be a deadlock: the callback cannot return while it waits
        // for itself.
        idle.wait(state, [&] { return std::all_of(runningOn.begin(), runningOn.end(), [&](auto id) { return id == self; }); });
    }
};

using ObserverEntryRef = std::shared_ptr<ObserverEntry>;

} // namespace

// Lock order: `mutex` and `observersMutex` are never held together, and
// neither is held while callbacks run.
struct UserDefaults::Impl {
    explicit Impl(std::string filePath) : path(std::move(filePath)) {}

    const std::string path;
    mutable std::mutex mutex;
    // A value set during this run keeps its type, while the same value loaded at the next start is
    // text. An integer 5 comes back as "5", which is why the getters accept both forms.
    std::map<std::string, DefaultsValue> stored;      // what the user set (typed this run; text from the file)
    std::map<std::string, DefaultsValue> fallbacks;   // registered; never written
    std::map<std::string, DefaultsValue> overrides;   // this run only; never written
    std::string fileProblem;
    bool writeFailed = false;

    std::mutex observersMutex;
    std::multimap<std::string, ObserverEntryRef> observers;

    // Called from the constructor, before another thread can know the store, so it fills `stored`
    // without taking the mutex.
    void load() {
        // A file far larger than any settings the bridge writes is not read
        // at all (reading a huge one takes seconds and its size again in
        // memory), and never written over: it may be something else.
        if (QFileInfo info(qs(path)); info.isFile() && info.size() > kUserDefaultsMaxFileBytes) {
            fileProblem = "too large";
            logf("UserDefaults: the settings file %s is too large to be settings (%lld bytes, at most %lld "
                 "are read); the fallbacks are used and the file is left as it is\n",
                 path.c_str(), static_cast<long long>(info.size()), static_cast<long long>(kUserDefaultsMaxFileBytes));
            return;
        }
        QSettings settings(qs(path), QSettings::IniFormat);
        // Keys inside an INI section come with the section's name in front: `port=1` under `[net]`
        // is stored as "net/port".
        for (const QString& key : settings.allKeys()) stored[key.toStdString()] = textFromVariant(settings.value(key));
        fileProblem = checkFile(settings.status());
    }

    // A file that is there but yields nothing is worth saying: QSettings
    // quietly treats it as empty.
    std::string checkFile(QSettings::Status status) const {
        // The order of the checks matters. A missing file is the normal first start and no
        // problem, and a directory or an unreadable file is named as such before the contents are
        // judged.
        QFileInfo info(qs(path));
        if (!info.exists()) return {};
        if (info.isDir()) return "directory";
        QFile file(qs(path));
        if (!file.open(QIODevice::ReadOnly)) return "unreadable";
        if (status == QSettings::FormatError) return "malformed";
        // At least one key was read, so the file is taken as settings. Only a file that gave no
        // keys is searched below for a line that is neither blank, a comment nor a section header;
        // a lone line `hello` makes it "malformed", while a file of comments passes.
        if (!stored.empty()) return {};
        for (const QByteArray& line : file.readAll().split('\n')) {
            QByteArray text = line.trimmed();
            if (!text.isEmpty() && !text.startsWith(';') && !text.startsWith('#') && !text.startsWith('[')) return "malformed";
        }
        return {};
    }

    // Returns a copy, because a reference into the maps could be changed or erased by another
    // thread as soon as the mutex is released.
    std::optional<DefaultsValue> lookup(const std::string& key) const {
        std::scoped_lock guard(mutex);
        if (auto it = overrides.find(key); it != overrides.end()) return it->second;
        if (auto it = stored.find(key); it != stored.end()) return it->second;
        if (auto it = fallbacks.find(key); it != fallbacks.end()) return it->second;
        return std::nullopt;
    }

    // Called with `mutex` held: write-through, so a crash loses nothing.
    bool write(const std::string& key, const std::optional<DefaultsValue>& value) {
        if (fileProblem == "too large") return false;   // changes hold for this run only
        QSettings settings(qs(path), QSettings::IniFormat);
        if (value) settings.setValue(qs(key), toVariant(*value));
        else settings.remove(qs(key));
        // setValue() and remove() change only the memory of the QSettings object. sync() carries
        // the change to the file, and the status tells whether that worked only after it.
        settings.sync();
        bool ok = settings.status() == QSettings::NoError;
        // Every time: each change that is not stored is said where the user looks.
        if (!ok) logf("UserDefaults: cannot write the settings file %s: %s is in effect for this run only\n", path.c_str(), key.c_str());
        // Replaced by each attempted write, so synchronize() sees the outcome of the latest
        // attempt.
        writeFailed = !ok;
        return ok;
    }

    // Copies the entries first and delivers after the mutex is released, so a callback may add or
    // end observations. An entry unregistered after the copy was made is still in `targets`; its
    // `active` flag then stops the delivery. Entries of one key are called in the order they were
    // registered.
    void notify(const std::string& key, const DefaultsValue& value) {
        std::vector<ObserverEntryRef> targets;
        {
            std::scoped_lock guard(observersMutex);
            auto [first, last] = observers.equal_range(key);
            for (auto it = first; it != last; ++it) targets.push_back(it->second);
        }
        for (auto& entry : targets) entry->deliver(key, value);
    }

    void unregister(const std::string& key, const ObserverEntryRef& entry) {
        std::scoped_lock guard(observersMutex);
        auto [first, last] = observers.equal_range(key);
        for (auto it = first; it != last; ++it) {
            // Several observers can share a key, so the entry is found by identity; erasing by key
            // would end the other observations too.
            if (it->second == entry) {
                observers.erase(it);
                return;
            }
        }
    }
};

namespace {
class KeyObservation : public Observation {
public:
    KeyObservation(std::function<void()> unregister, ObserverEntryRef entry)
        : _unregister(std::move(unregister)), _entry(std::move(entry)) {}
    ~KeyObservation() override {
        // Unregistering comes first, so no later notify() picks the entry up. deactivate() then
        // deals with a notify() that had already copied it, and waits for a callback running on
        // another thread. What the callback uses may be destroyed after that.
        _unregister();
        _entry->deactivate();
    }

private:
    std::function<void()> _unregister;
    ObserverEntryRef _entry;
};

// A template so that the store's private state type is never named here.
template <typename Store>
ObservationRef makeObservation(const std::shared_ptr<Store>& store, const std::string& key, ObserverEntryRef entry) {
    // A weak reference, so an observation neither keeps the store's state alive nor breaks when it
    // outlives it. With the store gone there is nothing to unregister from, and the entry is still
    // deactivated.
    std::weak_ptr<Store> weak = store;
    return std::make_unique<KeyObservation>([weak, key, entry] {
        if (auto alive = weak.lock()) alive->unregister(key, entry);
    }, entry);
}
} // namespace

UserDefaults& UserDefaults::standard() {
    // A function-local static is initialised once even when several threads arrive together. The
    // path is chosen and marked as used under one lock, so setStandardPath() either comes in time
    // or answers false.
    static UserDefaults store([] {
        std::scoped_lock guard(g_standardPathMutex);
        g_standardUsed = true;
        return g_standardPath.empty() ? defaultPath() : g_standardPath;
    }());
    return store;
}

bool UserDefaults::setStandardPath(const std::string& path) {
    std::scoped_lock guard(g_standardPathMutex);
    if (g_standardUsed) return false;
    g_standardPath = path;
    return true;
}

UserDefaults::UserDefaults(const std::string& path) : _impl(std::make_shared<Impl>(path)) { _impl->load(); }

UserDefaults::~UserDefaults() = default;

std::optional<DefaultsValue> UserDefaults::objectForKey(const std::string& key) const { return _impl->lookup(key); }

// Answers nullopt both for a key without a value and for text that is not a finite number; callers
// that must tell these apart need objectForKey().
std::optional<double> UserDefaults::numberForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? numberFromValue(*value) : std::nullopt;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (auto* integer = std::get_if<std::int64_t>(&*value)) return *integer;
    if (auto* text = std::get_if<std::string>(&*value)) {
        bool ok = false;
        // Going through double would turn "9007199254740993" into 9007199254740992. Text that is
        // no plain integer falls through: "3.7" fails here, is read as 3.7 below and gives 3.
        qlonglong exact = qs(*text).trimmed().toLongLong(&ok);   // exact for integers beyond 2^53
        if (ok) return exact;
    }
    return clampToInteger(numberFromValue(*value).value_or(0));
}

float UserDefaults::floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }

double UserDefaults::doubleForKey(const std::string& key) const { return numberForKey(key).value_or(0.0); }

// Text is matched without regard to case or surrounding blanks, so " Yes " is true. Other text is
// judged as a number: "1" and "0.5" are true, "0" is false, and a word such as "on" is no number
// and gives false.
bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (auto* flag = std::get_if<bool>(&*value)) return *flag;
    if (auto* text = std::get_if<std::string>(&*value)) {
        QString word = qs(*text).trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("yes")) return true;
        if (word == QLatin1String("false") || word == QLatin1String("no")) return false;
    }
    return numberFromValue(*value).value_or(0) != 0;
}

std::string UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? stringFromValue(*value) : std::string();
}

bool UserDefaults::hasStoredValue(const std::string& key) const {
    std::scoped_lock guard(_impl->mutex);
    return _impl->stored.count(key) != 0;
}

std::vector<std::string> UserDefaults::storedKeys(const std::string& prefix) const {
    std::scoped_lock guard(_impl->mutex);
    std::vector<std::string> keys;
    // The map is sorted, so the keys with the prefix stand together, beginning at lower_bound().
    // With "app", "net.in", "net.out" and "osc", the prefix "net." starts at "net.in" and the loop
    // ends at "osc".
    for (auto it = _impl->stored.lower_bound(prefix); it != _impl->stored.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        keys.push_back(it->first);
    }
    return keys;
}

bool UserDefaults::setObject(const std::string& key, const DefaultsValue& value) {
    if (key.empty()) {
        logMessage("UserDefaults: a value cannot be stored under an empty key");
        return false;
    }
    bool written = false;
    {
        std::scoped_lock guard(_impl->mutex);
        // An override left in place would hide the new value from lookup(), and observers would be
        // told a value that readers do not get.
        _impl->overrides.erase(key);
        _impl->stored[key] = value;
        written = _impl->write(key, value);
    }
    // Runs after the lock is released: the mutex is not recursive, so a callback reading the store
    // would otherwise block on its own thread. Observers are told even if the write failed or the
    // value is the same as before, since it is in effect in memory.
    _impl->notify(key, value);
    return written;
}

void UserDefaults::setOverride(const std::string& key, const DefaultsValue& value) {
    {
        std::scoped_lock guard(_impl->mutex);
        // Only this layer changes: the stored value stays untouched below the override and in the
        // file.
        _impl->overrides[key] = value;
    }
    _impl->notify(key, value);
}

bool UserDefaults::hasOverride(const std::string& key) const {
    std::scoped_lock guard(_impl->mutex);
    return _impl->overrides.count(key) != 0;
}

std::string UserDefaults::path() const { return _impl->path; }

std::string UserDefaults::fileProblem() const {
    std::scoped_lock guard(_impl->mutex);
    return _impl->fileProblem;
}

bool UserDefaults::setInteger(const std::string& key, std::int64_t value) { return setObject(key, value); }
bool UserDefaults::setFloat(const std::string& key, float value) { return setObject(key, static_cast<double>(value)); }
bool UserDefaults::setDouble(const std::string& key, double value) { return setObject(key, value); }
bool UserDefaults::setBool(const std::string& key, bool value) { return setObject(key, value); }
bool UserDefaults::setString(const std::string& key, const std::string& value) { return setObject(key, value); }

void UserDefaults::removeObject(const std::string& key) {
    std::optional<DefaultsValue> fallback;
    {
        std::scoped_lock guard(_impl->mutex);
        bool overridden = _impl->overrides.erase(key) != 0;
        // Both layers have been erased by the time this is decided. If neither had the key, the
        // file is not written and observers are not called.
        if (_impl->stored.erase(key) == 0 && !overridden) return;
        _impl->write(key, std::nullopt);
        if (auto it = _impl->fallbacks.find(key); it != _impl->fallbacks.end()) fallback = it->second;
    }
    // The fallback is what readers get from now on. Without one the key has no value to report, so
    // observers hear nothing of the removal.
    if (fallback) _impl->notify(key, *fallback);
}

bool UserDefaults::synchronize() {
    std::scoped_lock guard(_impl->mutex);
    QSettings settings(qs(_impl->path), QSettings::IniFormat);
    // This new object holds no changes of its own, so its status tells about access to the file;
    // the result of earlier writing comes from `writeFailed`.
    settings.sync();
    return settings.status() == QSettings::NoError && !_impl->writeFailed;
}

void UserDefaults::registerDefaults(const DefaultsDictionary& fallbacks) {
    // Observers of unset keys see their value change with the new fallback.
    std::vector<std::pair<std::string, DefaultsValue>> changed;
    {
        std::scoped_lock guard(_impl->mutex);
        for (const auto& [key, value] : fallbacks) {
            // try_emplace() leaves an existing fallback alone, so the old value can still be
            // compared before it is replaced. Registering 5 over 5 reports nothing; 5 over 3, or 5
            // for a new key, is reported unless a stored value or an override hides it.
            auto [it, inserted] = _impl->fallbacks.try_emplace(key, value);
            bool differs = inserted || !(it->second == value);
            it->second = value;
            if (differs && _impl->stored.count(key) == 0 && _impl->overrides.count(key) == 0) changed.emplace_back(key, value);
        }
    }
    for (const auto& [key, value] : changed) _impl->notify(key, value);
}

std::optional<DefaultsValue> UserDefaults::registeredDefault(const std::string& key) const {
    std::scoped_lock guard(_impl->mutex);
    auto it = _impl->fallbacks.find(key);
    return it == _impl->fallbacks.end() ? std::nullopt : std::optional<DefaultsValue>(it->second);
}

// The callback is not called with the present value, only for later changes; bind() is the variant
// that starts with it. The observation ends when the returned object is destroyed.
ObservationRef UserDefaults::observe(const std::string& key, ChangeCallback callback) {
    auto entry = std::make_shared<ObserverEntry>(std::move(callback));
    {
        std::scoped_lock guard(_impl->observersMutex);
        _impl->observers.emplace(key, entry);
    }
    return makeObservation(_impl, key, std::move(entry));
}

ObservationRef UserDefaults::bind(const std::string& key, std::function<void(const DefaultsValue&)> setter) {
    // A binding always applies the value current at delivery time, so a change
    // racing with the first call can never leave a stale value behind.
    std::weak_ptr<Impl> weak = _impl;
    // The state owns the entry through its observer list, so a strong reference in this callback
    // would form a cycle and neither would be freed. The delivered value is ignored in favour of a
    // new lookup.
    auto entry = std::make_shared<ObserverEntry>([weak, setter](const std::string& changedKey, const DefaultsValue&) {
        if (auto impl = weak.lock()) {
            if (auto current = impl->lookup(changedKey)) setter(*current);
        }
    });
    {
        std::scoped_lock guard(_impl->observersMutex);
        _impl->observers.emplace(key, entry);
    }
    auto observation = makeObservation(_impl, key, entry);
    // The entry is registered before this first call, so a change in between is not missed. The
    // empty DefaultsValue is just a filler, as the callback looks the value up itself. A key
    // without a value leaves the setter uncalled until one appears.
    if (_impl->lookup(key)) entry->deliver(key, DefaultsValue{});
    return observation;
}

std::optional<double> UserDefaults::numberFromValue(const DefaultsValue& value) {
    return std::visit([](const auto& v) -> std::optional<double> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
            bool ok = false;
            double number = qs(v).trimmed().toDouble(&ok);
            // Qt also parses words such as "inf" and "nan"; these are refused, so text never
            // yields a number that spoils later arithmetic. The other branch passes a typed value
            // on as it is, with true as 1 and false as 0.
            if (!ok || !std::isfinite(number)) return std::nullopt;
            return number;
        } else {
            return static_cast<double>(v);
        }
    }, value);
}

// Doubles use the shortest text that reads back as the same number, so 0.1 gives "0.1" and not a
// long row of digits.
std::string UserDefaults::stringFromValue(const DefaultsValue& value) {
    return std::visit([](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) return v;
        else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
        else if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(v);
        else return QString::number(v, 'g', QLocale::FloatingPointShortest).toStdString();
    }, value);
}

bool UserDefaults::registerDefaultsFromResource(const std::string& name, const std::string& type) {
    // The prefix ":/" makes this a path in Qt's resource system: "Defaults" and "plist" give
    // ":/Defaults.plist".
    std::string path = ":/" + name + "." + type;
    std::string error;
    auto fallbacks = readPropertyList(path, &error);
    if (!fallbacks) {
        logf("UserDefaults: the defaults resource %s was not registered: %s\n", path.c_str(), error.c_str());
        return false;
    }
    registerDefaults(*fallbacks);
    return true;
}

} // namespace platform
