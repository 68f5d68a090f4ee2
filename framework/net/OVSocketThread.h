#pragma once
// The socket thread of the outputs' servers and clients: it keeps one socket
// scheduled with the socket event source and does no input or output itself.
//
// The body holds the socket (not its owner), parks in the scheduling call
// until the thread is cancelled (the socket's events arrive on the main
// thread all the while), then runs slices of its own event loop until it sees
// the cancellation. The loop has nothing attached, so a slice only waits for
// the cancellation, which has already happened by then. The owner cancels the
// thread and joins it; the join returns at once because a cancelled thread is
// woken immediately.

#include "framework/net/OVSocket.h"
#include "platform/Thread.h"

#include <memory>
#include <string>

// A started thread that keeps `socket` scheduled until it is cancelled, or
// null when the system refused to start a thread (the socket is untouched).
std::unique_ptr<platform::Thread> OVStartSocketThread(std::shared_ptr<OVSocket> socket, std::string name);
