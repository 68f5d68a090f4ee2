#pragma once
// One opened NextWindow device, as the touch source keeps it: the latest touch
// report and the device's identity. A node of the source's device list.
//
// Ownership: records are shared (BVNextwindowTouchDeviceRef). The list holds
// one reference per record (the head and each `next`), the current-device slot
// another; the polling thread and a report callback hold one while they work
// on a record, so a disconnect never destroys a record in use: it only unlinks
// it, and the last holder frees it.
//
// Locking: `lock` guards the report fields and `deviceInfo`; the list lock
// (in the source) guards `next`, `prev` and the list's head. Lock order: the
// list lock first, then records' locks one at a time in list order.
// `lastDeviceStatus` and `leaving` are also read without the lock
// (isReceivingTouchData, the snapshot of every device), so they are atomic.

#include "nwsim/NWMultiTouch.h"
#include "platform/Locks.h"
#include "src/chain/BVTouchSurface.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct BVNextwindowTouchDevice;
using BVNextwindowTouchDeviceRef = std::shared_ptr<BVNextwindowTouchDevice>;

struct BVNextwindowTouchDevice {
    static constexpr uint32_t kNoReport = 0xFFFFFFFFu;

    explicit BVNextwindowTouchDevice(uint32_t id) : deviceID(id) {}

    const uint32_t deviceID;
    // Both set before the record is listed and never changed after, so any
    // thread that found the record through the list reads them without a lock.
    // The device's number among the listed records, from 1: the lowest free
    // one when it was listed (BVDeviceTouches::device).
    unsigned number = 0;
    // Its own pixel space (the display of its own, else the library's) and
    // its identity "nextwindow:<serial>".
    BVTouchSurfaceRef surface;
    uint32_t lastPacketID = 0xFFFFFFFFu;
    uint32_t lastTouches = 0;       // bit i: touch slot i is in the latest report
    uint32_t lastGhostTouches = 0;  // recorded, not used
    std::atomic<uint32_t> lastDeviceStatus{kNoReport};  // DS_... of the latest report
    // Set by the disconnect before it wakes the loop, while the record is
    // still listed: a snapshot of every device taken in between leaves it out.
    std::atomic<bool> leaving{false};
    // Between two snapshots: the slots any touch report named, and for each
    // the first packet that named it, so that a touch that went down and up
    // between two snapshots (a tap) can still be read once.
    uint32_t slotsSinceSnapshot = 0;
    uint32_t firstPacketSinceSnapshot[32] = {};
    uint32_t slotsInLastSnapshot = 0;  // slots the last snapshot handed out
    // Between two snapshots: slots a later report (not the first naming the
    // slot) said went down in, and the latest such packet: a new contact in a
    // slot whose lift was lost, when several reports come between snapshots.
    uint32_t slotsDownSinceSnapshot = 0;
    uint32_t downPacketSinceSnapshot[32] = {};
    // The label of each slot's contact (0: none yet) and the packet it was
    // given at; written by the polling thread's snapshots.
    int32_t slotLabels[32] = {};
    uint32_t labelPackets[32] = {};
    NWDeviceInfo deviceInfo{};
    platform::Semaphore lock;
    BVNextwindowTouchDeviceRef next;
    std::weak_ptr<BVNextwindowTouchDevice> prev;
};
