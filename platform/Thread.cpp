#include "platform/Thread.h"

#include "platform/Log.h"

#include <chrono>

namespace platform {
namespace {
thread_local Thread* t_current = nullptr;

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

void Thread::start() {
    bool expected = false;
    if (!_started.compare_exchange_strong(expected, true)) return;
    _running = true;
    _thread = std::thread([this] { run(); });
}

void Thread::run() {
    t_current = this;
    if (!_cancelled) _body();
    t_current = nullptr;
    _running = false;
}

void Thread::cancel() {
    {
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
