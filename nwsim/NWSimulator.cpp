/*
 * Stands in for the touch library: it keeps the plugged devices, their latest packets and the
 * displays, answers the library's calls from them and calls the client's handlers. Control calls
 * queue work with post; one delivery thread runs that work and, when the queue is empty, the
 * scenario actions that have come due, and both end in plug, unplug or deliver. One mutex guards
 * the state, and client code is called with it released so that it can call back in. Work carries
 * the generation it was made in, and resetState raises that number so that leftovers have no
 * effect. createInstance must run before instance is used.
 */
#include "nwsim/NWSimulator.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
NWSimulator* g_simulator = nullptr;
constexpr auto kCloseReportWait = std::chrono::seconds(5);
} // namespace

NWSimulator& NWSimulator::instance() { return *g_simulator; }

void NWSimulator::createInstance() {
    if (g_simulator == nullptr) g_simulator = new NWSimulator;
}

// Must not be called from a handler or callback on the delivery thread: shutdown cannot join
// there, and destroying a std::thread that is still joinable ends the process.
void NWSimulator::destroyInstance() {
    delete g_simulator;
    g_simulator = nullptr;
}

NWSimulator::NWSimulator() : _displays(defaultDisplays()) {}

NWSimulator::~NWSimulator() { shutdown(); }

// Devices with a surface of their own: one display each, side by side from the
// left in declaration order, the first primary, deviceNo the device's id.
std::vector<NWDisplayInfo> NWSimulator::surfaceDisplays(const std::vector<NWSimDeviceSetup>& devices) {
    // Surfaces of 1920x1080 and 1280x800 give displays from x 0 to 1920 and from 1920 to 3200.
    // Devices without a surface are skipped and take no room; if none has one the result is empty,
    // and playScenarioFile then keeps the displays it had.
    std::vector<NWDisplayInfo> displays;
    float left = 0;
    for (const auto& setup : devices) {
        if (!setup.surface) continue;
        NWDisplayInfo display{};
        display.deviceNo = setup.id;
        display.displayRect = rect_t{left, 0, left + setup.surface->first, setup.surface->second};
        display.displayWorkRect = display.displayRect;
        display.isPrimary = displays.empty() ? 1 : 0;
        const std::string name = setup.name.empty() ? "NWSim Display " + std::to_string(setup.id) : setup.name;
        // snprintf cuts a long name to the field and still terminates it.
        std::snprintf(display.deviceName, sizeof display.deviceName, "%s", name.c_str());
        left += setup.surface->first;
        displays.push_back(display);
    }
    return displays;
}

std::vector<NWDisplayInfo> NWSimulator::defaultDisplays() {
    NWDisplayInfo display{};
    display.deviceNo = 1;
    display.displayRect = rect_t{0, 0, 1920, 1080};
    display.displayWorkRect = display.displayRect;
    display.isPrimary = 1;
    std::snprintf(display.deviceName, sizeof display.deviceName, "NWSim Display 1");
    return {display};
}

// ---- delivery thread -------------------------------------------------------

// A thread the system refuses (a task limit) is not the end: the work stays
// queued for the next time a thread can be had, and the refusal is said once
// per run of refusals. Nothing is thrown out of the library.
bool NWSimulator::ensureThread() {
    // Called with the lock held. A joinable thread is taken as the running one, which makes
    // repeated calls cheap.
    if (_thread.joinable()) return true;
    _stopping = false;
    try {
        // Each attempt uses up one refusal asked for by refuseThreadsForTesting. It throws the
        // exception type std::thread itself throws, so a test goes through the same handler as a
        // real refusal.
        if (_refuseThreads > 0) {
            --_refuseThreads;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        _thread = std::thread(&NWSimulator::run, this);
    } catch (const std::system_error& refused) {
        if (!_threadRefused) {
            std::fprintf(stderr,
                         "nwsim: error: the library's thread could not be started (%s); touches and device "
                         "changes wait until one can be\n",
                         refused.what());
        }
        _threadRefused = true;
        return false;
    }
    if (_threadRefused) std::fprintf(stderr, "nwsim: the library's thread runs again\n");
    _threadRefused = false;
    // The new thread first waits for the lock the caller holds, so its id is stored before it runs
    // a task.
    _threadID = _thread.get_id();
    return true;
}

void NWSimulator::refuseThreadsForTesting(int count) {
    std::scoped_lock lock(_mutex);
    _refuseThreads = count;
}

// Call with the lock held. The work runs later without the lock and has to take it itself. `first`
// puts it ahead of everything queued, which closeDevice needs because its caller is waiting.
void NWSimulator::post(std::function<void()> work, bool first) {
    Task task{_generation, std::move(work)};
    if (first) _tasks.push_front(std::move(task));
    else _tasks.push_back(std::move(task));
    ensureThread();
    _wake.notify_all();
}

void NWSimulator::run() {
    // Named as the vendor's reader threads would be seen in top -H.
    pthread_setname_np(pthread_self(), "nwsim-delivery");
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (!_tasks.empty()) {
            Task task = std::move(_tasks.front());
            _tasks.pop_front();
            // The task has left the queue but is still running without the lock. The flag lets
            // waitUntilIdle and reset tell that from being idle.
            _busy = true;
            lock.unlock();
            task.run();
            lock.lock();
            _busy = false;
            _changed.notify_all();
            // Back to the queue first: scenario actions get their turn when no task is left.
            continue;
        }
        runScenarioIfDue(lock);
    }
}

