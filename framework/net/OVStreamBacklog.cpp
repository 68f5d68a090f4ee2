/*
 * Decides whether a TCP client may be given another frame by keeping an upper bound on the
 * kernel's unsent bytes, which noteWritten() raises and canTake() refreshes once the bound alone
 * no longer proves there is room.
 */
#include "framework/net/OVStreamBacklog.h"

#include "framework/net/OVIPStreamSocket.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <mutex>

void OVStreamBacklog::configure(int fd) const {
    const int lowWater = static_cast<int>(_lowWater);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof lowWater);
}

bool OVStreamBacklog::canTake(OVIPStreamSocket& socket) {
    std::scoped_lock socketGuard(socket.lock());
    if (!socket.isConnected()) return false;
    const std::size_t own = socket.unsentLength();
    if (_kernelUnsentBound + own < _lowWater) return true;
    const int fd = socket.nativeSocketHandle();
    int kernelUnsent = 0;
    if (::ioctl(fd, SIOCOUTQNSD, &kernelUnsent) == 0) {
        _kernelUnsentBound = static_cast<std::size_t>(kernelUnsent);
    } else {
        // Without the count, the low-water mark's own writability answers
        // (the kernel may then hold just under the mark).
        pollfd probe{fd, POLLOUT, 0};
        if (::poll(&probe, 1, 0) != 1 || (probe.revents & POLLOUT) == 0) return false;
        // Writability shows only that the kernel is below the mark, so the worst case is kept:
        // with a mark of 1000 the bound becomes 999, and one more byte makes the next call ask
        // again.
        _kernelUnsentBound = _lowWater - 1;
        return own < _lowWater;
    }
    return _kernelUnsentBound + own < _lowWater;
}
