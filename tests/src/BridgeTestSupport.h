#pragma once
// Helpers shared by the bridge's tests: a private user-defaults store on a
// temporary file (with the application's fallbacks registered), a presenter
// that records alerts and sheets instead of showing them, and loopback
// sockets on ports the system picks.

#include "src/app/BVAlertPresenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/Loopback.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <gtest/gtest.h>

#include <initializer_list>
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
    // As a window-less run answers (the texts then name options and settings).
    bool windows = true;
    bool showsWindows() const override { return windows; }

private:
    mutable std::mutex _mutex;
    std::vector<BVAlert> _alerts;
    std::vector<Sheet> _sheets;
};

// Loopback peers on ports the system picks, shared with the other suites.
using UdpReceiver = testing_support::UdpPeer;
using testing_support::TcpListener;
using testing_support::canConnectTcp;
using testing_support::freeTcpPort;

// Whether `text` holds every one of `parts` (a failure names the first missing).
inline ::testing::AssertionResult saysAll(const std::string& text, std::initializer_list<std::string> parts) {
    for (const std::string& part : parts) {
        if (text.find(part) == std::string::npos) return ::testing::AssertionFailure() << '"' << text << "\" lacks \"" << part << '"';
    }
    return ::testing::AssertionSuccess();
}

} // namespace bridge_test
