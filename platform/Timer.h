#pragma once
// One-shot timers on the main thread.
//
// Main thread only: create, stop and destroy a timer there. The callback runs
// on the main thread once, unless the timer was stopped first. Destroying the
// timer stops it. The callback may stop or release its own timer.

#include <functional>
#include <memory>

namespace platform {

class OneShotTimer {
public:
    using Callback = std::function<void(OneShotTimer&)>;

    static std::shared_ptr<OneShotTimer> schedule(double seconds, Callback callback);
    ~OneShotTimer();
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;

    void stop();
    // True until the timer fired or was stopped.
    bool isValid() const;

private:
    OneShotTimer();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

using OneShotTimerRef = std::shared_ptr<OneShotTimer>;

} // namespace platform
