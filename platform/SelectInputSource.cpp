#include "platform/SelectInputSource.h"

#include "platform/MainLoop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>

namespace platform {
namespace {
// Without an application object there is no main loop to carry work to; the
// caller is then the only thread left that could touch the notifiers.
bool mayTouchNotifiers() { return QCoreApplication::instance() == nullptr || isMainThread(); }
} // namespace

// State shared between the public object and the functions it queues onto the
// main thread. Two kinds of fields:
//  - the wanted state (valid, inLoop, mask, closeRequested) is atomic and may be
//    changed from any thread; every change is followed by a reconcile() on the
//    main thread, which brings the notifiers in line with it;
//  - the notifiers themselves, `dispatching` and `closed` are touched on the main
//    thread only.
// `mutex` guards the delegate and makes "check the wanted state, then pick the
// delegate" one step against invalidate(), so no report starts once
// invalidate() has returned.
struct SelectInputSource::Impl : std::enable_shared_from_this<SelectInputSource::Impl> {
    explicit Impl(int descriptor) : fd(descriptor) {}
    ~Impl() { deleteNotifiers(); }

    static constexpr std::array<unsigned, 3> kEvents{kSelectReadEvent, kSelectWriteEvent, kSelectExceptEvent};
    static constexpr std::array<QSocketNotifier::Type, 3> kTypes{
        QSocketNotifier::Read, QSocketNotifier::Write, QSocketNotifier::Exception};

    const int fd;
    std::weak_ptr<SelectInputSource> owner;

    std::atomic<bool> valid{true};
    std::atomic<bool> inLoop{false};
    std::atomic<unsigned> mask{0};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> reconcilePosted{false};

    mutable std::mutex mutex;
    std::weak_ptr<SelectInputSourceDelegate> delegate;   // guarded by mutex

    // Main thread only.
    std::array<QSocketNotifier*, 3> notifiers{nullptr, nullptr, nullptr};
    int dispatching = 0;
    bool closed = false;

    bool wants(unsigned event) const { return valid && inLoop && (mask.load() & event) != 0; }

    // Main thread: makes the notifiers match the wanted state. Notifiers are
    // created lazily, the first time their event is wanted.
    void reconcile() {
        if (!valid) {
            tearDown();
            return;
        }
        for (size_t i = 0; i < kEvents.size(); ++i) {
            bool on = wants(kEvents[i]);
            if (on && notifiers[i] == nullptr) notifiers[i] = makeNotifier(i);
            if (notifiers[i] != nullptr && notifiers[i]->isEnabled() != on) notifiers[i]->setEnabled(on);
        }
    }

