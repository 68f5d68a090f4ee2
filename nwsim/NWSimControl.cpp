// The exported control functions; each forwards to the simulator.

#include "nwsim/NWSimControl.h"
#include "nwsim/NWSimulator.h"

#include <algorithm>

namespace {
NWSimulator& sim() { return NWSimulator::instance(); }
} // namespace

extern "C" {

void NWSimReset(void) { sim().reset(); }
void NWSimShutdown(void) { sim().shutdown(); }
int NWSimWaitUntilIdle(double timeoutSeconds) { return sim().waitUntilIdle(timeoutSeconds) ? 1 : 0; }

// A null `info` is allowed and gives the device a record with every field zero.
int NWSimAddDevice(uint32_t deviceID, const NWDeviceInfo* info, int plugEvent) {
    return sim().addDevice(deviceID, info ? *info : NWDeviceInfo{}, plugEvent != 0) ? 1 : 0;
}
int NWSimRemoveDevice(uint32_t deviceID) { return sim().removeDevice(deviceID) ? 1 : 0; }
int NWSimDeliverReport(uint32_t deviceID, const NWSimReport* report) {
    // The null test short-circuits, so a null report answers 0 without being dereferenced and
    // nothing reaches the simulator.
    return report != nullptr && sim().deliverReport(deviceID, *report) ? 1 : 0;
}
int NWSimDeliverReportOnClose(uint32_t deviceID, const NWSimReport* report) {
    return report != nullptr && sim().deliverReportOnClose(deviceID, *report) ? 1 : 0;
}
// Passed on unconverted: the answer has three values, and the 1/0 conversion used elsewhere would
// turn -1 into 1.
int NWSimCloseReportResult(uint32_t deviceID) { return sim().closeReportResult(deviceID); }

int NWSimSetFailure(NWSimFunction function, uint32_t deviceID, uint32_t argument, int result) {
    return sim().setFailure(function, deviceID, argument, result) ? 1 : 0;
}
void NWSimClearFailures(void) { sim().clearFailures(); }

void NWSimSetDisplays(const NWDisplayInfo* displays, uint32_t count) {
    // Copies `count` records, so the array must hold at least that many. A null array gives an
    // empty list whatever `count` says.
    sim().setDisplays(displays != nullptr ? std::vector<NWDisplayInfo>(displays, displays + count) : std::vector<NWDisplayInfo>{});
}

uint32_t NWSimCallCount(NWSimFunction function, uint32_t deviceID) { return sim().callCount(function, deviceID); }
// Works on one returned list, so the copied modes and the answered count agree. With 5 recorded
// calls and a capacity of 3, three modes are written and 5 is answered; a null `modes` just asks
// for the count.
uint32_t NWSimReportModes(uint32_t deviceID, uint32_t* modes, uint32_t capacity) {
    std::vector<uint32_t> all = sim().reportModes(deviceID);
    // The explicit size_t is needed because the two arguments can differ in type, which std::min
    // cannot deduce.
    if (modes != nullptr) std::copy_n(all.begin(), std::min<size_t>(capacity, all.size()), modes);
    return static_cast<uint32_t>(all.size());
}
int NWSimIsDeviceOpen(uint32_t deviceID) { return sim().isDeviceOpen(deviceID) ? 1 : 0; }
int NWSimConnectHandlerIsSet(void) { return sim().connectHandlerIsSet() ? 1 : 0; }
int NWSimDisconnectHandlerIsSet(void) { return sim().disconnectHandlerIsSet() ? 1 : 0; }
uint32_t NWSimDeliveredReportCount(uint32_t deviceID) { return sim().deliveredReportCount(deviceID); }
uint64_t NWSimLastCallbackNs(uint32_t deviceID) { return sim().lastCallbackNs(deviceID); }

int NWSimPlayScenarioFile(const char* path, int manualClock) {
    // A null path answers 0 before the simulator is asked, so it does not touch a scenario already
    // playing.
    return path != nullptr && sim().playScenarioFile(path, manualClock != 0) ? 1 : 0;
}
int NWSimAdvanceScenario(double seconds) { return sim().advanceScenario(seconds) ? 1 : 0; }
void NWSimStopScenario(void) { sim().stopScenario(); }
// A negative count is taken as 0.
void NWSimRefuseThreads(int count) { sim().refuseThreadsForTesting(count < 0 ? 0 : count); }

} // extern "C"
