#include "src/BVPollingLoop.h"

#include "src/BVPreferenceKeys.h"
#include "src/BVSettings.h"

#include "platform/Clock.h"

#include <algorithm>
#include <utility>

BVPollingLoop::BVPollingLoop(platform::UserDefaults& defaults)
    : _defaults(defaults), _updateInterval(1.0 / BVSettings::kBuiltInFramesPerSecond) {
    _timing.now = [] { return platform::monotonicSeconds(); };
    _timing.sleep = [](double seconds) { return platform::Thread::sleepUnlessCancelled(seconds); };
}

BVPollingLoop::~BVPollingLoop() {
    _framesPerSecondObservation.reset();  // the observer is never entered again
    stop();
    join();
}

void BVPollingLoop::start() {
    if (hasStarted()) return;
    _updateInterval = 1.0 / BVSettings::framesPerSecond(_defaults);
    _updateThread = std::make_unique<platform::Thread>([this] { _distributionThread(); }, "poll");
    _updateThread->start();
    _framesPerSecondObservation = _defaults.observe(
        PrefKeyFPS,
        [this](const std::string& key, const platform::DefaultsValue& value) { observeValueForKeyPath(key, value); });
}

void BVPollingLoop::stop() {
    if (!_updateThread) return;
    _updateThread->cancel();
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
// a stopped loop touches nothing after the cycle it was in. A cycle is timed
// from its start, and a cycle that overran is followed at once by the next.
void BVPollingLoop::_distributionThread() {
    while (!platform::Thread::currentIsCancelled()) {
        double before = _timing.now();
        runCycle();
        double after = _timing.now();
        double remaining = _updateInterval.load() - (after - before);
        if (remaining > 0) _timing.sleep(std::min(remaining, kMaximumSleepSeconds));
    }
}

// One cycle, on counted references: termination may release the source (or
// anything else in the chain) while the cycle runs. Everything the cycle made
// is released when it returns.
void BVPollingLoop::runCycle() {
    Chain chain = chainForCycle();
    if (!chain.source || !chain.labelizer) return;
    // A source that stops receiving (its device went away) has no touches: the
    // touches of the last frame end, once, in an empty frame, rather than
    // staying alive at every receiver until a device comes back. The source
    // itself is not asked.
    OVBlobArray receivedTouches;
    if (chain.source->isReceivingTouchData()) receivedTouches = chain.source->currentLabelizedTouches();
    else if (!_touchesWereAlive) return;

    OVBlobArray activeBlobs;
    OVBlobArray endedBlobs;
    {
        std::scoped_lock guard(chain.labelizer->lock());
        activeBlobs = chain.labelizer->labelizeBlobs(receivedTouches, &endedBlobs, true, nullptr);
    }
    _touchesWereAlive = !activeBlobs.empty();
    if ((activeBlobs.empty() && endedBlobs.empty()) || !chain.center) return;  // an idle screen sends nothing
    std::scoped_lock guard(chain.center->lock());
    chain.center->distributeTrackingDataForActiveBlobs(activeBlobs, endedBlobs);
}

BVPollingLoop::Chain BVPollingLoop::chainForCycle() const {
    std::scoped_lock guard(_chainMutex);
    return Chain{_inputSource, _labelizer, _distributionCenter};
}

void BVPollingLoop::setInputSource(BVTouchInputSourceRef source) {
    BVTouchInputSourceRef previous;  // released outside the lock
    std::scoped_lock guard(_chainMutex);
    previous = std::exchange(_inputSource, std::move(source));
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
