#pragma once
// A resolver the test answers: every lookup of a name blocks until open() and
// then answers 127.0.0.1 (a name in `failing` answers nothing). Installed with
// OVSetResolveFunction for the gate's lifetime; the destructor opens the gate
// first, so no lookup thread is left waiting.

#include "framework/net/OVNameResolver.h"

#include <arpa/inet.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace bridge_test {

class ResolverGate {
public:
    explicit ResolverGate(std::set<std::string> failing = {}) : _state(std::make_shared<State>()) {
        _state->failing = std::move(failing);
        OVSetResolveFunction([state = _state](const std::string& name) -> std::optional<std::uint32_t> {
            std::unique_lock lock(state->mutex);
            ++state->asked;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->open; });
            if (state->failing.count(name)) return std::nullopt;
            return htonl(INADDR_LOOPBACK);
        });
    }
    ~ResolverGate() {
        open();
        OVSetResolveFunction(nullptr);
    }
    ResolverGate(const ResolverGate&) = delete;
    ResolverGate& operator=(const ResolverGate&) = delete;

    void open() {
        std::scoped_lock lock(_state->mutex);
        _state->open = true;
        _state->changed.notify_all();
    }
    int asked() const {
        std::scoped_lock lock(_state->mutex);
        return _state->asked;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int asked = 0;
        std::set<std::string> failing;
    };
    std::shared_ptr<State> _state;
};

} // namespace bridge_test
