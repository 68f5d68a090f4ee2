/*
 * Hands out run-loop pointers that serve only as identities, and attaches every source to the main
 * loop whichever run loop the caller names.
 */
#include "eventsource/CFRunLoop.h"

#include "platform/Thread.h"

struct CFRunLoop {};

namespace {
CFRunLoop g_mainRunLoop;
// One per thread, so a pointer to it dangles once that thread ends.
thread_local CFRunLoop t_runLoop;
} // namespace

CFRunLoopRef CFRunLoopGetCurrent() { return &t_runLoop; }

CFRunLoopRef CFRunLoopGetMain() { return &g_mainRunLoop; }

void CFRunLoopAddSource(CFRunLoopRef, const CFRunLoopSourceRef& source, CFRunLoopMode) {
    if (!source) return;
    source->addToMainLoop();
    platform::Thread::parkUntilCancelled();
}

void CFRunLoopSourceInvalidate(const CFRunLoopSourceRef& source) {
    if (!source) return;
    source->invalidate();
    source->removeFromMainLoop();
}

bool CFRunLoopSourceIsValid(const CFRunLoopSourceRef& source) { return source && source->isValid(); }
