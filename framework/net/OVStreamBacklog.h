#pragma once
// Whether a TCP client can take another frame: the bytes it has not sent yet
// (the kernel's unsent bytes, capped by TCP_NOTSENT_LOWAT, plus the socket
// object's own out-buffer) are below a low-water mark.
//
// The kernel is asked for its unsent count only when it matters: the last
// count it gave plus everything written since bounds what it can still hold
// (it only ever lowers its count), so while that bound is below the mark a
// frame is written without a system call.
//
// Threading: not synchronised; the owner calls it under the lock that guards
// its socket, canTake() with the socket's own lock free (it takes it).

#include <cstddef>

class OVIPStreamSocket;

class OVStreamBacklog {
public:
    explicit OVStreamBacklog(std::size_t lowWaterBytes) : _lowWater(lowWaterBytes) {}

    // Has the kernel keep at most the mark unsent beyond what is in flight,
    // and report the socket writable only below it.
    void configure(int fd) const;
    // False for a socket that is not connected.
    bool canTake(OVIPStreamSocket& socket);
    // Counts bytes handed to the socket into the bound.
    void noteWritten(std::size_t bytes) { _kernelUnsentBound += bytes; }
    std::size_t lowWaterBytes() const { return _lowWater; }

private:
    std::size_t _lowWater;
    std::size_t _kernelUnsentBound = 0;  // at least what the kernel holds unsent
};
