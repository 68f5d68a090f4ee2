#pragma once
// Loads the stand-in touch library from beside the test binary with dlopen and
// resolves every function of its two APIs. Each test loads its own copy and
// unloads it at the end, so the library's load and unload hooks run each time.

#include "nwsim/NWSimControl.h"

#include <string>

#define NWSIM_TEST_FUNCTIONS(X)                                                                      \
    X(SetConnectEventHandler) X(SetDisconnectEventHandler) X(GetConnectedDisplayCount)               \
    X(GetConnectedDisplayInfo) X(GetConnectedDeviceCount) X(GetConnectedDeviceID) X(OpenDevice)      \
    X(CloseDevice) X(GetTouchDeviceInfo) X(SetReportMode) X(GetTouch) X(NWSimReset) X(NWSimShutdown) \
    X(NWSimWaitUntilIdle) X(NWSimAddDevice) X(NWSimRemoveDevice) X(NWSimDeliverReport)               \
    X(NWSimDeliverReportOnClose) X(NWSimCloseReportResult) X(NWSimSetFailure) X(NWSimClearFailures)  \
    X(NWSimSetDisplays) X(NWSimCallCount) X(NWSimReportModes) X(NWSimIsDeviceOpen)                   \
    X(NWSimConnectHandlerIsSet) X(NWSimDisconnectHandlerIsSet) X(NWSimDeliveredReportCount)          \
    X(NWSimPlayScenarioFile) X(NWSimAdvanceScenario) X(NWSimStopScenario) X(NWSimRefuseThreads)

class NWSimLibrary {
public:
    NWSimLibrary() = default;
    ~NWSimLibrary() { close(); }
    NWSimLibrary(const NWSimLibrary&) = delete;
    NWSimLibrary& operator=(const NWSimLibrary&) = delete;

    // Answers false, with the reason in `error`, if the library or one of its
    // functions is missing.
    bool open(std::string* error);
    void close();
    bool isOpen() const { return _handle != nullptr; }
    static std::string path();

#define NWSIM_DECLARE(name) decltype(&::name) name = nullptr;
    NWSIM_TEST_FUNCTIONS(NWSIM_DECLARE)
#undef NWSIM_DECLARE

private:
    void* _handle = nullptr;
};
