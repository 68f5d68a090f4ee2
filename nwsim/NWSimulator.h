#pragma once
// The simulated touch driver behind the exported library and control
// functions: the connected devices, the library's own delivery thread and the
// scenario player. One instance per loaded library; the library's constructor
// function makes it and its destructor function stops the thread and deletes it.
//
// Threads: every public function may be called from any thread, also from a
// callback. One mutex (_mutex) guards all state; no callback is ever called
// while it is held. Events (connect, disconnect, reports, scenario actions) run
// in order on the delivery thread. _generation grows at every reset, so that
// work queued or in flight before a reset does nothing after it.

#include "nwsim/NWSimControl.h"
#include "nwsim/NWSimDevice.h"
#include "nwsim/NWSimScenarioPlayer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class NWSimulator {
public:
    static NWSimulator& instance();
    static void createInstance();
    static void destroyInstance();
    NWSimulator();
    ~NWSimulator();
    NWSimulator(const NWSimulator&) = delete;
    NWSimulator& operator=(const NWSimulator&) = delete;

    // The touch library.
    void setConnectHandler(NWConnectEventHandler handler);
    void setDisconnectHandler(NWDisconnectEventHandler handler);
    int32_t displayCount();
    int displayInfo(int32_t index, NWDisplayInfo* info);
    uint32_t deviceCount();
    uint32_t deviceID(uint32_t index);
    int openDevice(uint32_t id, NWReceiveTouchInfoCallback callback);
    int closeDevice(uint32_t id);
    int deviceInfo(uint32_t id, NWDeviceInfo* info);
    int setReportMode(uint32_t id, uint32_t mode);
    int getTouch(uint32_t id, uint32_t packetID, NWTouchPoint* point, uint32_t touch, uint32_t ghostTouch);

    // Control.
    void reset();
    void shutdown();
    bool waitUntilIdle(double timeoutSeconds);
    bool addDevice(uint32_t id, const NWDeviceInfo& info, bool plugEvent);
    bool removeDevice(uint32_t id);
    bool deliverReport(uint32_t id, const NWSimReport& report);
    bool deliverReportOnClose(uint32_t id, const NWSimReport& report);
    int closeReportResult(uint32_t id);
    bool setFailure(NWSimFunction function, uint32_t id, uint32_t argument, int result);
    void clearFailures();
    void setDisplays(std::vector<NWDisplayInfo> displays);
    uint32_t callCount(NWSimFunction function, uint32_t id);
    std::vector<uint32_t> reportModes(uint32_t id);
    bool isDeviceOpen(uint32_t id);
    bool connectHandlerIsSet();
    bool disconnectHandlerIsSet();
    uint32_t deliveredReportCount(uint32_t id);
    uint64_t lastCallbackNs(uint32_t id);
    bool playScenarioFile(const std::string& path, bool manualClock);
    bool advanceScenario(double seconds);
    void stopScenario();
    // The next `count` starts of the library's thread fail as under a task limit.
    void refuseThreadsForTesting(int count);

private:
    using Clock = std::chrono::steady_clock;
    struct Task {
        uint64_t generation;
        std::function<void()> run;
    };
    struct Failure {
        NWSimFunction function;
        uint32_t device, argument;
        int result;
    };
    struct CloseReport {
        uint32_t status;
        NWSimPacket packet;
    };

    // Delivery thread.
    void run();
    bool ensureThread();  // under _mutex; false when the system refused the thread
    void post(std::function<void()> work, bool first = false);  // under _mutex
    bool onDeliveryThread() const { return std::this_thread::get_id() == _threadID; }
    void runScenarioIfDue(std::unique_lock<std::mutex>& lock);
    void perform(const std::vector<NWSimAction>& actions, uint64_t generation);
    void plug(uint32_t id, const NWDeviceInfo& info, uint64_t generation);
    void unplug(uint32_t id, uint64_t generation);
    void deliver(uint32_t id, uint32_t status, NWSimPacket packet, bool numberIt, uint64_t generation);

    // Under _mutex.
    void record(NWSimFunction function, uint32_t id = NWSIM_ANY_DEVICE);
    const Failure* failure(NWSimFunction function, uint32_t id, const std::function<bool(uint32_t)>& matches) const;
    NWSimDevice* find(uint32_t id);
    void resetState();
    static NWSimPacket packetFrom(const NWSimReport& report);
    static std::vector<NWDisplayInfo> defaultDisplays();
    static std::vector<NWDisplayInfo> surfaceDisplays(const std::vector<NWSimDeviceSetup>& devices);

    std::mutex _mutex;
    std::condition_variable _wake;       // the delivery thread: work, scenario time, stop
    std::condition_variable _changed;    // waiters: idle, close reports
    std::thread _thread;
    std::thread::id _threadID;
    bool _stopping = false;
    int _refuseThreads = 0;       // starts still to be refused (tests)
    bool _threadRefused = false;  // the last start was refused (said once)
    bool _busy = false;  // the delivery thread is running work outside the lock
    uint64_t _generation = 0;
    std::deque<Task> _tasks;

    NWConnectEventHandler _connectHandler = nullptr;
    NWDisconnectEventHandler _disconnectHandler = nullptr;
    std::vector<NWDisplayInfo> _displays;
    std::vector<uint32_t> _order;  // connected device ids, in connection order
    std::map<uint32_t, NWSimDevice> _devices;
    std::vector<Failure> _failures;
    std::map<std::pair<int, uint32_t>, uint32_t> _calls;
    std::map<uint32_t, std::vector<uint32_t>> _reportModes;
    std::map<uint32_t, uint32_t> _delivered;
    std::map<uint32_t, uint64_t> _lastCallbackNs;  // by device
    std::map<uint32_t, CloseReport> _closeReports;
    std::map<uint32_t, int> _closeReportResults;

    std::unique_ptr<NWSimScenarioPlayer> _player;
    bool _manualClock = false;
    // A recording's real time starts kReaderSetUpTime after a device is first opened.
    static constexpr std::chrono::milliseconds kReaderSetUpTime{200};
    bool _startsAtFirstOpen = false;
    Clock::time_point _scenarioStart;
};
