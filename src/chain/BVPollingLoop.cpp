#include "src/chain/BVPollingLoop.h"

#include "src/chain/BVBlobLabelizer.h"

#include "src/app/BVPreferenceKeys.h"
#include "src/app/BVSettings.h"

#include "platform/Clock.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <utility>

// What the polling thread parks on: a count of the reports (and nudges) seen
// so far, the time of the latest real report, and the stop mark. Shared with
// the source's report observer, which may outlive the loop. Any thread may
// report; only the polling thread waits. _mutex is a leaf lock guarding the
// fields, never held while waiting.
//
// The wait is a semaphore posted only while the polling thread says it waits
// (`_waiting`), so a woken thread returns straight from the system call into
// its cycle. (A condition variable's wait takes its mutex back in the
// contended state, and the unlock then makes one more futex call before the
// cycle can start; the standard atomic wait spins with sched_yield() calls
// first.) A post that finds the thread not yet asleep leaves a token behind:
// the next wait then returns at once and the loop looks again, so a wake-up
// may be early but is never lost.
class BVPollingLoop::ReportSignal {
public:
    struct Seen {
        std::uint64_t count = 0;
        double reportTime = 0.0;  // platform::now() of the latest report; 0 before the first
    };

    ReportSignal() { ::sem_init(&_wake, 0, 0); }
    ~ReportSignal() { ::sem_destroy(&_wake); }
    ReportSignal(const ReportSignal&) = delete;
    ReportSignal& operator=(const ReportSignal&) = delete;

    // A new report from the source: counted and time-stamped.
    void report() { signal(true); }
    // A reason to look at the source again that is not a report (a new source,
    // a pacing change): counted, not time-stamped.
    void nudge() { signal(false); }
    void stop() {
        {
            std::scoped_lock guard(_mutex);
            _stopped = true;
        }
        wake();
    }
    Seen latest() const {
        std::scoped_lock guard(_mutex);
        return _seen;
    }
    // Parks until something newer than `count` arrives or the loop is stopped;
    // `parked` holds while it really waits.
    void waitForSignalAfter(std::uint64_t count, std::atomic<bool>& parked) {
        for (;;) {
            // Said before the look: a signal after the look finds it and posts.
            _waiting.store(true);
            {
                std::scoped_lock guard(_mutex);
                if (_stopped || _seen.count != count) break;
            }
            parked = true;
            while (::sem_wait(&_wake) != 0 && errno == EINTR) {}
        }
        _waiting.store(false);
        parked = false;
    }

private:
    void signal(bool stamped) {
        {
            std::scoped_lock guard(_mutex);
            ++_seen.count;
            if (stamped) _seen.reportTime = platform::now();
        }
        wake();
    }
    void wake() {
        if (_waiting.exchange(false)) ::sem_post(&_wake);
    }

    mutable std::mutex _mutex;  // guards _seen and _stopped
    Seen _seen;
    bool _stopped = false;
    std::atomic<bool> _waiting{false};  // the polling thread is in (or about to enter) its wait
    sem_t _wake;
};

BVPollingLoop::BVPollingLoop(platform::UserDefaults& defaults)
    : _defaults(defaults), _updateInterval(1.0 / BVSettings::kBuiltInFramesPerSecond),
      _reports(std::make_shared<ReportSignal>()) {
    _timing.now = [] { return platform::monotonicSeconds(); };
    _timing.sleep = [](double seconds) { return platform::Thread::sleepUnlessCancelled(seconds); };
    _mappingStage.setSettings(&defaults);
}

BVPollingLoop::~BVPollingLoop() {
    _framesPerSecondObservation.reset();  // the observers are never entered again
    _framePacingObservation.reset();
    stop();
    join();
    if (auto source = inputSource()) source->setReportObserver(nullptr);
}

void BVPollingLoop::start() {
    if (hasStarted()) return;
    _updateInterval = 1.0 / BVSettings::framesPerSecond(_defaults);
    _pacing = BVSettings::framePacing(_defaults);
    _touchScreens = BVSettings::touchScreens(_defaults);
    _mappingStage.setDesktopWide(_touchScreens == BVSettings::TouchScreens::desktop);
    _updateThread = std::make_unique<platform::Thread>([this] { _distributionThread(); }, "poll");
    _updateThread->start();
    _framesPerSecondObservation = _defaults.observe(
        PrefKeyFPS,
        [this](const std::string& key, const platform::DefaultsValue& value) { observeValueForKeyPath(key, value); });
    // A change of pacing wakes the thread, so that a loop parked between
    // reports with touches down resumes its ticks at once under "fixed".
    _framePacingObservation = _defaults.observe(PrefKeyFramePacing, [this](const std::string&, const platform::DefaultsValue&) {
        _pacing = BVSettings::framePacing(_defaults);
        _reports->nudge();
    });
}

