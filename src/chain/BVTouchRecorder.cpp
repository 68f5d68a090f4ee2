/*
 * Turns successive sets of held touches into a text file of timed changes. create() opens the file
 * and writes its header, addDevice() ties a key to a numeric id, and report() compares each new
 * set with the one kept for that device and writes the difference. removeDevice() and stop() write
 * the lifts still owed, so that no recorded touch stays down. The methods share the device table,
 * the ids and the file under one mutex; a null file marks the end of the recording, and the first
 * failed write silences the later ones.
 */
#include "src/chain/BVTouchRecorder.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {
// Enough for a long recording without a write per line; stdio flushes it as it fills.
constexpr std::size_t kBufferBytes = 256 * 1024;
} // namespace

BVTouchRecorderRef BVTouchRecorder::create(const std::string& path, double displayWidth, double displayHeight,
                                           std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        if (error) *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Must precede any output on the stream. The null pointer lets the C library allocate the
    // buffer itself.
    std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
    // From here the recorder owns the file, and its destructor closes it through stop().
    BVTouchRecorderRef recorder(new BVTouchRecorder(path, file));
    recorder->writeLine("# Touches recorded by Brenvo TUIO; play them with brenvo-tuio --scenario FILE\n");
    recorder->writeLine("display %.0f %.0f\n", displayWidth, displayHeight);
    // The header goes out at once: a file that cannot take even that is said now.
    if (std::fflush(file) != 0 || recorder->_failed) {
        if (error) *error = path + ": " + std::strerror(recorder->_errno ? recorder->_errno : errno);
        recorder->stop();
        return nullptr;
    }
    return recorder;
}

BVTouchRecorder::BVTouchRecorder(std::string path, std::FILE* file)
    : _path(std::move(path)), _start(platform::monotonicSeconds()), _file(file) {}

BVTouchRecorder::~BVTouchRecorder() { stop(); }

// Monotonic time, so setting the system clock during a recording cannot make the times run
// backwards.
double BVTouchRecorder::secondsSinceStart() const { return platform::monotonicSeconds() - _start; }

// Under _mutex.
void BVTouchRecorder::writeLine(const char* format, ...) {
    if (_file == nullptr || _failed) return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(_file, format, arguments);
    va_end(arguments);
    if (written < 0 || std::ferror(_file)) {
        // Latched for good: the check at the top then skips every later line, which also keeps
        // this message from repeating.
        _failed = true;
        _errno = errno;
        platform::log(platform::LogLevel::Error, "recording " + _path + ": " + std::strerror(_errno) +
                                                     "; the touches from now on are not in the file");
    }
}

