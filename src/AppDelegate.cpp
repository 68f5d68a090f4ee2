#include "src/AppDelegate.h"

#include "src/BVPreferencesController.h"
#include "src/BVQtAlertPresenter.h"
#include "src/BVSettings.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

AppDelegate::AppDelegate(platform::UserDefaults& defaults, BVAlertPresenterRef presenter)
    : _defaults(defaults), _presenter(presenter ? std::move(presenter) : std::make_shared<BVQtAlertPresenter>()) {
    _timing.now = [] { return platform::monotonicSeconds(); };
    _timing.sleep = [](double seconds) { return platform::Thread::sleepUnlessCancelled(seconds); };
}

// Teardown: the sender information, the preferences controller, then the
// center (stopped and invalidated under its own lock, which a polling cycle
// takes around handing a frame on), then the frame-rate observation; last,
// every polling thread is joined.
AppDelegate::~AppDelegate() {
    _alive.reset();  // queued sender-information updates become no-ops
    _motionThresholdBindings.clear();
    _deviceInfoDict.reset();
    if (_deviceInfoTableModel) _deviceInfoTableModel->detach();
    _preferencesController.reset();
    if (OVTrackingDataDistributionCenterRef center = distributionCenter()) {
        {
            std::scoped_lock guard(center->lock());
            center->stopAllDistributors();
            center->invalidate();
        }
        setDistributionCenter(nullptr);
    }
    _framesPerSecondObservation.reset();  // the observer is never entered again
    stopPollingLoop();
    for (auto& thread : _retiredThreads) thread->join();
}

// ---- The polling loop -------------------------------------------------------

void AppDelegate::startPollingLoop() {
    if (_updateThread || !_retiredThreads.empty()) return;
    _updateInterval = 1.0 / startingFramesPerSecond();
    _updateThread = std::make_unique<platform::Thread>([this] { _distributionThread(); }, "AppDelegate polling");
    _updateThread->start();
    _framesPerSecondObservation = _defaults.observe(
        kFramesPerSecondKey,
        [this](const std::string& key, const platform::DefaultsValue& value) { observeValueForKeyPath(key, value); });
}

void AppDelegate::stopPollingLoop() {
    if (!_updateThread) return;
    _updateThread->cancel();
    _retiredThreads.push_back(std::move(_updateThread));
}

void AppDelegate::observeValueForKeyPath(const std::string& keyPath, const platform::DefaultsValue& newValue) {
    const std::string& suffix = kFramesPerSecondKey;
    if (keyPath.size() < suffix.size() || keyPath.compare(keyPath.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return;
    }
    auto rate = platform::UserDefaults::numberFromValue(newValue);
    if (rate && isUsableRate(*rate)) _updateInterval = 1.0 / *rate;
}

bool AppDelegate::isPollingLoopRunning() const {
    if (_updateThread && _updateThread->isRunning()) return true;
    return std::any_of(_retiredThreads.begin(), _retiredThreads.end(),
                       [](const auto& thread) { return thread->isRunning(); });
}

void AppDelegate::setLoopTiming(LoopTiming timing) {
    if (_updateThread || !_retiredThreads.empty()) return;  // the polling thread reads it unguarded
    if (timing.now) _timing.now = std::move(timing.now);
    if (timing.sleep) _timing.sleep = std::move(timing.sleep);
}

// The polling thread. The cancellation is checked at the top of every cycle;
// a stopped loop touches nothing after the cycle it was in. A cycle is timed
// from its start, and a cycle that overran is followed at once by the next.
void AppDelegate::_distributionThread() {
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
void AppDelegate::runCycle() {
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

AppDelegate::Chain AppDelegate::chainForCycle() const {
    std::scoped_lock guard(_chainMutex);
    return Chain{_inputSource, _labelizer, _distributionCenter};
}

// The stored rate, read as a float; when it is not a positive finite number,
// the registered fallback; when that is not one either, 60.
double AppDelegate::startingFramesPerSecond() const {
    auto asFloat = [](std::optional<double> value) -> std::optional<double> {
        if (!value) return std::nullopt;
        return static_cast<double>(static_cast<float>(*value));
    };
    if (auto stored = asFloat(_defaults.numberForKey(kFramesPerSecondKey)); stored && isUsableRate(*stored)) {
        return *stored;
    }
    if (auto fallback = _defaults.registeredDefault(kFramesPerSecondKey)) {
        auto rate = asFloat(platform::UserDefaults::numberFromValue(*fallback));
        if (rate && isUsableRate(*rate)) return *rate;
    }
    return kFallbackFramesPerSecond;
}

// Absurd rates are not used either: far above what a touch screen reports
// the loop would only spin, and far below it one sleep would outlast any
// later change of the rate.
bool AppDelegate::isUsableRate(double framesPerSecond) {
    return std::isfinite(framesPerSecond) && framesPerSecond >= BVSettings::kMinFramesPerSecond &&
           framesPerSecond <= BVSettings::kMaxFramesPerSecond;
}

// ---- The chain ----------------------------------------------------------------

void AppDelegate::setInputSource(BVTouchInputSourceRef source) {
    BVTouchInputSourceRef previous;  // released outside the lock
    std::scoped_lock guard(_chainMutex);
    previous = std::exchange(_inputSource, std::move(source));
}

BVTouchInputSourceRef AppDelegate::inputSource() const {
    std::scoped_lock guard(_chainMutex);
    return _inputSource;
}

void AppDelegate::setLabelizer(OVBlobLabelizerRef labelizer) {
    OVBlobLabelizerRef previous;
    std::scoped_lock guard(_chainMutex);
    previous = std::exchange(_labelizer, std::move(labelizer));
}

OVBlobLabelizerRef AppDelegate::labelizer() const {
    std::scoped_lock guard(_chainMutex);
    return _labelizer;
}

void AppDelegate::setDistributionCenter(OVTrackingDataDistributionCenterRef center) {
    OVTrackingDataDistributionCenterRef previous;
    std::scoped_lock guard(_chainMutex);
    previous = std::exchange(_distributionCenter, std::move(center));
}

OVTrackingDataDistributionCenterRef AppDelegate::distributionCenter() const {
    std::scoped_lock guard(_chainMutex);
    return _distributionCenter;
}

// ---- Device information ------------------------------------------------------

BVSenderInfoRef AppDelegate::deviceInfo() const { return _deviceInfoDict; }
