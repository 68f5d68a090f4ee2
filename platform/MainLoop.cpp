#include "platform/MainLoop.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {
namespace {

// Functions travel through our own queue, guarded by a std::mutex, rather than
// inside Qt's posted events: the hand-over is then visible to ThreadSanitizer,
// and one posted event drains everything queued so far.
//
// The wake-up is a plain QEvent posted to a receiver on the main thread. The
// event is allocated while the queue mutex is held and the receiver does not
// look at it, so everything the posting thread wrote is ordered (for
// ThreadSanitizer, which cannot see Qt's own locks) before the main thread
// touches it: drain() takes the same mutex before Qt deletes the event.
// (A functor posted with QMetaObject::invokeMethod is read by inlined template
// code before drain() runs, which ThreadSanitizer reports as a race.)
struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> functions;
    QCoreApplication* drainPostedTo = nullptr;   // the application a drain is pending on
    QObject* receiver = nullptr;                 // lives on the main thread; never deleted
};

MainQueue& mainQueue() {
    static MainQueue queue;
    return queue;
}

void drain() {
    MainQueue& queue = mainQueue();
    std::deque<std::function<void()>> batch;
    {
        std::scoped_lock guard(queue.mutex);
        batch.swap(queue.functions);
        queue.drainPostedTo = nullptr;
    }
    for (auto& fn : batch) fn();
}

class DrainReceiver final : public QObject {
public:
    // On the main thread every event here is a drain request, deliberately not
    // read. Elsewhere only Qt itself sends events (the thread change of
    // moveToThread() in post()), and those go to the base class.
    bool event(QEvent* event) override {
        if (!isMainThread()) return QObject::event(event);
        drain();
        return true;
    }
};

QEvent::Type drainEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void post(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        logMessage("runOnMainThread: no application object; the function is dropped");
        return;
    }
    MainQueue& queue = mainQueue();
    QEvent* wake = nullptr;
    QObject* receiver = nullptr;
    {
        std::scoped_lock guard(queue.mutex);
        queue.functions.push_back(std::move(fn));
        if (queue.drainPostedTo != app) {
            queue.drainPostedTo = app;
            if (queue.receiver == nullptr) {
                queue.receiver = new DrainReceiver();
                if (queue.receiver->thread() != app->thread()) queue.receiver->moveToThread(app->thread());
            }
            receiver = queue.receiver;
            wake = new QEvent(drainEventType());
        }
    }
    if (wake != nullptr) QCoreApplication::postEvent(receiver, wake);
}

} // namespace

bool isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void runOnMainThread(std::function<void()> fn, bool wait) {
    if (!fn) return;
    if (!wait) {
        post(std::move(fn));
        return;
    }
    if (isMainThread()) {
        fn();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    post([fn = std::move(fn), done] {
        fn();
        {
            std::scoped_lock guard(done->mutex);
            done->done = true;
        }
        done->cv.notify_all();
    });
    std::unique_lock guard(done->mutex);
    done->cv.wait(guard, [&] { return done->done; });
}

} // namespace platform