std::string BVTouchRecorder::escapedName(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string escaped;
    // Unsigned, so that a byte above 0x7F gives a valid index into the digits. "Touch #1" becomes
    // "Touch%20%231".
    for (unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '#' || c == '=') {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

// Under _mutex.
std::uint32_t BVTouchRecorder::takeID(std::uint32_t preferred) {
    std::uint32_t id = preferred;
    // An unusable or taken preference gets the lowest free id from 1 up: with 1, 2 and 4 in use, a
    // preferred 4 yields 3.
    if (id == 0 || id == 0xFFFFFFFFu || _usedIDs.count(id)) {
        id = 1;
        while (_usedIDs.count(id)) ++id;
    }
    _usedIDs.insert(id);
    return id;
}

std::string BVTouchRecorder::deviceAttributes(const BVRecordedDevice& device, std::uint32_t id) const {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%u serial=%u model=%u product=%u vendor=%u firmware=%u.%u surface=%.0fx%.0f reports=recorded", id,
                  device.serial, device.model, device.product, device.vendor, device.firmwareMajor,
                  device.firmwareMinor, device.surfaceWidth, device.surfaceHeight);
    std::string attributes = text;
    // Appended outside the fixed buffer, so a long name is not cut.
    if (!device.name.empty()) attributes += " name=" + escapedName(device.name);
    return attributes;
}

void BVTouchRecorder::addDevice(const BVRecordedDevice& device) {
    std::scoped_lock guard(_mutex);
    // Checked before takeID(), so a repeated key uses up no id.
    if (_file == nullptr || _devices.count(device.key)) return;
    const std::uint32_t id = takeID(device.preferredID);
    _devices[device.key].id = id;
    const std::string attributes = deviceAttributes(device, id);
    if (_eventsBegun) {
        writeLine("at %.6f plug %s\n", secondsSinceStart(), attributes.c_str());
        ++_events;
    } else {
        writeLine("device %s\n", attributes.c_str());
    }
}

void BVTouchRecorder::removeDevice(const std::string& key) {
    std::scoped_lock guard(_mutex);
    auto it = _devices.find(key);
    if (_file == nullptr || it == _devices.end()) return;
    // One time for all the lines: the lifts and the unplug belong to the same moment.
    const double at = secondsSinceStart();
    for (const auto& [slot, position] : it->second.down) writeLine("at %.6f up %u %u\n", at, it->second.id, slot);
    writeLine("at %.6f unplug %u\n", at, it->second.id);
    // Two touches still down count as three events: two lifts and the unplug.
    _events += it->second.down.size() + 1;
    // A removal counts as the first event too, so a device added after it gets a plug line.
    _eventsBegun = true;
    _usedIDs.erase(it->second.id);   // a device plugged in later may take its id again
    _devices.erase(it);
}

void BVTouchRecorder::report(const std::string& key, const std::vector<BVRecordedTouch>& down) {
    std::scoped_lock guard(_mutex);
    auto it = _devices.find(key);
    if (_file == nullptr || it == _devices.end()) return;
    Device& device = it->second;
    const double at = secondsSinceStart();
    // Becomes the device's new state at the end. With slots 0 and 1 held, a report of slot 0
    // elsewhere and a new slot 2 writes a move for 0, a down for 2 and an up for 1.
    std::map<std::uint32_t, std::pair<double, double>> now;
    for (const BVRecordedTouch& touch : down) {
        if (touch.slot > 31) continue;   // the scenario format has 32 slots
        now[touch.slot] = {touch.x, touch.y};
        auto was = device.down.find(touch.slot);
        if (was == device.down.end()) {
            writeLine("at %.6f down %u %u %.3f %.3f\n", at, device.id, touch.slot, touch.x, touch.y);
        } else if (was->second != now[touch.slot]) {
            writeLine("at %.6f move %u %u %.3f %.3f\n", at, device.id, touch.slot, touch.x, touch.y);
        } else {
            // An unmoved touch stays in `now` but writes and counts nothing.
            continue;
        }
        ++_events;
        _eventsBegun = true;
    }
    for (const auto& [slot, position] : device.down) {
        if (now.count(slot)) continue;
        writeLine("at %.6f up %u %u\n", at, device.id, slot);
        ++_events;
        _eventsBegun = true;
    }
    // Replaced only after both loops, which need the former positions to tell down, move and up
    // apart.
    device.down = std::move(now);
}

std::uint64_t BVTouchRecorder::eventCount() const {
    std::scoped_lock guard(_mutex);
    return _events;
}

bool BVTouchRecorder::stop(std::string* error) {
    std::scoped_lock guard(_mutex);
    // A repeated call, such as the destructor's, only reports the earlier outcome.
    if (_file == nullptr) return !_failed;
    // Touches still down lift where the recording ends: a replay that stopped
    // at the last report would hold them down for ever.
    const double at = secondsSinceStart();
    for (auto& [key, device] : _devices) {
        for (const auto& [slot, position] : device.down) {
            writeLine("at %.6f up %u %u\n", at, device.id, slot);
            ++_events;
        }
        device.down.clear();
    }
    // Buffered lines may reach the disk only now, so a full disk can first show here or at the
    // close. The first error is the one kept.
    if (std::fflush(_file) != 0 && !_failed) {
        _failed = true;
        _errno = errno;
    }
    // Called even after a failed flush, since the stream has to be released either way.
    if (std::fclose(_file) != 0 && !_failed) {
        _failed = true;
        _errno = errno;
    }
    // Makes the other methods return early from now on, so a source thread that reports late does
    // no harm.
    _file = nullptr;
    if (_failed && error) *error = _path + ": " + std::strerror(_errno);
    return !_failed;
}
