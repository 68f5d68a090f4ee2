#pragma once
// The touch library's programming interface: records, constants, callbacks and
// functions of libNWMultiTouch.so. The library is loaded at run time by the
// NextWindow touch source; this header gives it the types (and, through
// decltype, the function types) it looks up by name.
//
// Threads: every function may be called from any thread, also from inside one
// of the callbacks below. The callbacks are called on the library's own thread,
// one at a time, never while the library holds a lock of its own.

#include <stdint.h>

#if defined(__GNUC__)
#define NW_EXPORT __attribute__((visibility("default")))
#else
#define NW_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes. SUCCESS is the only success; every failure is negative.
enum {
    SUCCESS = 1,
    ERR_DEVICE_NOT_OPEN = -1,       // the device is not open (or not connected)
    ERR_DEVICE_NOT_CONNECTED = -2,  // no connected device has that id
    ERR_INVALID_PACKET_ID = -3,     // the packet is not among the device's latest 8
    ERR_INVALID_TOUCH = -4,         // the mask names no touch of that packet
    ERR_INVALID_PARAMETER = -5,     // a null record, an unknown report mode
    ERR_NOT_SUPPORTED = -6          // the device's firmware lacks the report mode
};

// Device status of a touch report.
enum { DS_CONNECTED = 1, DS_TOUCH_INFO = 2, DS_DISCONNECTED = 3 };

// Event type of one touch in a report.
enum { TE_TOUCH_DOWN = 1, TE_TOUCHING = 2, TE_TOUCH_UP = 3 };

// Report modes.
enum { RM_MULTITOUCH = 2, RM_SLOPESMODE = 8 };

// Positions are screen pixels, origin top-left, y downward.
typedef struct point_t {
    float x;
    float y;
} point_t;

typedef struct rect_t {
    float left;
    float top;
    float right;
    float bottom;
} rect_t;

typedef struct NWTouchPoint {
    uint32_t touchEventType;  // TE_...
    point_t touchPos;
} NWTouchPoint;

typedef struct NWDeviceInfo {
    uint32_t serialNumber;
    uint32_t modelNumber;
    uint32_t firmwareVersionMajor;
    uint32_t firmwareVersionMinor;
    uint32_t productID;
    uint32_t vendorID;
} NWDeviceInfo;

typedef struct NWDisplayInfo {
    uint32_t deviceNo;
    rect_t displayRect;
    rect_t displayWorkRect;
    int32_t isPrimary;
    char deviceName[32];  // zero-terminated
} NWDisplayInfo;

typedef void (*NWConnectEventHandler)(uint32_t deviceID);
typedef void (*NWDisconnectEventHandler)(uint32_t deviceID);
// One touch report of an opened device: bit i of `touches` set means slot i is
// in packet `packetID`; GetTouch reads the slot's point.
typedef void (*NWReceiveTouchInfoCallback)(uint32_t deviceID, uint32_t deviceStatus, uint32_t packetID,
                                           uint32_t touches, uint32_t ghostTouches);

// A null handler removes the current one.
NW_EXPORT void SetConnectEventHandler(NWConnectEventHandler handler);
NW_EXPORT void SetDisconnectEventHandler(NWDisconnectEventHandler handler);

NW_EXPORT int32_t GetConnectedDisplayCount(void);
NW_EXPORT int GetConnectedDisplayInfo(int32_t displayIndex, NWDisplayInfo* info);

NW_EXPORT uint32_t GetConnectedDeviceCount(void);
// The id of the connected device at `deviceIndex` (0-based, in connection
// order), or 0xFFFFFFFF for an index out of range.
NW_EXPORT uint32_t GetConnectedDeviceID(uint32_t deviceIndex);

// Opens a connected device; its touch reports go to `callback` from now on.
// Opening an open device replaces its callback.
NW_EXPORT int OpenDevice(uint32_t deviceID, NWReceiveTouchInfoCallback callback);
// Closing does not wait for a report being delivered at that moment.
NW_EXPORT int CloseDevice(uint32_t deviceID);
NW_EXPORT int GetTouchDeviceInfo(uint32_t deviceID, NWDeviceInfo* info);
NW_EXPORT int SetReportMode(uint32_t deviceID, uint32_t reportMode);
// The point of one touch (exactly one bit in `touch`) of one of the device's
// latest 8 packets. `ghostTouch` names a ghost touch instead when `touch` is 0.
NW_EXPORT int GetTouch(uint32_t deviceID, uint32_t packetID, NWTouchPoint* point, uint32_t touch, uint32_t ghostTouch);

#ifdef __cplusplus
}
#endif
