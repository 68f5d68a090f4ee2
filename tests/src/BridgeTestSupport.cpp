#include "BridgeTestSupport.h"

#include "tests/support/MainLoopSpin.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace bridge_test {

namespace {

std::uint16_t boundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

int bindLoopback(int type, bool anyAddress = false) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TempDefaults::TempDefaults(bool registerFallbacks) {
    _path = (_dir.path() + QStringLiteral("/BrenvoTUIO.conf")).toStdString();
    _store = std::make_unique<platform::UserDefaults>(_path);
    if (registerFallbacks) _store->registerDefaultsFromResource("UserDefaults", "plist");
}

void RecordingPresenter::runModalAlert(const BVAlert& alert) {
    std::scoped_lock lock(_mutex);
    _alerts.push_back(alert);
}

void RecordingPresenter::presentErrorSheet(QWidget* window, const OVError& error) {
    std::scoped_lock lock(_mutex);
    _sheets.push_back({window, error});
}

std::vector<BVAlert> RecordingPresenter::alerts() const {
    std::scoped_lock lock(_mutex);
    return _alerts;
}

std::vector<RecordingPresenter::Sheet> RecordingPresenter::sheets() const {
    std::scoped_lock lock(_mutex);
    return _sheets;
}

UdpReceiver::UdpReceiver() {
    _fd = bindLoopback(SOCK_DGRAM);
    if (_fd >= 0) _port = boundPort(_fd);
}

UdpReceiver::~UdpReceiver() {
    if (_fd >= 0) ::close(_fd);
}

bool UdpReceiver::receive(std::vector<std::uint8_t>* datagram, double seconds) {
    bool got = false;
    testing_support::spinUntil(
        [&] {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) return false;
            std::vector<std::uint8_t> buffer(65536);
            ssize_t n = ::recv(_fd, buffer.data(), buffer.size(), 0);
            if (n < 0) return false;
            buffer.resize(static_cast<std::size_t>(n));
            if (datagram != nullptr) *datagram = std::move(buffer);
            got = true;
            return true;
        },
        seconds);
    return got;
}

void UdpReceiver::drain() {
    std::uint8_t buffer[65536];
    while (::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

TcpListener::TcpListener(bool anyAddress) {
    _fd = bindLoopback(SOCK_STREAM, anyAddress);
    if (_fd >= 0 && ::listen(_fd, 4) == 0) _port = boundPort(_fd);
}

TcpListener::~TcpListener() {
    if (_fd >= 0) ::close(_fd);
}

std::uint16_t freeTcpPort() {
    int fd = bindLoopback(SOCK_STREAM, true);
    if (fd < 0) return 0;
    std::uint16_t port = boundPort(fd);
    ::close(fd);
    return port;
}

bool canConnectTcp(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace bridge_test
