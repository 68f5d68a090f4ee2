/*
 * Runs a body on a std::thread and lets other threads ask it to stop through a flag and a
 * condition variable. start() creates the thread, whose run() records the object in a thread-local
 * pointer; the static functions find the calling Thread through that pointer. cancel() sets the
 * flag and wakes a body waiting in sleepUnlessCancelled() or parkUntilCancelled(). The destructor
 * calls cancel() before join(), since a parked body would otherwise never end.
 */
#include "platform/Thread.h"

#include "platform/Log.h"

#include <pthread.h>

#include <chrono>
#include <system_error>

namespace platform {
namespace {
thread_local Thread* t_current = nullptr;

// The system keeps 15 bytes of a thread name plus the terminator.
constexpr std::size_t kMaxSystemNameLength = 15;

std::mutex g_hookMutex;
Thread::StartFailureHook g_startFailureHook;

bool startRefusedByHook(const std::string& name) {
    std::scoped_lock guard(g_hookMutex);
    return g_startFailureHook && g_startFailureHook(name);
}

std::chrono::duration<double> secondsDuration(double seconds) {
    return std::chrono::duration<double>(seconds);
}
} // namespace

Thread::Thread(Body body, std::string name) : _body(std::move(body)), _name(std::move(name)) {}

Thread::~Thread() {
    cancel();
    if (_thread.joinable() && _thread.get_id() == std::this_thread::get_id()) {
        logf("Thread \"%s\" destroyed from its own body; detaching it\n", _name.c_str());
        _thread.detach();
        return;
    }
    join();
}

bool Thread::start() {
    bool expected = false;
    // One caller wins this exchange; a start() after a successful one answers true without making
    // a second thread. A refused start puts the flag back, so it can be tried again.
    if (!_started.compare_exchange_strong(expected, true)) return true;
    // Set before the thread exists: a short body could otherwise finish and clear the flag first,
    // leaving isRunning() true for good.
    _running = true;
    try {
        if (startRefusedByHook(_name)) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        _thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        _running = false;
        _started = false;
        return false;
    }
    return true;
}

void Thread::setStartFailureHookForTesting(StartFailureHook hook) {
    std::scoped_lock guard(g_hookMutex);
    g_startFailureHook = std::move(hook);
}

std::string Thread::systemThreadName(const std::string& name) { return name.substr(0, kMaxSystemNameLength); }

void Thread::run() {
    t_current = this;
    if (!_name.empty()) pthread_setname_np(pthread_self(), systemThreadName(_name).c_str());
    if (!_cancelled) _body();
    t_current = nullptr;
    _running = false;
}

void Thread::cancel() {
    {
        // Without the mutex, a cancel falling between a sleeper's check of the flag and its wait
        // would be a lost wakeup.
        std::scoped_lock guard(_mutex);
        _cancelled = true;
    }
    _wake.notify_all();
}

bool Thread::isCancelled() const { return _cancelled; }
bool Thread::isStarted() const { return _started; }
bool Thread::isRunning() const { return _running; }

void Thread::join() {
    std::scoped_lock guard(_joinMutex);
    if (!_thread.joinable() || _thread.get_id() == std::this_thread::get_id()) return;
    _thread.join();
}

Thread* Thread::current() { return t_current; }

bool Thread::currentIsCancelled() { return t_current != nullptr && t_current->isCancelled(); }

void Thread::sleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(secondsDuration(seconds));
}

bool Thread::sleepUnlessCancelled(double seconds) {
    Thread* self = t_current;
    if (self == nullptr) {
        sleepFor(seconds);
        return true;
    }
    // Written as a negation so that NaN returns here too, like zero and negative times.
    if (!(seconds > 0)) return !self->isCancelled();
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(secondsDuration(seconds));
    std::unique_lock guard(self->_mutex);
    return !self->_wake.wait_until(guard, deadline, [self] { return self->_cancelled.load(); });
}

void Thread::parkUntilCancelled() {
    Thread* self = t_current;
    if (self == nullptr) return;
    std::unique_lock guard(self->_mutex);
    while (!self->_cancelled) {
        self->_wake.wait_for(guard, std::chrono::seconds(1));
    }
}

} // namespace platform
