#pragma once
// A network namespace of the test's own, for datagrams that must never reach
// the machine's network: broadcast to 255.255.255.255, multicast, hosts off
// the machine. While the object lives, the calling thread (and every thread
// and socket it makes) is in a fresh namespace whose only interface is the
// loopback, brought up; the destructor puts the thread back. Sockets and
// threads made inside stay in the namespace, so make and drop them inside.
//
// Needs CAP_SYS_ADMIN: without it active() is false and the test should skip
// (GTEST_SKIP() << namespace.whyNot()). Not for threads other than the one
// that made it.

#include <string>

namespace testing_support {

class NetworkNamespace {
public:
    NetworkNamespace();
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    bool active() const { return _active; }
    const std::string& whyNot() const { return _whyNot; }

    // Runs `command` with the shell inside the namespace (for ip(8)); its exit status.
    int run(const std::string& command) const;

private:
    int _original = -1;   // the thread's namespace before
    bool _active = false;
    std::string _whyNot;
};

} // namespace testing_support