// Waits for the next real-time scenario action (or for work), and performs the
// actions due by now. Called and returns with `lock` held.
void NWSimulator::runScenarioIfDue(std::unique_lock<std::mutex>& lock) {
    // With no player, a manual clock or a recording that waits for its reader, there is no due
    // time to wait for. post, openDevice and playScenarioFile signal _wake when that may have
    // changed.
    if (!_player || _manualClock || _startsAtFirstOpen) {
        _wake.wait(lock);
        return;
    }
    double due = _player->nextDueTime();
    // This is negative while _scenarioStart still lies in the future, as after the opening of a
    // recording's device; even an action at time 0 then waits.
    double now = std::chrono::duration<double>(Clock::now() - _scenarioStart).count();
    if (now < due) {
        // At most an hour at a time, so that the clock's arithmetic never
        // overflows however far off the next action is.
        constexpr double kLongestWait = 3600.0;
        if (std::isinf(due)) _wake.wait(lock);
        else _wake.wait_for(lock, std::chrono::duration<double>(std::min(due - now, kLongestWait)));
        // Returning instead of going on makes run look at everything again: while the lock was
        // released in the wait, a task may have come or the player may have been replaced.
        return;
    }
    std::vector<NWSimAction> actions;
    _player->advanceTo(now, actions, true);
    // Read before the lock is released, together with the actions it belongs to. If a reset comes
    // while they are performed, the rest are dropped one by one in plug, unplug and deliver.
    uint64_t generation = _generation;
    _busy = true;
    lock.unlock();
    perform(actions, generation);
    lock.lock();
    _busy = false;
    _changed.notify_all();
}

// Must be called without the lock, since plug, unplug and deliver each take it and a std::mutex
// cannot be locked twice by one thread.
void NWSimulator::perform(const std::vector<NWSimAction>& actions, uint64_t generation) {
    for (const auto& action : actions) {
        switch (action.kind) {
        case NWSimAction::Kind::Plug: plug(action.device, action.info, generation); break;
        case NWSimAction::Kind::Unplug: unplug(action.device, generation); break;
        case NWSimAction::Kind::Report: {
            NWSimPacket packet;
            packet.touches = action.touches;
            packet.points = action.points;
            deliver(action.device, DS_TOUCH_INFO, packet, true, generation);
            break;
        }
        }
    }
}

void NWSimulator::plug(uint32_t id, const NWDeviceInfo& info, uint64_t generation) {
    NWConnectEventHandler handler;
    {
        std::scoped_lock lock(_mutex);
        // An id that is already present is left alone and no event is sent. A restarted scenario
        // loop relies on this when it plugs its starting devices again.
        if (generation != _generation || _devices.count(id)) return;
        _devices[id].info = info;
        // _order lists the same ids as _devices, in the order they appeared, and serves the access
        // by index; both must change together under the lock.
        _order.push_back(id);
        handler = _connectHandler;
    }
    // By now the device can be found and the lock is free, so the handler may open it at once.
    if (handler) handler(id);
}

