// The exported touch library functions, and the library's load and unload
// hooks: loading makes the simulator and plays the scenario named by
// NWSIM_SCENARIO; unloading stops and joins the library's thread before the
// code it runs goes away.

#include "nwsim/NWMultiTouch.h"
#include "nwsim/NWSimulator.h"

#include <cstdlib>

namespace {

__attribute__((constructor)) void nwsimLoaded() {
    NWSimulator::createInstance();
    const char* scenario = std::getenv("NWSIM_SCENARIO");
    if (scenario != nullptr && *scenario != '\0') NWSimulator::instance().playScenarioFile(scenario, false);
}

__attribute__((destructor)) void nwsimUnloaded() { NWSimulator::destroyInstance(); }

NWSimulator& sim() { return NWSimulator::instance(); }

} // namespace

extern "C" {

void SetConnectEventHandler(NWConnectEventHandler handler) { sim().setConnectHandler(handler); }
void SetDisconnectEventHandler(NWDisconnectEventHandler handler) { sim().setDisconnectHandler(handler); }
int32_t GetConnectedDisplayCount(void) { return sim().displayCount(); }
int GetConnectedDisplayInfo(int32_t displayIndex, NWDisplayInfo* info) { return sim().displayInfo(displayIndex, info); }
uint32_t GetConnectedDeviceCount(void) { return sim().deviceCount(); }
uint32_t GetConnectedDeviceID(uint32_t deviceIndex) { return sim().deviceID(deviceIndex); }
int OpenDevice(uint32_t deviceID, NWReceiveTouchInfoCallback callback) { return sim().openDevice(deviceID, callback); }
int CloseDevice(uint32_t deviceID) { return sim().closeDevice(deviceID); }
int GetTouchDeviceInfo(uint32_t deviceID, NWDeviceInfo* info) { return sim().deviceInfo(deviceID, info); }
int SetReportMode(uint32_t deviceID, uint32_t reportMode) { return sim().setReportMode(deviceID, reportMode); }
int GetTouch(uint32_t deviceID, uint32_t packetID, NWTouchPoint* point, uint32_t touch, uint32_t ghostTouch) {
    return sim().getTouch(deviceID, packetID, point, touch, ghostTouch);
}

} // extern "C"
