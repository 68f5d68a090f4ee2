/*
 * Static callbacks append events to the recorder under its mutex, and a test reads them back as
 * copies or blocks until enough reports have come. The library given to clear() is the one a
 * report callback asks for its points, so clear() has to run before the events of a test. While
 * that pointer is null, reports are still recorded, only without points. Two helpers build the
 * report structs and temporary files that tests feed in.
 */
#include "tests/nwsim/NWSimTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

// Built on first use, and _mainThread takes the id of the thread that gets here first. That call
// therefore has to come from the thread the tests count as main.
EventRecorder& EventRecorder::shared() {
    static EventRecorder recorder;
    return recorder;
}

void EventRecorder::clear(NWSimLibrary* library) {
    std::scoped_lock lock(_mutex);
    _library = library;
    _reports.clear();
    _connects.clear();
    _disconnects.clear();
    _onMain = false;
}

std::vector<RecordedReport> EventRecorder::reports() {
    std::scoped_lock lock(_mutex);
    return _reports;
}

std::vector<uint32_t> EventRecorder::connects() {
    std::scoped_lock lock(_mutex);
    return _connects;
}

std::vector<uint32_t> EventRecorder::disconnects() {
    std::scoped_lock lock(_mutex);
    return _disconnects;
}

bool EventRecorder::anyOnMainThread() {
    std::scoped_lock lock(_mutex);
    return _onMain;
}

bool EventRecorder::waitForReports(size_t count) {
    std::unique_lock lock(_mutex);
    // Answers at once if the reports are already there, and false if 20 seconds pass without them.
    return _changed.wait_for(lock, std::chrono::seconds(20), [&] { return _reports.size() >= count; });
}

void EventRecorder::onReport(uint32_t device, uint32_t status, uint32_t packet, uint32_t touches, uint32_t ghosts) {
    EventRecorder& self = shared();
    RecordedReport report{device, status, packet, touches, ghosts, {}, {}, false};
    NWSimLibrary* library;
    {
        // Held only to copy the pointer, so GetTouch below runs without the recorder's lock.
        std::scoped_lock lock(self._mutex);
        library = self._library;
    }
    for (uint32_t bit = 0; bit < 32 && library; ++bit) {
        // With touches 0b101, bits 0 and 2 are fetched with masks 1 and 4, so points[1] belongs to
        // bit 2.
        if (!(touches & (1u << bit))) continue;
        NWTouchPoint point{};
        report.results.push_back(library->GetTouch(device, packet, &point, 1u << bit, 0));
        report.points.push_back(point);
    }
    std::scoped_lock lock(self._mutex);
    report.onCallerThread = std::this_thread::get_id() == self._mainThread;
    self._onMain |= report.onCallerThread;
    self._reports.push_back(report);
    self._changed.notify_all();
}

void EventRecorder::onConnect(uint32_t device) {
    EventRecorder& self = shared();
    std::scoped_lock lock(self._mutex);
    self._onMain |= std::this_thread::get_id() == self._mainThread;
    self._connects.push_back(device);
    self._changed.notify_all();
}

void EventRecorder::onDisconnect(uint32_t device) {
    EventRecorder& self = shared();
    std::scoped_lock lock(self._mutex);
    self._onMain |= std::this_thread::get_id() == self._mainThread;
    self._disconnects.push_back(device);
    self._changed.notify_all();
}

NWSimReport makeReport(uint32_t status, uint32_t packet, std::vector<NWSimTouch> touches) {
    NWSimReport report{};
    report.status = status;
    report.packetID = packet;
    report.touchCount = static_cast<uint32_t>(touches.size());
    for (size_t i = 0; i < touches.size() && i < 32; ++i) report.touches[i] = touches[i];
    return report;
}

std::string writeTempFile(const std::string& text) {
    char path[] = "/tmp/nwsim-test-XXXXXX";
    int fd = mkstemp(path);
    // mkstemp has created the file and put its name into path; the stream below opens it again by
    // that name.
    if (fd >= 0) ::close(fd);
    std::ofstream(path) << text;
    return path;
}