    QSocketNotifier* makeNotifier(size_t index) {
        auto* notifier = new QSocketNotifier(fd, kTypes[index]);
        notifier->setEnabled(false);
        unsigned event = kEvents[index];
        // The notifier never outlives this Impl (deleted, or disconnected before
        // a deferred delete), so the raw capture is safe.
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, event] { report(event); });
        return notifier;
    }

    // Main thread: removes the watch, then closes the descriptor if asked to.
    // The order matters: a number closed while still watched could be reused by
    // another socket at once.
    void tearDown() {
        deleteNotifiers();
        if (closeRequested && !closed) {
            closed = true;
            ::close(fd);
        }
    }

    void deleteNotifiers() {
        for (auto*& notifier : notifiers) {
            if (notifier == nullptr) continue;
            // Disabling unregisters the descriptor from the event dispatcher at once.
            notifier->setEnabled(false);
            QObject::disconnect(notifier, nullptr, nullptr, nullptr);
            // Inside a report the sender may still be on the stack: defer its deletion.
            if (dispatching > 0) notifier->deleteLater();
            else delete notifier;
            notifier = nullptr;
        }
    }

    // Main thread, from a notifier.
    void report(unsigned event) {
        // The delegate may release the source, and with it this state: keep it
        // alive until the report has unwound.
        std::shared_ptr<Impl> keep = shared_from_this();
        std::shared_ptr<SelectInputSource> source;
        std::shared_ptr<SelectInputSourceDelegate> target;
        {
            std::scoped_lock guard(mutex);
            if (!wants(event)) return;
            source = owner.lock();      // null while the source is being destroyed
            target = delegate.lock();
        }
        if (!source || !target) return;
        ++dispatching;
        target->selectInputSource(source.get(), event);
        // Releasing our reference may destroy the source right here (its
        // destructor then tears down with deferred deletion).
        target.reset();
        source.reset();
        --dispatching;
    }

    // Carries a change to the main thread. Off the main thread, at most one
    // reconcile is pending at a time: the distribution threads change the mask on
    // every send, and one pass on the main thread applies the latest state.
    static void requestReconcile(const std::shared_ptr<Impl>& impl) {
        if (isMainThread()) {
            impl->reconcile();
            return;
        }
        if (QCoreApplication::instance() == nullptr) return;   // no loop to watch in
        if (impl->reconcilePosted.exchange(true)) return;
        std::weak_ptr<Impl> weak = impl;
        runOnMainThread([weak] {
            if (auto strong = weak.lock()) {
                strong->reconcilePosted = false;
                strong->reconcile();
            }
        });
    }
};

std::shared_ptr<SelectInputSource> SelectInputSource::create(int fd) {
    std::shared_ptr<SelectInputSource> source(new SelectInputSource(fd));
    source->_impl->owner = source;
    return source;
}

SelectInputSource::SelectInputSource(int fd) : _impl(std::make_shared<Impl>(fd)) {}

SelectInputSource::~SelectInputSource() {
    {
        std::scoped_lock guard(_impl->mutex);
        _impl->valid = false;
    }
    if (mayTouchNotifiers()) {
        _impl->tearDown();
        return;
    }
    // The notifiers belong to the main thread: the queued function keeps the
    // state alive until they are gone there.
    runOnMainThread([impl = _impl] { impl->tearDown(); });
}

int SelectInputSource::fileDescriptor() const { return _impl->fd; }

void SelectInputSource::setDelegate(std::weak_ptr<SelectInputSourceDelegate> delegate) {
    std::scoped_lock guard(_impl->mutex);
    _impl->delegate = std::move(delegate);
}

void SelectInputSource::clearDelegate() {
    std::scoped_lock guard(_impl->mutex);
    _impl->delegate.reset();
}

void SelectInputSource::setSelectEventMask(unsigned mask) {
    mask &= kSelectReadEvent | kSelectWriteEvent | kSelectExceptEvent;
    if (_impl->mask.exchange(mask) == mask) return;
    Impl::requestReconcile(_impl);
}

unsigned SelectInputSource::selectEventMask() const { return _impl->mask; }

void SelectInputSource::addToMainLoop() {
    if (_impl->inLoop.exchange(true)) return;
    Impl::requestReconcile(_impl);
}

void SelectInputSource::removeFromMainLoop() {
    if (!_impl->inLoop.exchange(false)) return;
    Impl::requestReconcile(_impl);
}

bool SelectInputSource::isInMainLoop() const { return _impl->inLoop; }

void SelectInputSource::invalidate(bool closeDescriptor) {
    {
        std::scoped_lock guard(_impl->mutex);
        if (closeDescriptor) _impl->closeRequested = true;
        bool wasValid = _impl->valid.exchange(false);
        // A second invalidate only matters if it newly asks for the close.
        if (!wasValid && !closeDescriptor) return;
    }
    if (mayTouchNotifiers()) {
        _impl->tearDown();
        return;
    }
    // Always queued (not coalesced): the close must follow the teardown even
    // if a reconcile is already pending.
    runOnMainThread([impl = _impl] { impl->tearDown(); });
}

bool SelectInputSource::isValid() const { return _impl->valid; }

} // namespace platform
