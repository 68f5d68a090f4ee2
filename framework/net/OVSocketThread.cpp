#include "framework/net/OVSocketThread.h"

namespace {
// One slice of the thread's own event loop, in seconds.
constexpr double kRunLoopSliceSeconds = 5.0;
} // namespace

std::unique_ptr<platform::Thread> OVStartSocketThread(std::shared_ptr<OVSocket> socket, std::string name) {
    auto thread = std::make_unique<platform::Thread>(
        [socket = std::move(socket)] {
            socket->scheduleOnCurrentRunLoop();
            while (platform::Thread::sleepUnlessCancelled(kRunLoopSliceSeconds)) {
            }
        },
        std::move(name));
    if (!thread->start()) return nullptr;
    return thread;
}