void NWSimulator::unplug(uint32_t id, uint64_t generation) {
    NWDisconnectEventHandler handler;
    {
        std::scoped_lock lock(_mutex);
        // Erasing the record also drops its callback and packets. A client that closes the device
        // from its disconnect handler therefore gets ERR_DEVICE_NOT_OPEN.
        if (generation != _generation || !_devices.erase(id)) return;
        _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
        handler = _disconnectHandler;
    }
    if (handler) handler(id);
}

// The packet is kept for GetTouch before the callback hears of it, so the
// callback's reader always finds it.
void NWSimulator::deliver(uint32_t id, uint32_t status, NWSimPacket packet, bool numberIt, uint64_t generation) {
    NWReceiveTouchInfoCallback callback;
    {
        std::scoped_lock lock(_mutex);
        NWSimDevice* device = generation == _generation ? find(id) : nullptr;
        // A report for a device that is unplugged or not open is dropped: it is not kept, numbered
        // or counted.
        if (device == nullptr || device->callback == nullptr) return;
        // Scenario reports are numbered per device here; reports handed in through deliverReport
        // keep the packet id they came with.
        if (numberIt) packet.id = device->nextPacketID++;
        device->keep(packet);
        // Copied under the lock, because the device record may be gone once the lock is released.
        callback = device->callback;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Taken just before the callback, so the client's own time is not in it. 12 s and 345 ns
        // become 12000000345.
        _lastCallbackNs[id] = static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    }
    callback(id, status, packet.id, packet.touches, packet.ghostTouches);
    std::scoped_lock lock(_mutex);
    // Counted after the callback has returned, so a caller who sees the count rise knows the
    // client has finished with that report.
    if (generation == _generation) ++_delivered[id];
}

// ---- helpers under the lock -----------------------------------------------

void NWSimulator::record(NWSimFunction function, uint32_t id) { ++_calls[{function, id}]; }

// The failure registered first wins when several fit. `matches` compares the argument in the way
// the calling function needs. The pointer leads into _failures, so it is good only while the lock
// is held.
const NWSimulator::Failure* NWSimulator::failure(NWSimFunction function, uint32_t id,
                                                 const std::function<bool(uint32_t)>& matches) const {
    for (const auto& f : _failures)
        if (f.function == function && (f.device == NWSIM_ANY_DEVICE || f.device == id) &&
            (f.argument == NWSIM_ANY_ARGUMENT || matches(f.argument)))
            return &f;
    return nullptr;
}

NWSimDevice* NWSimulator::find(uint32_t id) {
    auto it = _devices.find(id);
    return it == _devices.end() ? nullptr : &it->second;
}

// The caller must have checked that touchCount is at most 32 and the slots at most 31, as both
// deliver functions do; a larger slot would shift out of the mask and index past the points. If
// two touches name one slot, the later one stays.
NWSimPacket NWSimulator::packetFrom(const NWSimReport& report) {
    NWSimPacket packet;
    packet.id = report.packetID;
    packet.ghostTouches = report.ghostTouches;
    for (uint32_t i = 0; i < report.touchCount; ++i) {
        const NWSimTouch& touch = report.touches[i];
        packet.touches |= 1u << touch.slot;
        packet.points[touch.slot] = NWTouchPoint{touch.eventType, point_t{touch.x, touch.y}};
    }
    return packet;
}

// ---- the touch library -----------------------------------------------------

void NWSimulator::setConnectHandler(NWConnectEventHandler handler) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_SET_CONNECT_EVENT_HANDLER);
    _connectHandler = handler;
}

void NWSimulator::setDisconnectHandler(NWDisconnectEventHandler handler) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_SET_DISCONNECT_EVENT_HANDLER);
    _disconnectHandler = handler;
}

int32_t NWSimulator::displayCount() {
    std::scoped_lock lock(_mutex);
    record(NWSIM_GET_CONNECTED_DISPLAY_COUNT);
    return static_cast<int32_t>(_displays.size());
}

int NWSimulator::displayInfo(int32_t index, NWDisplayInfo* info) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_GET_CONNECTED_DISPLAY_INFO);
    if (info == nullptr) return ERR_INVALID_PARAMETER;
    *info = NWDisplayInfo{};
    // The caller's record was cleared just before, so a bad index leaves it empty instead of
    // holding old values.
    if (index < 0 || static_cast<size_t>(index) >= _displays.size()) return ERR_INVALID_PARAMETER;
    *info = _displays[static_cast<size_t>(index)];
    return SUCCESS;
}

