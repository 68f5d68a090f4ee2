#include "platform/Timer.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace platform {

// Main thread only, like the timer itself. The QTimer is owned here; while the
// callback runs, the timer may be stopped or released, so the callback is
// moved out before it is called and the QTimer is then deleted later rather
// than from inside its own timeout signal.
struct OneShotTimer::Impl {
    QTimer* timer = nullptr;
    Callback callback;
    bool valid = true;
    bool firing = false;
    bool* destroyed = nullptr;   // set while the callback runs; see ~OneShotTimer

    void releaseTimer() {
        if (timer == nullptr) return;
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        if (firing) timer->deleteLater();
        else delete timer;
        timer = nullptr;
    }
};

OneShotTimer::OneShotTimer() : _impl(std::make_unique<Impl>()) {}

OneShotTimer::~OneShotTimer() {
    if (_impl->destroyed != nullptr) *_impl->destroyed = true;
    _impl->releaseTimer();
}

std::shared_ptr<OneShotTimer> OneShotTimer::schedule(double seconds, Callback callback) {
    // A QTimer made elsewhere would belong to a thread without a loop and never fire.
    if (!isMainThread()) logMessage("OneShotTimer::schedule called off the main thread; the timer will not fire");
    std::shared_ptr<OneShotTimer> result(new OneShotTimer());
    Impl* impl = result->_impl.get();
    OneShotTimer* self = result.get();
    impl->callback = std::move(callback);
    impl->timer = new QTimer();
    impl->timer->setSingleShot(true);
    impl->timer->setTimerType(Qt::PreciseTimer);
    // The connection dies with the QTimer, which never outlives `impl`.
    QObject::connect(impl->timer, &QTimer::timeout, impl->timer, [self, impl] {
        if (!impl->valid) return;
        impl->valid = false;
        Callback fn = std::move(impl->callback);
        impl->callback = nullptr;
        // The callback may release `self`; `destroyed` tells us whether it did.
        bool destroyed = false;
        impl->firing = true;
        impl->destroyed = &destroyed;
        if (fn) fn(*self);
        if (destroyed) return;
        impl->destroyed = nullptr;
        impl->firing = false;
    });
    double ms = std::isfinite(seconds) && seconds > 0 ? std::ceil(seconds * 1000.0) : 0.0;
    impl->timer->start(static_cast<int>(std::min(ms, 2147483647.0)));
    return result;
}

void OneShotTimer::stop() {
    _impl->valid = false;
    _impl->callback = nullptr;
    if (_impl->timer != nullptr) _impl->timer->stop();
}

bool OneShotTimer::isValid() const { return _impl->valid; }

} // namespace platform
