#pragma once
// The run-loop side of the socket event source. Every socket's select input
// source is attached to the main loop; a thread's own run loop is only a token
// that says "a run loop was given".
//
// Threading: any thread. CFRunLoopAddSource() parks its caller until the
// calling thread is cancelled (woken at once by cancel(), re-checked every
// second); on a thread that no platform::Thread started (the main thread), which
// nothing could ever cancel, it returns as soon as the source is attached.

#include "platform/SelectInputSource.h"

struct CFRunLoop;
using CFRunLoopRef = CFRunLoop*;
using CFRunLoopMode = const char*;
using CFRunLoopSourceRef = platform::SelectInputSourceRef;

inline constexpr CFRunLoopMode kCFRunLoopDefaultMode = "kCFRunLoopDefaultMode";

// A distinct, never-null token per thread.
CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();

void CFRunLoopAddSource(CFRunLoopRef runLoop, const CFRunLoopSourceRef& source, CFRunLoopMode mode);
// Invalidates the source, then takes it out of the main loop.
void CFRunLoopSourceInvalidate(const CFRunLoopSourceRef& source);
bool CFRunLoopSourceIsValid(const CFRunLoopSourceRef& source);