uint32_t NWSimulator::deviceCount() {
    std::scoped_lock lock(_mutex);
    record(NWSIM_GET_CONNECTED_DEVICE_COUNT);
    return static_cast<uint32_t>(_order.size());
}

uint32_t NWSimulator::deviceID(uint32_t index) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_GET_CONNECTED_DEVICE_ID);
    // Indexes follow the order of plugging and close up when a device goes, so an id can move to a
    // lower index between two calls.
    return index < _order.size() ? _order[index] : 0xFFFFFFFFu;
}

int NWSimulator::openDevice(uint32_t id, NWReceiveTouchInfoCallback callback) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_OPEN_DEVICE, id);
    // Comes before the look-up, so a registered failure is answered even for a device that is not
    // connected.
    if (const Failure* f = failure(NWSIM_OPEN_DEVICE, id, [](uint32_t) { return true; })) return f->result;
    NWSimDevice* device = find(id);
    if (device == nullptr) return ERR_DEVICE_NOT_CONNECTED;
    if (callback == nullptr) return ERR_INVALID_PARAMETER;
    // Opening a device that is already open replaces its callback.
    device->callback = callback;
    // A recording's scenario starts its clock when the bridge opens the device.
    if (_startsAtFirstOpen && _player) {
        // The reader's set-up goes on after the open (its record of the
        // device, the report mode, its polling loop): the recording's time
        // starts a moment later, so that its first report finds it ready.
        _startsAtFirstOpen = false;
        _scenarioStart = Clock::now() + kReaderSetUpTime;
    }
    // A scenario whose thread the system refused at load time plays once a
    // thread can be had: a device being opened is when reports start to matter.
    if (_player || !_tasks.empty()) {
        ensureThread();
        _wake.notify_all();
    }
    return SUCCESS;
}

// A report registered with NWSimDeliverReportOnClose goes out first, on the
// delivery thread, while the caller waits: it arrives exactly while the caller
// is closing the device (during its teardown).
int NWSimulator::closeDevice(uint32_t id) {
    std::unique_lock lock(_mutex);
    record(NWSIM_CLOSE_DEVICE, id);
    NWSimDevice* device = find(id);
    if (device == nullptr || device->callback == nullptr) return ERR_DEVICE_NOT_OPEN;
    auto hook = _closeReports.find(id);
    if (hook != _closeReports.end()) {
        // Copied and erased before the delivery, so it goes out once. A callback that itself
        // closes the device then finds no report here and does not start another.
        CloseReport report = hook->second;
        _closeReports.erase(hook);
        uint64_t generation = _generation;
        // The delivery thread would wait for a task that only it can run, so here the report is
        // delivered directly. The lock is released around it because deliver takes it.
        if (onDeliveryThread()) {
            lock.unlock();
            deliver(id, report.status, report.packet, false, generation);
            lock.lock();
            _closeReportResults[id] = 1;
        } else {
            // Shared with the task because the wait may time out and this call return before the
            // task runs; a flag on the stack would be gone by then.
            auto done = std::make_shared<bool>(false);
            post([this, id, report, generation, done] {
                deliver(id, report.status, report.packet, false, generation);
                std::scoped_lock doneLock(_mutex);
                *done = true;
                _changed.notify_all();
            }, true);
            // The wait releases the lock, which the delivery thread needs. It is bounded because
            // the callback may itself be waiting for something the closing caller holds; in that
            // case the result becomes 0 and the close goes on.
            bool returned = _changed.wait_for(lock, kCloseReportWait, [&] { return *done; });
            _closeReportResults[id] = returned ? 1 : 0;
        }
        // The lock was free in the meantime, so the device may have been unplugged and the old
        // pointer be invalid.
        device = find(id);
        if (device == nullptr) return SUCCESS;
    }
    device->callback = nullptr;
    // Packet ids from this opening can no longer be fetched if the device is opened again.
    device->packets.clear();
    return SUCCESS;
}

