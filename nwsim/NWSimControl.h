#pragma once
// The control API of our stand-in touch library, for tests and tools: it adds
// and removes simulated devices, delivers touch reports, makes calls fail on
// request, sets the displays, plays scenario files and reads back the calls the
// library received.
//
// The library's state is process-global: call NWSimReset() between test cases.
// Events (connect, disconnect, reports) are queued and delivered in order on the
// library's own thread; NWSimWaitUntilIdle() waits until all queued so far are
// delivered and their callbacks have returned. Every function may be called
// from any thread.

#include "nwsim/NWMultiTouch.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { NWSIM_ANY_DEVICE = 0xFFFFFFFFu, NWSIM_ANY_ARGUMENT = 0xFFFFFFFFu };

// The library functions whose calls are recorded and (some of them) can fail.
typedef enum NWSimFunction {
    NWSIM_SET_CONNECT_EVENT_HANDLER,
    NWSIM_SET_DISCONNECT_EVENT_HANDLER,
    NWSIM_GET_CONNECTED_DISPLAY_COUNT,
    NWSIM_GET_CONNECTED_DISPLAY_INFO,
    NWSIM_GET_CONNECTED_DEVICE_COUNT,
    NWSIM_GET_CONNECTED_DEVICE_ID,
    NWSIM_OPEN_DEVICE,
    NWSIM_CLOSE_DEVICE,
    NWSIM_GET_TOUCH_DEVICE_INFO,
    NWSIM_SET_REPORT_MODE,
    NWSIM_GET_TOUCH
} NWSimFunction;

typedef struct NWSimTouch {
    uint32_t slot;       // 0..31
    float x, y;          // screen pixels, origin top-left
    uint32_t eventType;  // TE_...
} NWSimTouch;

typedef struct NWSimReport {
    uint32_t status;        // DS_...
    uint32_t packetID;
    uint32_t ghostTouches;  // mask passed on as is
    uint32_t touchCount;    // entries used in `touches`; the touch mask is made from their slots
    NWSimTouch touches[32];
} NWSimReport;

// Back to the state of a freshly loaded library: no devices, failures, records,
// handlers, queued events or scenario; one primary display 1920 x 1080. Waits
// for a callback in progress to return (unless called from inside one).
NW_EXPORT void NWSimReset(void);
// NWSimReset(), then stops and joins the library's thread (it starts again when
// needed). The library does this itself when it is unloaded.
NW_EXPORT void NWSimShutdown(void);
// 1 once every event queued before the call has been delivered and no callback
// is running; 0 after `timeoutSeconds` or when called from inside a callback.
NW_EXPORT int NWSimWaitUntilIdle(double timeoutSeconds);

// Adds a connected device. With `plugEvent` 0 it is present at once (as if
// connected before the library was loaded); otherwise it is connected on the
// library's thread and announced to the connect handler. 0 if the id is taken
// or is NWSIM_ANY_DEVICE.
NW_EXPORT int NWSimAddDevice(uint32_t deviceID, const NWDeviceInfo* info, int plugEvent);
// Queues the device's removal: on the library's thread it is closed, forgotten
// and announced to the disconnect handler. 0 if no such device is known.
NW_EXPORT int NWSimRemoveDevice(uint32_t deviceID);
// Queues a report; delivered only if the device is open by then. 0 if invalid.
NW_EXPORT int NWSimDeliverReport(uint32_t deviceID, const NWSimReport* report);
// The next CloseDevice(deviceID) first delivers `report` on the library's
// thread and waits (up to 5 s) for its callback to return.
NW_EXPORT int NWSimDeliverReportOnClose(uint32_t deviceID, const NWSimReport* report);
// Of that report: 1 its callback returned in time, 0 it did not, -1 none sent.
NW_EXPORT int NWSimCloseReportResult(uint32_t deviceID);

// Makes `function` answer `result` (a negative code) for `deviceID` (or any
// device) until cleared. `argument`: the report mode for SetReportMode, a touch
// mask for GetTouch (fails when it shares a bit with the call's mask), ignored
// for OpenDevice; NWSIM_ANY_ARGUMENT matches every call. 0 for other functions.
NW_EXPORT int NWSimSetFailure(NWSimFunction function, uint32_t deviceID, uint32_t argument, int result);
NW_EXPORT void NWSimClearFailures(void);

NW_EXPORT void NWSimSetDisplays(const NWDisplayInfo* displays, uint32_t count);

// Calls of `function` received for `deviceID` (NWSIM_ANY_DEVICE: all calls).
NW_EXPORT uint32_t NWSimCallCount(NWSimFunction function, uint32_t deviceID);
// The report modes SetReportMode was called with for the device, in call
// order: copies up to `capacity` of them, answers how many calls there were.
NW_EXPORT uint32_t NWSimReportModes(uint32_t deviceID, uint32_t* modes, uint32_t capacity);
NW_EXPORT int NWSimIsDeviceOpen(uint32_t deviceID);
NW_EXPORT int NWSimConnectHandlerIsSet(void);
NW_EXPORT int NWSimDisconnectHandlerIsSet(void);
// Reports whose callback has returned, for the device (or all devices).
NW_EXPORT uint32_t NWSimDeliveredReportCount(uint32_t deviceID);
// When the library last called the device's callback: CLOCK_MONOTONIC
// nanoseconds taken just before the call (0 before the first). For
// benchmarks that split a report's way into the library's part and the rest.
NW_EXPORT uint64_t NWSimLastCallbackNs(uint32_t deviceID);

// Plays a scenario file (the format of NWSIM_SCENARIO). Every `device` line is
// a device of its own; devices with a `surface=` each get a display record
// (deviceNo = the device id, named by `name=`), side by side, replacing the
// scenario's `display`. A real-time scenario with a device present from the
// start whose reports are recorded ("reports=recorded") starts its clock
// 200 ms after a device is first opened, so that a recording loses no report
// to a reader that opens its devices after the library loaded and goes on
// setting itself up after the open. A malformed file is
// reported on standard error with its line number and not played (answer 0).
// With `manualClock` set, scenario time moves only by NWSimAdvanceScenario();
// otherwise it runs in real time from this call. Replaces a scenario playing.
NW_EXPORT int NWSimPlayScenarioFile(const char* path, int manualClock);
// The next `count` starts of the library's thread fail as they do under a
// task limit: the refusal is said once on standard error, queued events wait,
// and the next event queued after that starts the thread and delivers them.
NW_EXPORT void NWSimRefuseThreads(int count);
// Queues an advance of a manual-clock scenario by `seconds`; the reports due
// meanwhile are delivered on the library's thread. 0 without such a scenario.
NW_EXPORT int NWSimAdvanceScenario(double seconds);
NW_EXPORT void NWSimStopScenario(void);

#ifdef __cplusplus
}
#endif