void BVPollingLoop::stop() {
    if (!_updateThread) return;
    _updateThread->cancel();
    _reports->stop();  // wakes a thread parked for a report
    _retiredThreads.push_back(std::move(_updateThread));
}

void BVPollingLoop::join() {
    for (auto& thread : _retiredThreads) thread->join();
}

// Only "FramesPerSecond" is observed, so the key is not looked at.
void BVPollingLoop::observeValueForKeyPath(const std::string&, const platform::DefaultsValue& newValue) {
    if (auto rate = BVSettings::usableFramesPerSecond(newValue)) _updateInterval = 1.0 / *rate;
}

bool BVPollingLoop::isRunning() const {
    if (_updateThread && _updateThread->isRunning()) return true;
    return std::any_of(_retiredThreads.begin(), _retiredThreads.end(),
                       [](const auto& thread) { return thread->isRunning(); });
}

void BVPollingLoop::setLoopTiming(LoopTiming timing) {
    if (hasStarted()) return;  // the polling thread reads it unguarded
    if (timing.now) _timing.now = std::move(timing.now);
    if (timing.sleep) _timing.sleep = std::move(timing.sleep);
}

// The polling thread. The cancellation is checked at the top of every cycle;
// a stopped loop touches nothing after the cycle it was in. The count of
// reports is read before the cycle looks at the source, so a report that
// arrives during the cycle starts the next one. A cycle is timed from its
// start; one that overran is followed at once by the next (no catching up).
void BVPollingLoop::_distributionThread() {
    while (!platform::Thread::currentIsCancelled()) {
        const ReportSignal::Seen seen = _reports->latest();
        const bool byReports = _pacing.load() == BVSettings::FramePacing::reports;
        const double before = _timing.now();
        const bool touchesAlive = runCycle(byReports ? seen.reportTime : 0.0);
        if (platform::Thread::currentIsCancelled()) break;
        if (byReports) {
            // Parked until the source has something new; the limit then holds
            // the cycle back until its interval has passed.
            waitForReportAfter(seen.count);
            if (platform::Thread::currentIsCancelled()) break;
            sleepFor(_updateInterval.load() - (_timing.now() - before));
        } else {
            sleepFor(_updateInterval.load() - (_timing.now() - before));
            // Idle (nothing down, the last lift already sent): park until the
            // source reports instead of finding nothing at every tick.
            if (!touchesAlive) waitForReportAfter(seen.count);
        }
    }
}

void BVPollingLoop::waitForReportAfter(std::uint64_t count) {
    _reports->waitForSignalAfter(count, _parked);
}

void BVPollingLoop::sleepFor(double seconds) {
    if (seconds > 0) _timing.sleep(std::min(seconds, kMaximumSleepSeconds));
}

// One cycle, on counted references: termination may release the source (or
// anything else in the chain) while the cycle runs. Everything the cycle made
// is released when it returns. `reportTime`, when not 0, is the time of the
// report the source answers now; the blobs carry it as their creation time.
bool BVPollingLoop::runCycle(double reportTime) {
    ++_cycles;
    Chain chain = chainForCycle();
    if (!chain.source || !chain.labelizer) return _touchesWereAlive;
    // The cycle's arrays are the loop's, kept for their storage and emptied
    // (every blob released) before the cycle returns.
    CycleArrays& arrays = _cycleArrays;
    struct Release {
        CycleArrays& arrays;
        ~Release() {
            for (BVDeviceTouches& device : arrays.devices) device.touches.clear();
            arrays.received.clear();
            arrays.active.clear();
            arrays.ended.clear();
        }
    } release{arrays};
    // A source that stops receiving (its device went away) has no touches: the
    // touches of the last frame end, once, in an empty frame, rather than
    // staying alive at every receiver until a device comes back. The source
    // itself is not asked.
    if (chain.source->isReceivingTouchData()) {
        chain.source->readDeviceTouches(arrays.devices);
        _mappingStage.mapDevices(arrays.devices);
    } else if (!_touchesWereAlive) {
        return false;
    } else {
        arrays.devices.clear();
    }
    if (reportTime > 0) {
        for (const BVDeviceTouches& device : arrays.devices) {
            for (const OVBlobRef& blob : device.touches) {
                blob->setCreatedAt(reportTime);
                blob->setTrackedSince(reportTime);  // a continued touch gets its own from the labelizer
            }
        }
    }
    if (_touchScreens == BVSettings::TouchScreens::sources) {
        _touchesWereAlive = runSourceLanes(arrays, chain.center);
        return _touchesWereAlive;
    }

    // One stream: every device's touches in one frame (labels are unique
    // across a source's devices). One device's array is taken as it is.
    if (arrays.devices.size() == 1) {
        arrays.received.swap(arrays.devices.front().touches);
    } else {
        for (const BVDeviceTouches& device : arrays.devices)
            arrays.received.insert(arrays.received.end(), device.touches.begin(), device.touches.end());
    }
    {
        std::scoped_lock guard(chain.labelizer->lock());
        chain.labelizer->labelizeBlobsInto(arrays.received, arrays.active, arrays.ended);
    }
    _touchesWereAlive = !arrays.active.empty();
    if ((arrays.active.empty() && arrays.ended.empty()) || !chain.center) return _touchesWereAlive;  // an idle screen sends nothing
    std::scoped_lock guard(chain.center->lock());
    chain.center->distributeTrackingDataForActiveBlobs(arrays.active, arrays.ended);
    return _touchesWereAlive;
}