int NWSimulator::deviceInfo(uint32_t id, NWDeviceInfo* info) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_GET_TOUCH_DEVICE_INFO, id);
    if (info == nullptr) return ERR_INVALID_PARAMETER;
    *info = NWDeviceInfo{};
    NWSimDevice* device = find(id);
    if (device == nullptr) return ERR_DEVICE_NOT_CONNECTED;
    *info = device->info;
    return SUCCESS;
}

int NWSimulator::setReportMode(uint32_t id, uint32_t mode) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_SET_REPORT_MODE, id);
    // Noted before the checks, so the list also holds modes that were then refused.
    _reportModes[id].push_back(mode);
    if (const Failure* f = failure(NWSIM_SET_REPORT_MODE, id, [mode](uint32_t m) { return m == mode; })) return f->result;
    NWSimDevice* device = find(id);
    if (device == nullptr) return ERR_DEVICE_NOT_CONNECTED;
    if (device->callback == nullptr) return ERR_DEVICE_NOT_OPEN;
    if (mode != RM_MULTITOUCH && mode != RM_SLOPESMODE) return ERR_INVALID_PARAMETER;
    // Slopes mode came with the second generation of firmware.
    if (mode == RM_SLOPESMODE && device->info.firmwareVersionMajor < 2) return ERR_NOT_SUPPORTED;
    device->reportMode = mode;
    return SUCCESS;
}

int NWSimulator::getTouch(uint32_t id, uint32_t packetID, NWTouchPoint* point, uint32_t touch, uint32_t ghostTouch) {
    std::scoped_lock lock(_mutex);
    record(NWSIM_GET_TOUCH, id);
    if (point == nullptr) return ERR_INVALID_PARAMETER;
    *point = NWTouchPoint{};
    // The failure's argument is a mask here: one registered with 6 hits the touches 2 and 4 but
    // not 1.
    if (const Failure* f = failure(NWSIM_GET_TOUCH, id, [touch](uint32_t mask) { return (mask & touch) != 0; }))
        return f->result;
    NWSimDevice* device = find(id);
    if (device == nullptr || device->callback == nullptr) return ERR_DEVICE_NOT_OPEN;
    const NWSimPacket* packet = device->packet(packetID);
    // The usual cause is a packet pushed out by later reports, as a device keeps its last eight.
    if (packet == nullptr) return ERR_INVALID_PACKET_ID;
    // Subtracting one clears the lowest set bit and sets those below it, so the result of the
    // "and" is zero for a single bit: 8 & 7 is 0, but 6 & 5 is 4. A single bit is needed because
    // its position is the index of the point, 3 for mask 8.
    auto single = [](uint32_t mask) { return mask != 0 && (mask & (mask - 1)) == 0; };
    // Ghost touches are passed on in the mask but have no simulated position.
    if (!single(touch) || (packet->touches & touch) == 0 || ghostTouch != 0) return ERR_INVALID_TOUCH;
    *point = packet->points[static_cast<size_t>(__builtin_ctz(touch))];
    return SUCCESS;
}

// ---- control ---------------------------------------------------------------

void NWSimulator::resetState() {
    // Call with the lock held. Clearing the queue removes work that has not started; the new
    // generation stops what is already running from changing the fresh state. The thread itself
    // and the refusals set for testing stay as they are.
    ++_generation;
    _tasks.clear();
    _player.reset();
    _manualClock = false;
    _startsAtFirstOpen = false;
    _connectHandler = nullptr;
    _disconnectHandler = nullptr;
    _displays = defaultDisplays();
    _order.clear();
    _devices.clear();
    _failures.clear();
    _calls.clear();
    _reportModes.clear();
    _delivered.clear();
    _lastCallbackNs.clear();
    _closeReports.clear();
    _closeReportResults.clear();
}

void NWSimulator::reset() {
    std::unique_lock lock(_mutex);
    resetState();
    // After this no handler or callback from before the reset is still running on the delivery
    // thread. On that thread itself the wait would be for its own task and not end.
    if (!onDeliveryThread()) _changed.wait(lock, [this] { return !_busy; });
}

void NWSimulator::shutdown() {
    std::thread thread;
    {
        std::unique_lock lock(_mutex);
        resetState();
        if (onDeliveryThread()) return;  // it cannot join itself; the next shutdown will
        _stopping = true;
        _wake.notify_all();
        // Moved out so that the join can happen without the lock, which run must get back before
        // it can see _stopping. The empty _thread lets ensureThread start a new one later.
        thread = std::move(_thread);
    }
    if (thread.joinable()) thread.join();
    std::scoped_lock lock(_mutex);
    _threadID = std::thread::id();
    _stopping = false;
}

