#pragma once
// Threads that can be started, cancelled and asked whether they are cancelled.
//
// Cancellation is a request: the body notices it through isCancelled() /
// Thread::currentIsCancelled(), or is woken early from sleepUnlessCancelled()
// and parkUntilCancelled(). cancel() never waits. A thread cancelled before its
// body has begun skips the body. The owner of a Thread joins it:
// the destructor cancels and joins, so no thread outlives the object that owns
// it. A Thread must not be destroyed from its own body (that is a programming
// error: it is reported and the thread is detached as a last resort).
//
// A thread the system refuses to start (std::system_error from std::thread:
// a task limit, no memory) is not an exception here: start() answers false,
// the body never runs, isStarted() stays false and the object can be
// destroyed as usual. Each caller decides what a refused thread means.
//
// The name (at most 15 bytes are kept) is given to the system thread, so that
// top -H and a debugger show which thread is busy.
//
// Threading: start() once, from any thread. cancel(), isCancelled(), isRunning()
// and join() from any thread. The static current...() functions act on the
// calling thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class Thread {
public:
    using Body = std::function<void()>;

    explicit Thread(Body body, std::string name = {});
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the system refused the thread (or the test hook said so).
    bool start();
    void cancel();
    bool isCancelled() const;
    bool isStarted() const;
    // True from start() until the body has returned.
    bool isRunning() const;
    // Waits for the body to return. No-op if never started, already joined, or
    // called from the thread itself.
    void join();
    const std::string& name() const { return _name; }

    // The Thread object running the calling code, or nullptr on threads that no
    // Thread started (the main thread, foreign threads).
    static Thread* current();
    // False on threads that no Thread started: those are never cancelled.
    static bool currentIsCancelled();
    // Plain sleep; not shortened by cancellation.
    static void sleepFor(double seconds);
    // Sleeps for the given time or until the calling thread is cancelled,
    // whichever comes first. Answers false when woken by cancellation. On a
    // thread no Thread started it is a plain sleep answering true.
    static bool sleepUnlessCancelled(double seconds);
    // Blocks until the calling thread is cancelled. Wakes at once on cancel()
    // and re-checks at least every second. Returns at once on a thread that no
    // Thread started, since nothing could ever cancel it.
    static void parkUntilCancelled();

    // Test hook, any thread: while set, every start() asks it first and fails
    // as if the system had refused a thread when it answers true. Null clears it.
    using StartFailureHook = std::function<bool(const std::string& name)>;
    static void setStartFailureHookForTesting(StartFailureHook hook);
    // The name the system thread gets: the first 15 bytes of `name`.
    static std::string systemThreadName(const std::string& name);

private:
    void run();

    Body _body;
    std::string _name;
    std::thread _thread;
    mutable std::mutex _mutex;        // guards the condition variable's wait
    std::condition_variable _wake;
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _started{false};
    std::atomic<bool> _running{false};
    std::mutex _joinMutex;            // serialises join() and the destructor
};

using ThreadRef = std::shared_ptr<Thread>;

} // namespace platform
