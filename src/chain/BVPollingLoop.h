#pragma once
// The polling loop: a thread that takes the touches that are down now from the
// touch source, has the labelizer mark them new, updated or ended, and hands
// every frame that carries something to the distribution center.
//
// Pacing ("FramePacing", observed while running):
// - "reports": a cycle starts as soon as the source tells of a new report, at
//   most "FramesPerSecond" cycles a second; a report that comes sooner waits
//   for the rest of the interval, and the reports in between merge into that
//   one cycle (the source answers its latest state). The blobs of a cycle are
//   stamped with the time of the report it read, so velocities are taken over
//   the real time between the reports that made two frames.
// - "fixed": a cycle every 1 / "FramesPerSecond", timed from its start.
// In both, while no touch is down and the source reports nothing, the thread
// parks until a report, a new source or a stop: an idle bridge does not wake.
// The frames are the same as ever: nothing while idle, exactly one frame when
// the last touch ends. Setting a source counts as a report, so the new
// source is asked once (and may announce its device).
//
// Several touch screens ("MultipleTouchScreens", read at start): every cycle
// reads every device the source has (readDeviceTouches) and the mapping stage
// places each by its own surface. "first" and "desktop" send one stream (one
// labelizer, source 0; desktop-wide positions under "desktop"); "sources"
// runs a labelizer per device number and sends each device's frames as its
// own TUIO source (OVTrackingData::source = the device's number).
//
// Threads: construction, start, stop, the chain setters and destruction on the
// main thread; the rate observer on whichever thread changed the setting;
// _distributionThread() on the polling thread.
//
// Locks: a cycle takes the mapping stage's lock (a leaf, briefly), then the
// labelizer's own lock, then (not nested) the center's own lock. _chainMutex
// only guards the three chain references, so a cycle can take counted
// references to them; it is never held around a call.
//
// Lifetime: stop() cancels the polling thread without waiting; the thread ends
// at the top of its next cycle. join() waits for it; the destructor first ends
// the rate observation, then stops and joins every thread the loop started.

#include "framework/blob/OVBlobLabelizer.h"
#include "framework/distribution/OVTrackingDataDistributionCenter.h"
#include "platform/Thread.h"
#include "platform/UserDefaults.h"
#include "src/app/BVSettings.h"
#include "src/chain/BVTouchInputSource.h"
#include "src/chain/BVTouchMappingStage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BVPollingLoop {
public:
    // Upper bound of one sleep between cycles, so that an absurdly low rate can
    // never overflow the sleep's clock arithmetic.
    static constexpr double kMaximumSleepSeconds = 3600.0;

    // The loop reads and observes its rate in `defaults`, which outlives it.
    explicit BVPollingLoop(platform::UserDefaults& defaults);
    ~BVPollingLoop();
    BVPollingLoop(const BVPollingLoop&) = delete;
    BVPollingLoop& operator=(const BVPollingLoop&) = delete;

    // Reads the rate, starts the polling thread and observes "FramesPerSecond".
    // Once per loop; later calls do nothing.
    void start();
    // Cancels the polling thread without waiting for it.
    void stop();
    // Waits for every polling thread this loop started and stopped.
    void join();
    // True while any polling thread this loop started is still running.
    bool isRunning() const;

    // A change of the rate: a usable rate (BVSettings) sets the interval used
    // from the next cycle on; anything else is ignored.
    void observeValueForKeyPath(const std::string& keyPath, const platform::DefaultsValue& newValue);
    // Seconds per cycle (the shortest time between two cycles with "reports").
    double updateInterval() const { return _updateInterval.load(); }
    BVSettings::FramePacing framePacing() const { return _pacing.load(); }
    // Cycles run so far, and whether the polling thread is parked waiting for
    // a report (any thread; for the benchmarks and tests).
    std::uint64_t cycleCount() const { return _cycles.load(); }
    bool isParked() const { return _parked.load(); }

    // How a cycle measures itself and sleeps (before start). By default the
    // steady clock and a sleep that a stop cuts short. The wait for a report
    // is the loop's own and cannot be replaced.
    struct LoopTiming {
        std::function<double()> now;
        std::function<bool(double seconds)> sleep;
    };
    void setLoopTiming(LoopTiming timing);

    // The chain the loop drives; any of them may change while it runs.
    void setInputSource(BVTouchInputSourceRef source);
    BVTouchInputSourceRef inputSource() const;
    void setLabelizer(OVBlobLabelizerRef labelizer);
    OVBlobLabelizerRef labelizer() const;
    void setDistributionCenter(OVTrackingDataDistributionCenterRef center);
    OVTrackingDataDistributionCenterRef distributionCenter() const;
    // Places every frame's touches on the output screen, between the source
    // and the labelizer.
    BVTouchMappingStage& mappingStage() { return _mappingStage; }

private:
    struct Chain {
        BVTouchInputSourceRef source;
        OVBlobLabelizerRef labelizer;
        OVTrackingDataDistributionCenterRef center;
    };

    class ReportSignal;  // reports and stops, counted; shared with the source's observer

    void _distributionThread();
    void sleepFor(double seconds);
    void waitForReportAfter(std::uint64_t count);
    // Runs one cycle; answers whether touches are alive after it.
    bool runCycle(double reportTime);
    Chain chainForCycle() const;
    bool hasStarted() const { return _updateThread || !_retiredThreads.empty(); }

    platform::UserDefaults& _defaults;
    BVTouchMappingStage _mappingStage;

    mutable std::mutex _chainMutex;  // guards the three references below
    BVTouchInputSourceRef _inputSource;
    OVBlobLabelizerRef _labelizer;
    OVTrackingDataDistributionCenterRef _distributionCenter;

    // Written by the main thread (and the observers), read once per cycle.
    std::atomic<double> _updateInterval;
    std::atomic<BVSettings::FramePacing> _pacing{BVSettings::FramePacing::reports};
    // Written by start() before the polling thread runs, read by it.
    BVSettings::TouchScreens _touchScreens = BVSettings::TouchScreens::first;
    std::atomic<std::uint64_t> _cycles{0};
    std::atomic<bool> _parked{false};
    const std::shared_ptr<ReportSignal> _reports;
    LoopTiming _timing;  // set before start, then only read by the polling thread
    // Polling thread only: the last labelled frame had touches alive.
    bool _touchesWereAlive = false;
    // Polling thread only: one cycle's arrays, empty between cycles, kept so
    // that a cycle reuses their storage.
    struct CycleArrays {
        BVDeviceTouchesList devices;
        OVBlobArray received;
        OVBlobArray active;
        OVBlobArray ended;
    };
    CycleArrays _cycleArrays;
    // Polling thread only, under "sources": each device's own labelizer.
    struct Lane {
        unsigned device = 0;
        OVBlobLabelizerRef labelizer;
        bool alive = false;  // touches alive after its last frame
    };
    std::vector<Lane> _lanes;
    bool runSourceLanes(CycleArrays& arrays, const OVTrackingDataDistributionCenterRef& center);

    // Main thread only. The running polling thread; after a stop it moves to
    // the retired list, which join() and the destructor wait for.
    std::unique_ptr<platform::Thread> _updateThread;
    std::vector<std::unique_ptr<platform::Thread>> _retiredThreads;
    platform::ObservationRef _framesPerSecondObservation;
    platform::ObservationRef _framePacingObservation;
};
