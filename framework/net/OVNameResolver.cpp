/*
 * Turns host names into IPv4 addresses, on the caller's thread or on a new thread for the lookup.
 * An asynchronous request makes a Lookup that the caller's handle, the thread and the posted
 * answer share, so it lives until the last of them lets go. finish() carries the result to the
 * main thread, where the completion is taken out and called at most once. Started threads wait in
 * LookupThreads until a later call joins them.
 */
#include "framework/net/OVNameResolver.h"

#include "platform/MainLoop.h"
#include "platform/Thread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::optional<std::uint32_t> systemResolve(const std::string& name) {
    addrinfo hints{};
    // Restricting the answers to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0 || results == nullptr) return std::nullopt;
    const std::uint32_t found = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(results);
    return found;
}

std::mutex g_functionMutex;  // leaf lock
OVResolveFunction g_function;

OVResolveFunction currentFunction() {
    // Answers a copy, so the lock is not held during a lookup that may block for long.
    std::scoped_lock guard(g_functionMutex);
    return g_function ? g_function : OVResolveFunction(systemResolve);
}

// The lookup threads. Never destroyed (a thread may still be inside the
// system's resolver when the process ends); finished threads are joined by
// the next lookup and by the exit handler, so none is left unjoined that
// could have been joined.
class LookupThreads {
public:
    static LookupThreads& shared() {
        static LookupThreads* threads = [] {
            auto* made = new LookupThreads();
            std::atexit([] { LookupThreads::shared().joinFinished(); });
            return made;
        }();
        return *threads;
    }
    void add(std::unique_ptr<platform::Thread> thread) {
        std::scoped_lock guard(_mutex);
        _threads.push_back(std::move(thread));
    }
    void joinFinished() {
        std::vector<std::unique_ptr<platform::Thread>> finished;
        {
            std::scoped_lock guard(_mutex);
            // Running threads move to the front: of running, done, running, the two running ones
            // stay and the one from `done` onwards is taken out.
            auto done = std::stable_partition(_threads.begin(), _threads.end(),
                                              [](const auto& thread) { return thread->isRunning(); });
            std::move(done, _threads.end(), std::back_inserter(finished));
            _threads.erase(done, _threads.end());
        }
        finished.clear();  // joined by their destructors, outside the lock
    }
    std::size_t count() {
        // Finished threads not yet joined count too, so joinFinished() has to come first for a
        // count of running ones.
        std::scoped_lock guard(_mutex);
        return _threads.size();
    }

private:
    std::mutex _mutex;  // leaf lock
    std::vector<std::unique_ptr<platform::Thread>> _threads;
};

class Lookup final : public OVNameLookup, public std::enable_shared_from_this<Lookup> {
public:
    explicit Lookup(OVNameLookupCompletion completion) : _completion(std::move(completion)) {}

    void cancel() override {
        std::scoped_lock guard(_mutex);
        _cancelled = true;
        // Releases what the completion captured at once, even while the thread is still blocked in
        // the resolver.
        _completion = nullptr;
    }
    bool isCancelled() const override { return _cancelled; }
    bool isFinished() const override { return _finished || _cancelled; }

    // Posts the answer to the main thread; any thread.
    void finish(std::optional<std::uint32_t> address, bool threadRefused) {
        platform::runOnMainThread([self = shared_from_this(), address, threadRefused] {
            OVNameLookupCompletion completion;
            {
                std::scoped_lock guard(self->_mutex);
                // Taken out under the lock but called without it, so the completion may itself
                // call cancel(), which locks the same mutex.
                completion = std::move(self->_completion);
                self->_completion = nullptr;
            }
            self->_finished = true;
            // The second check catches a cancel() from another thread after the completion was
            // taken out.
            if (completion && !self->_cancelled) completion(address, threadRefused);
        });
    }

private:
    std::mutex _mutex;  // leaf lock: guards `_completion`
    OVNameLookupCompletion _completion;
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _finished{false};
};

} // namespace

void OVSetResolveFunction(OVResolveFunction function) {
    std::scoped_lock guard(g_functionMutex);
    g_function = std::move(function);
}

std::optional<std::uint32_t> OVResolveName(const std::string& name) {
    // c_str() ends at the first NUL, so "a\0b" would be looked up as "a".
    if (name.find('\0') != std::string::npos) return std::nullopt;
    in_addr dotted{};
    // Returns non-zero on success and also takes short forms: "127.1" gives 127.0.0.1.
    if (::inet_aton(name.c_str(), &dotted) != 0) return dotted.s_addr;
    return currentFunction()(name);
}

OVNameLookupRef OVResolveNameAsync(const std::string& name, OVNameLookupCompletion completion) {
    auto lookup = std::make_shared<Lookup>(std::move(completion));
    in_addr dotted{};
    if (name.find('\0') != std::string::npos || ::inet_aton(name.c_str(), &dotted) != 0) {
        // Nothing to wait for: answered from the main loop all the same, so a
        // completion never runs inside the call.
        lookup->finish(OVResolveName(name), false);
        return lookup;
    }
    LookupThreads::shared().joinFinished();
    auto thread = std::make_unique<platform::Thread>(
        [lookup, name, function = currentFunction()] {
            std::optional<std::uint32_t> address = function(name);
            if (!lookup->isCancelled()) lookup->finish(address, false);
        },
        "resolver");
    if (!thread->start()) {
        lookup->finish(std::nullopt, true);
        return lookup;
    }
    // Added only once started, as a concurrent joinFinished() could take an unstarted thread for a
    // finished one.
    LookupThreads::shared().add(std::move(thread));
    return lookup;
}

std::size_t OVPendingLookupThreads() {
    LookupThreads::shared().joinFinished();
    return LookupThreads::shared().count();
}