bool NWSimulator::waitUntilIdle(double timeoutSeconds) {
    std::unique_lock lock(_mutex);
    // A caller on the delivery thread is inside a task, so idleness could not come while it waits.
    if (onDeliveryThread()) return false;
    auto timeout = std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    // Idle means no queued or running work. A real-time scenario counts as idle between two of its
    // reports.
    return _changed.wait_for(lock, timeout, [this] { return _tasks.empty() && !_busy; });
}

bool NWSimulator::addDevice(uint32_t id, const NWDeviceInfo& info, bool plugEvent) {
    std::scoped_lock lock(_mutex);
    if (id == NWSIM_ANY_DEVICE || _devices.count(id)) return false;
    // With an event the device appears only when the delivery thread gets to it, so true means the
    // plug is queued. Without one it is present on return and no handler hears of it.
    if (plugEvent) {
        uint64_t generation = _generation;
        post([this, id, info, generation] { plug(id, info, generation); });
    } else {
        _devices[id].info = info;
        _order.push_back(id);
    }
    return true;
}

bool NWSimulator::removeDevice(uint32_t id) {
    std::scoped_lock lock(_mutex);
    uint64_t generation = _generation;
    post([this, id, generation] { unplug(id, generation); });
    // Tells whether the device is present now, but the unplug is queued either way. It thus also
    // takes effect on a device whose plug is still waiting ahead of it.
    return _devices.count(id) != 0;
}

bool NWSimulator::deliverReport(uint32_t id, const NWSimReport& report) {
    if (report.touchCount > 32) return false;
    for (uint32_t i = 0; i < report.touchCount; ++i)
        if (report.touches[i].slot > 31) return false;
    NWSimPacket packet = packetFrom(report);
    std::scoped_lock lock(_mutex);
    uint64_t generation = _generation;
    uint32_t status = report.status;
    post([this, id, status, packet, generation] { deliver(id, status, packet, false, generation); });
    return true;
}

bool NWSimulator::deliverReportOnClose(uint32_t id, const NWSimReport& report) {
    if (report.touchCount > 32) return false;
    for (uint32_t i = 0; i < report.touchCount; ++i)
        if (report.touches[i].slot > 31) return false;
    std::scoped_lock lock(_mutex);
    // One report is held per device; registering another replaces it. It waits here until
    // closeDevice finds the device open.
    _closeReports[id] = CloseReport{report.status, packetFrom(report)};
    return true;
}

// Answers 1 when the delivery ended within the wait, 0 when it timed out and -1 when no close
// report has been tried for the device.
int NWSimulator::closeReportResult(uint32_t id) {
    std::scoped_lock lock(_mutex);
    auto it = _closeReportResults.find(id);
    return it == _closeReportResults.end() ? -1 : it->second;
}

bool NWSimulator::setFailure(NWSimFunction function, uint32_t id, uint32_t argument, int result) {
    // These are the functions that consult the failures; one registered for another would have no
    // effect, so it is refused.
    if (function != NWSIM_OPEN_DEVICE && function != NWSIM_SET_REPORT_MODE && function != NWSIM_GET_TOUCH) return false;
    std::scoped_lock lock(_mutex);
    _failures.push_back(Failure{function, id, argument, result});
    return true;
}

void NWSimulator::clearFailures() {
    std::scoped_lock lock(_mutex);
    _failures.clear();
}

void NWSimulator::setDisplays(std::vector<NWDisplayInfo> displays) {
    std::scoped_lock lock(_mutex);
    // A name that fills its whole array would have no terminator, so the last byte is set here.
    for (auto& display : displays) display.deviceName[sizeof display.deviceName - 1] = '\0';
    _displays = std::move(displays);
}

uint32_t NWSimulator::callCount(NWSimFunction function, uint32_t id) {
    std::scoped_lock lock(_mutex);
    uint32_t count = 0;
    for (const auto& [key, calls] : _calls)
        if (key.first == function && (id == NWSIM_ANY_DEVICE || key.second == id)) count += calls;
    return count;
}