// Every device its own TUIO source: a labelizer per device number, each
// device's frame sent as that source's. A device with no entry any more
// (unplugged, or the source stopped receiving) has its touches ended in one
// frame and its lane dropped; the other devices' frames are not affected.
bool BVPollingLoop::runSourceLanes(CycleArrays& arrays, const OVTrackingDataDistributionCenterRef& center) {
    bool anyAlive = false;
    auto runLane = [&](Lane& lane, const OVBlobArray& touches) {
        {
            std::scoped_lock guard(lane.labelizer->lock());
            lane.labelizer->labelizeBlobsInto(touches, arrays.active, arrays.ended);
        }
        lane.alive = !arrays.active.empty();
        anyAlive = anyAlive || lane.alive;
        if ((!arrays.active.empty() || !arrays.ended.empty()) && center) {
            std::scoped_lock guard(center->lock());
            center->distributeTrackingDataForActiveBlobs(arrays.active, arrays.ended, lane.device);
        }
        arrays.active.clear();
        arrays.ended.clear();
    };
    for (const BVDeviceTouches& device : arrays.devices) {
        auto lane = std::find_if(_lanes.begin(), _lanes.end(), [&](const Lane& l) { return l.device == device.device; });
        if (lane == _lanes.end()) lane = _lanes.insert(_lanes.end(), Lane{device.device, std::make_shared<BVBlobLabelizer>()});
        runLane(*lane, device.touches);
    }
    const OVBlobArray none;
    std::erase_if(_lanes, [&](Lane& lane) {
        const bool present = std::any_of(arrays.devices.begin(), arrays.devices.end(),
                                         [&](const BVDeviceTouches& device) { return device.device == lane.device; });
        if (present) return false;
        runLane(lane, none);
        return true;
    });
    return anyAlive;
}

BVPollingLoop::Chain BVPollingLoop::chainForCycle() const {
    std::scoped_lock guard(_chainMutex);
    return Chain{_inputSource, _labelizer, _distributionCenter};
}

// The new source's reports wake the polling thread; the old one's no longer
// do. The observer holds the signal, not the loop, so a source that outlives
// the loop reports into nothing.
void BVPollingLoop::setInputSource(BVTouchInputSourceRef source) {
    if (source) source->setReportObserver([signal = _reports] { signal->report(); });
    BVTouchInputSourceRef previous;  // released outside the lock
    {
        std::scoped_lock guard(_chainMutex);
        previous = std::exchange(_inputSource, source);
    }
    if (previous && previous != source) previous->setReportObserver(nullptr);
    _reports->nudge();
}

BVTouchInputSourceRef BVPollingLoop::inputSource() const {
    std::scoped_lock guard(_chainMutex);
    return _inputSource;
}

void BVPollingLoop::setLabelizer(OVBlobLabelizerRef labelizer) {
    OVBlobLabelizerRef previous;
    std::scoped_lock guard(_chainMutex);
    previous = std::exchange(_labelizer, std::move(labelizer));
}

OVBlobLabelizerRef BVPollingLoop::labelizer() const {
    std::scoped_lock guard(_chainMutex);
    return _labelizer;
}

void BVPollingLoop::setDistributionCenter(OVTrackingDataDistributionCenterRef center) {
    OVTrackingDataDistributionCenterRef previous;
    std::scoped_lock guard(_chainMutex);
    previous = std::exchange(_distributionCenter, std::move(center));
}

OVTrackingDataDistributionCenterRef BVPollingLoop::distributionCenter() const {
    std::scoped_lock guard(_chainMutex);
    return _distributionCenter;
}
