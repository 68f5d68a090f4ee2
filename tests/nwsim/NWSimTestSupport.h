#pragma once
// What the tests hand the library as callbacks: C functions that record every
// event (with the thread it came on) into one process-wide recorder, and reads
// the points of each report from inside the callback, as a driver's user does.

#include "tests/nwsim/NWSimLibrary.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedReport {
    uint32_t device, status, packet, touches, ghosts;
    std::vector<NWTouchPoint> points;  // GetTouch of each set bit, in bit order
    std::vector<int> results;
    bool onCallerThread;
};

class EventRecorder {
public:
    static EventRecorder& shared();
    void clear(NWSimLibrary* library);

    std::vector<RecordedReport> reports();
    std::vector<uint32_t> connects();
    std::vector<uint32_t> disconnects();
    bool anyOnMainThread();
    // Waits (generous deadline) until at least `count` reports are recorded.
    bool waitForReports(size_t count);

    static void onReport(uint32_t device, uint32_t status, uint32_t packet, uint32_t touches, uint32_t ghosts);
    static void onConnect(uint32_t device);
    static void onDisconnect(uint32_t device);

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    NWSimLibrary* _library = nullptr;
    std::thread::id _mainThread = std::this_thread::get_id();
    std::vector<RecordedReport> _reports;
    std::vector<uint32_t> _connects, _disconnects;
    bool _onMain = false;
};

// A fixture with the library loaded and reset, its events going to the
// shared recorder; torn down the same way so that no case sees another's devices.
class NWSimLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(lib.open(&error)) << error;
        lib.NWSimReset();
        EventRecorder::shared().clear(&lib);
    }
    void TearDown() override {
        if (lib.isOpen()) lib.NWSimReset();
        EventRecorder::shared().clear(nullptr);
        lib.close();
    }

    NWSimLibrary lib;
};

NWSimReport makeReport(uint32_t status, uint32_t packet, std::vector<NWSimTouch> touches);
// Writes `text` to a fresh temporary file and answers its path.
std::string writeTempFile(const std::string& text);

using testing_support::StderrCapture;
