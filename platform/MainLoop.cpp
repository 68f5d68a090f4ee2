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
struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> functions;
    bool drainPosted = false;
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
        queue.drainPosted = false;
    }
    for (auto& fn : batch) fn();
}

void post(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        logMessage("runOnMainThread: no application object; the function is dropped");
        return;
    }
    MainQueue& queue = mainQueue();
    bool needPost = false;
    {
        std::scoped_lock guard(queue.mutex);
        queue.functions.push_back(std::move(fn));
        needPost = !queue.drainPosted;
        queue.drainPosted = true;
    }
    if (needPost) QMetaObject::invokeMethod(app, &drain, Qt::QueuedConnection);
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
