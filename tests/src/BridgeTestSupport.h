#pragma once
// Helpers shared by the bridge's tests: a private user-defaults store on a
// temporary file (with the application's fallbacks registered), a presenter
// that records alerts and sheets instead of showing them, and loopback
// sockets on ports the system picks.

#include "src/BVAlertPresenter.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <netinet/in.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bridge_test {

class TempDefaults {
public:
    // `registerFallbacks`: register the application's "UserDefaults" resource.
    explicit TempDefaults(bool registerFallbacks = true);
    platform::UserDefaults& store() { return *_store; }
    std::string path() const { return _path; }

private:
    QTemporaryDir _dir;
    std::string _path;
    std::unique_ptr<platform::UserDefaults> _store;
};

class RecordingPresenter : public BVAlertPresenter {
public:
    struct Sheet {
        QWidget* window;
        OVError error;
    };
    void runModalAlert(const BVAlert& alert) override;
    void presentErrorSheet(QWidget* window, const OVError& error) override;
    std::vector<BVAlert> alerts() const;
    std::vector<Sheet> sheets() const;

private:
    mutable std::mutex _mutex;
    std::vector<BVAlert> _alerts;
    std::vector<Sheet> _sheets;
};

// A UDP socket bound to 127.0.0.1 on a port the system picked.
class UdpReceiver {
public:
    UdpReceiver();
    ~UdpReceiver();
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;
    std::uint16_t port() const { return _port; }
    // Waits up to `seconds` for one datagram (main loop spun meanwhile).
    bool receive(std::vector<std::uint8_t>* datagram, double seconds = 10.0);
    // Throws away everything queued now.
    void drain();

private:
    int _fd = -1;
    std::uint16_t _port = 0;
};

// A TCP socket listening on 127.0.0.1 (or any address) on a port the system picked.
class TcpListener {
public:
    explicit TcpListener(bool anyAddress = false);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    std::uint16_t port() const { return _port; }

private:
    int _fd = -1;
    std::uint16_t _port = 0;
};

// A TCP port that was free a moment ago (bound, read, closed).
std::uint16_t freeTcpPort();
// Whether something listens on 127.0.0.1:`port`.
bool canConnectTcp(std::uint16_t port);

} // namespace bridge_test