std::vector<uint32_t> NWSimulator::reportModes(uint32_t id) {
    std::scoped_lock lock(_mutex);
    auto it = _reportModes.find(id);
    return it == _reportModes.end() ? std::vector<uint32_t>{} : it->second;
}

bool NWSimulator::isDeviceOpen(uint32_t id) {
    std::scoped_lock lock(_mutex);
    NWSimDevice* device = find(id);
    return device != nullptr && device->callback != nullptr;
}

bool NWSimulator::connectHandlerIsSet() {
    std::scoped_lock lock(_mutex);
    return _connectHandler != nullptr;
}

bool NWSimulator::disconnectHandlerIsSet() {
    std::scoped_lock lock(_mutex);
    return _disconnectHandler != nullptr;
}

uint32_t NWSimulator::deliveredReportCount(uint32_t id) {
    std::scoped_lock lock(_mutex);
    uint32_t count = 0;
    for (const auto& [device, delivered] : _delivered)
        if (id == NWSIM_ANY_DEVICE || device == id) count += delivered;
    return count;
}

uint64_t NWSimulator::lastCallbackNs(uint32_t id) {
    std::scoped_lock lock(_mutex);
    auto found = _lastCallbackNs.find(id);
    return found == _lastCallbackNs.end() ? 0 : found->second;
}

bool NWSimulator::playScenarioFile(const std::string& path, bool manualClock) {
    std::string error;
    // Read and parsed before the lock is taken: a slow file holds up no other call, and a bad one
    // leaves the running state untouched.
    auto scenario = NWSimScenario::parseFile(path, &error);
    if (!scenario) {
        std::fprintf(stderr, "nwsim: error: scenario not played: %s\n", error.c_str());
        return false;
    }
    std::scoped_lock lock(_mutex);
    if (scenario->display) {
        NWDisplayInfo display = defaultDisplays().front();
        display.displayRect = rect_t{0, 0, scenario->display->first, scenario->display->second};
        display.displayWorkRect = display.displayRect;
        _displays = {display};
    }
    std::vector<NWDisplayInfo> surfaces = surfaceDisplays(scenario->devices);
    // Displays made from device surfaces take precedence over the scenario's own display line.
    if (!surfaces.empty()) _displays = std::move(surfaces);
    for (const auto& setup : scenario->devices) {
        // A device that is already present keeps its info and its open callback. The others are
        // simply there, without a connect event.
        if (_devices.count(setup.id)) continue;
        _devices[setup.id].info = setup.info;
        _order.push_back(setup.id);
    }
    // A recording's time starts with its first report: it waits for its reader.
    _startsAtFirstOpen = !manualClock && std::any_of(scenario->devices.begin(), scenario->devices.end(),
                                                     [](const NWSimDeviceSetup& setup) { return setup.recordedReports; });
    // The scenario is moved from here, so whatever reads its devices has to come before.
    _player = std::make_unique<NWSimScenarioPlayer>(std::move(*scenario));
    _manualClock = manualClock;
    _scenarioStart = Clock::now();
    ensureThread();
    _wake.notify_all();
    return true;
}

bool NWSimulator::advanceScenario(double seconds) {
    std::scoped_lock lock(_mutex);
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!_player || !_manualClock || !(seconds >= 0)) return false;
    uint64_t generation = _generation;
    // Advancing on the delivery thread keeps callbacks on the thread a client expects. The target
    // is worked out when the task runs, so two queued steps of 0.5 s add up to 1 s.
    post([this, seconds, generation] {
        std::vector<NWSimAction> actions;
        {
            std::scoped_lock work(_mutex);
            // Checked again because a reset, a stop or another scenario may have come between the
            // request and its turn.
            if (generation != _generation || !_player || !_manualClock) return;
            // Late ticks are kept under the manual clock: a step of 1 s at 100 reports per second
            // with a touch down yields its full run of reports.
            _player->advanceTo(_player->time() + seconds, actions, false);
        }
        perform(actions, generation);
    });
    return true;
}

void NWSimulator::stopScenario() {
    std::scoped_lock lock(_mutex);
    // The generation stays the same, so actions already taken from the player still go out, as do
    // queued reports; a reset is what drops them. Devices and displays remain too.
    _player.reset();
    _startsAtFirstOpen = false;
    _wake.notify_all();
}
