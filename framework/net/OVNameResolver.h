#pragma once
// Name lookups, blocking and asynchronous.
//
// Every lookup of a host name goes through one process-wide function, the
// system's resolver unless something else was put in its place (tests put in
// one that answers when they say). A dotted IPv4 address never reaches it.
//
// An asynchronous lookup runs the function on a thread of its own ("resolver")
// and reports on the main thread. Nothing ever waits for such a thread: the
// system's resolver cannot be interrupted (a DNS server that never answers
// holds it for many seconds), so a stop or a quit cancels the lookup, which
// then reports nothing, and goes on at once. Finished lookup threads are joined
// by the next lookup and at exit; one still inside the system's resolver at
// exit ends with the process.
//
// Threading: OVResolveName() from any thread (it blocks). OVResolveNameAsync()
// from any thread; its completion runs on the main thread, never inside the
// call, and never after cancel() has returned on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The blocking lookup: the first IPv4 address (network order) for a name.
using OVResolveFunction = std::function<std::optional<std::uint32_t>(const std::string& name)>;

// Puts `function` in place of the system's resolver; null puts the system's
// back. Any thread; lookups already running keep the function they started with.
void OVSetResolveFunction(OVResolveFunction function);

// A dotted IPv4 address as is, else the resolve function's answer. A name
// with a NUL byte inside is refused (the system would read only its first part).
std::optional<std::uint32_t> OVResolveName(const std::string& name);

class OVNameLookup {
public:
    virtual ~OVNameLookup() = default;
    // The completion will not run (on the main thread: not even one already
    // posted). Idempotent, any thread.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    // True once the completion has run or the lookup was cancelled.
    virtual bool isFinished() const = 0;
};
using OVNameLookupRef = std::shared_ptr<OVNameLookup>;

// The address for `name`, or nothing when it does not resolve or no thread
// could be started for the lookup (`threadRefused` tells which).
using OVNameLookupCompletion = std::function<void(std::optional<std::uint32_t> address, bool threadRefused)>;

// Starts a lookup and answers its handle at once.
OVNameLookupRef OVResolveNameAsync(const std::string& name, OVNameLookupCompletion completion);

// Joins the lookup threads that have finished and answers how many are still
// running. Any thread.
std::size_t OVPendingLookupThreads();
