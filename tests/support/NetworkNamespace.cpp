/*
 * Keeps a descriptor on the calling thread's network namespace, moves the thread into a new one
 * and raises lo there; the destructor returns through that descriptor.
 */
#include "tests/support/NetworkNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace testing_support {

namespace {

bool bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    // SIOCSIFFLAGS writes the whole flag word, so IFF_UP is added to the flags just read; if that
    // read failed, the && below skips the write.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

} // namespace

NetworkNamespace::NetworkNamespace() {
    // Opened before unshare, since afterwards this path names the new namespace; thread-self,
    // because unshare moves the calling thread alone.
    _original = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (_original < 0) {
        _whyNot = std::string("no /proc/thread-self/ns/net: ") + std::strerror(errno);
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        _whyNot = std::string("a network namespace needs CAP_SYS_ADMIN: ") + std::strerror(errno);
        return;
    }
    _active = bringLoopbackUp();
    if (!_active) _whyNot = "the namespace's loopback could not be brought up";
}

NetworkNamespace::~NetworkNamespace() {
    // Negative only when the open failed, so the thread never moved.
    if (_original < 0) return;
    // Back where the thread was; the namespace goes with its last socket.
    if (::setns(_original, CLONE_NEWNET) != 0) std::abort();
    ::close(_original);
}

int NetworkNamespace::run(const std::string& command) const {
    // A child forked from this thread starts in its namespace.
    return std::system(command.c_str());
}

} // namespace testing_support
