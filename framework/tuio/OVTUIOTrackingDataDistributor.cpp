#include "framework/tuio/OVTUIOTrackingDataDistributor.h"

#include "framework/distribution/OVTrackingDataMerge.h"
#include "framework/tuio/OVTUIOConstants.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>

namespace {
constexpr double kKeepAliveRecheckSeconds = 1.0;
} // namespace

OVTUIOTrackingDataDistributor::~OVTUIOTrackingDataDistributor() { stopDistributorAndWait(); }

void OVTUIOTrackingDataDistributor::setSourceName(const std::string& name) {
    std::scoped_lock guard(_sourceNameGuard);
    _sourceName = name;
    _sourceNameGeneration.fetch_add(1, std::memory_order_release);
}

std::string OVTUIOTrackingDataDistributor::sourceName() const {
    std::scoped_lock guard(_sourceNameGuard);
    return _sourceName.empty() ? OVTUIOConstantsSourceName() : _sourceName;
}

bool OVTUIOTrackingDataDistributor::isRunning() const {
    std::scoped_lock guard(const_cast<OVTUIOTrackingDataDistributor*>(this)->lock());
    return _thread != nullptr;
}

bool OVTUIOTrackingDataDistributor::startDistributorWithObject(const std::any&, OVError* error) {
    std::scoped_lock guard(lock());
    if (_thread || _queue || _run) return true;
    joinStoppedThreads(true);
    auto queue = std::make_shared<Queue>();
    auto run = std::make_shared<Run>();
    {
        // Source 0 starts with the run: its keep-alives and last frame go
        // out even before (or without) its first frame, as they always did.
        std::scoped_lock transport(run->transportGuard);
        sourceFor(*run, 0);
        run->lastFrameAt = run->sources.front()->lastFrameAt;
    }
    // The thread keeps its own references to the queue and the transport
    // state of its run, so that a stop leaves them alive for it.
    _thread = std::make_shared<platform::Thread>([this, queue, run] { runDistributionThread(queue, run); },
                                                 distributionThreadName());
    if (!_thread->start()) {
        // The system refused a thread (a task limit): the output stays stopped
        // and says so; nothing else is affected.
        _thread.reset();
        platform::logf("The output's distribution thread \"%s\" could not be started\n",
                       distributionThreadName().c_str());
        OVSetError(error, OVError::make(kOVErrorDomain, OVErrorCouldNotStartThread,
                                        platform::localizedString("OVThreadCouldNotStartDescription",
                                                                  "The system refused to start another thread.")));
        return false;
    }
    _queue = std::move(queue);
    _run = std::move(run);
    return true;
}

OVTUIOTrackingDataDistributor::Source& OVTUIOTrackingDataDistributor::sourceFor(Run& run, std::uint32_t number) {
    auto at = std::lower_bound(run.sources.begin(), run.sources.end(), number,
                               [](const std::unique_ptr<Source>& source, std::uint32_t n) { return source->number < n; });
    if (at != run.sources.end() && (*at)->number == number) return **at;
    if (number != 0 && !run.sources.empty() && run.sources.front()->number == 0 && !run.sources.front()->sent) {
        // The run's frames come from the touch screens' own sources: source 0
        // never sent, so it sends no keep-alive nor last frame either (no
        // client sees an empty source of this output's bare name).
        run.sources.erase(run.sources.begin());
        at = std::lower_bound(run.sources.begin(), run.sources.end(), number,
                              [](const std::unique_ptr<Source>& source, std::uint32_t n) { return source->number < n; });
    }
    auto made = std::make_unique<Source>();
    made->number = number;
    made->frameNumber = firstFrameNumberForTime(platform::now());
    made->lastFrameAt = platform::monotonicSeconds();
    refreshName(*made);
    return **run.sources.insert(at, std::move(made));
}

void OVTUIOTrackingDataDistributor::refreshName(Source& source) {
    const std::uint64_t generation = _sourceNameGeneration.load(std::memory_order_acquire);
    if (source.nameGeneration == generation) return;
    source.nameGeneration = generation;
    source.name = OVTUIOSourceNameForSource(sourceName(), source.number);
}

// Under run.transportGuard.
void OVTUIOTrackingDataDistributor::noteFrameSent(Run& run, Source& source, double now) {
    source.lastFrameAt = now;
    double oldest = now;
    for (const auto& each : run.sources) oldest = std::min(oldest, each->lastFrameAt);
    run.lastFrameAt = oldest;
}

std::uint32_t OVTUIOTrackingDataDistributor::firstFrameNumberForTime(double timeStamp) {
    constexpr double kModulus = 2147483648.0;   // 2^31
    const double milliseconds = std::floor(timeStamp * 1000.0);
    double number = std::fmod(milliseconds, kModulus);
    if (!(number >= 0)) number = number < 0 ? number + kModulus : 0;   // before 2001, or not a number
    return static_cast<std::uint32_t>(number);
}

void OVTUIOTrackingDataDistributor::endRunWithLastFrame() {
    std::scoped_lock guard(lock());
    if (!_run) return;
    // Nothing queued goes out once a stop has begun; the stop waits for a
    // frame in progress only, and the last frame follows it.
    _run->stopping = true;
    std::scoped_lock transport(_run->transportGuard);
    if (_run->ended) return;
    _run->ended = true;
    const OVBlobArray none;
    for (const auto& source : _run->sources) {
        source->living.clear();
        refreshName(*source);
        distributeTUIODataWithLivingTouches(none, none, source->frameNumber++, {source->number, source->name});
    }
}

void OVTUIOTrackingDataDistributor::stopDistributor() {
    std::scoped_lock guard(lock());
    if (!_thread) return;
    endRunWithLastFrame();
    _thread->cancel();
    // Wakes a thread waiting in dequeue; it sees the cancellation and ends
    // without processing this or anything still queued.
    _queue->enqueue(std::make_shared<const OVTrackingData>());
    _stoppedThreads.push_back(std::move(_thread));
    _thread.reset();
    _queue.reset();
    _run.reset();
}

void OVTUIOTrackingDataDistributor::stopDistributorAndWait() {
    std::vector<platform::ThreadRef> threads;
    {
        std::scoped_lock guard(lock());
        stopDistributor();
        threads.swap(_stoppedThreads);
    }
    // Joined outside the lock: a frame in progress may still take it (through
    // a transport that reaches back into this distributor).
    for (const platform::ThreadRef& thread : threads) thread->join();
}

void OVTUIOTrackingDataDistributor::joinStoppedThreads(bool onlyFinished) {
    std::erase_if(_stoppedThreads, [onlyFinished](const platform::ThreadRef& thread) {
        if (onlyFinished && thread->isRunning()) return false;
        thread->join();
        return true;
    });
}

void OVTUIOTrackingDataDistributor::distributeTrackingDataDictionary(const OVTrackingDataRef& data) {
    std::scoped_lock guard(lock());
    if (!data || !_queue || receiverCount() == 0) return;
    if (_sendsOnCallersThread.load(std::memory_order_relaxed) && distributeOnCallersThread(data)) return;
    _queue->enqueue(data);
}

bool OVTUIOTrackingDataDistributor::distributeOnCallersThread(const OVTrackingDataRef& data) {
    std::unique_lock transport(_run->transportGuard, std::try_to_lock);
    if (!transport.owns_lock()) return false;   // the distribution thread is sending: it takes this next
    if (_run->ended || _run->stopping) return true;   // the last frame went out: nothing follows it
    std::vector<OVTrackingDataRef> waiting = _queue->takeAllWaiting();
    if (waiting.empty()) {
        // The usual case: nothing waited, so nothing is merged (and no array made).
        Source& source = sourceFor(*_run, data->source);
        distributeFrame(*data, source, *_run);
        ++source.frameNumber;
        noteFrameSent(*_run, source, platform::monotonicSeconds());
        return true;
    }
    waiting.push_back(data);
    distributeWaiting(waiting, *_run);
    return true;
}

void OVTUIOTrackingDataDistributor::runDistributionThread(const std::shared_ptr<Queue>& queue,
                                                          const std::shared_ptr<Run>& run) {
    for (;;) {
        // Everything waiting is taken at once and merged (one frame per run
        // up to a touch end), so a transport that falls behind never lets the
        // queue grow, and no touch end nor a touch's last values before it
        // are lost. It is taken only with the transport mutex held, the same
        // as a caller that sends on its own thread. With a keep-alive the
        // wait ends when the oldest source's is due; without one it is
        // re-checked every second so that turning it on takes effect while idle.
        const double interval = keepAliveInterval();
        const double wait = interval > 0 ? run->lastFrameAt + interval - platform::monotonicSeconds()
                                         : kKeepAliveRecheckSeconds;
        queue->waitForElementWithin(wait);
        if (platform::Thread::currentIsCancelled()) return;
        std::scoped_lock transport(run->transportGuard);
        if (run->ended || run->stopping) return;   // the stop sends the last frame
        const std::vector<OVTrackingDataRef> waiting = queue->takeAllWaiting();
        if (!waiting.empty()) distributeWaiting(waiting, *run);
        // A source that sent nothing for an interval gets its keep-alive also
        // while another source's frames flow.
        if (interval > 0) sendDueKeepAlives(*run, interval);
    }
}

void OVTUIOTrackingDataDistributor::sendDueKeepAlives(Run& run, double interval) {
    for (const auto& each : run.sources) {
        Source& source = *each;
        if (platform::monotonicSeconds() - source.lastFrameAt < interval) continue;
        // Every living touch of this source is resting here (nothing went
        // out for an interval), so all of them are repeated, once per interval.
        if (receiverCount() > 0) {
            refreshName(source);
            distributeTUIOKeepAliveWithLivingTouches(source.living, source.living, source.frameNumber - 1,
                                                     {source.number, source.name});
            noteReported(source.living, source.positions);
        }
        noteFrameSent(run, source, platform::monotonicSeconds());
    }
}

void OVTUIOTrackingDataDistributor::distributeWaiting(const std::vector<OVTrackingDataRef>& waiting, Run& run) {
    const auto sendRuns = [&](std::span<const OVTrackingDataRef> frames, std::uint32_t number) {
        Source& source = sourceFor(run, number);
        for (const OVTrackingDataRef& data : OVMergeTrackingDataRuns(frames)) {
            distributeFrame(*data, source, run);
            ++source.frameNumber;   // wraps to 0 after 4294967295
        }
        noteFrameSent(run, source, platform::monotonicSeconds());
    };
    const std::uint32_t first = waiting.front()->source;
    const bool oneSource = std::all_of(waiting.begin(), waiting.end(),
                                       [first](const OVTrackingDataRef& data) { return data->source == first; });
    if (oneSource) {
        sendRuns(waiting, first);
        return;
    }
    // Never merged across sources: each source's frames, in their order,
    // sources in the order of their first waiting frame.
    std::vector<std::uint32_t> order;
    for (const OVTrackingDataRef& data : waiting)
        if (std::find(order.begin(), order.end(), data->source) == order.end()) order.push_back(data->source);
    std::vector<OVTrackingDataRef> frames;
    for (std::uint32_t number : order) {
        frames.clear();
        for (const OVTrackingDataRef& data : waiting)
            if (data->source == number) frames.push_back(data);
        sendRuns(frames, number);
    }
}

void OVTUIOTrackingDataDistributor::distributeFrame(const OVTrackingData& data, Source& source, Run& run) {
    PositionMap& positions = source.positions;
    const OVBlobArray& newTouches = data.newTouches;
    const OVBlobArray& updatedTouches = data.updatedTouches;
    const OVBlobArray& endedTouches = data.endedTouches;

    // The run's own arrays, refilled at every frame: their storage is reused.
    OVBlobArray& living = run.scratchLiving;
    living.clear();
    living.insert(living.end(), newTouches.begin(), newTouches.end());
    living.insert(living.end(), updatedTouches.begin(), updatedTouches.end());

    // Ended labels go first, so that a label that ends and starts again in
    // the same frame keeps its new position.
    for (const OVBlobRef& blob : endedTouches) positions.erase(blob->label()->intLabel());

    OVBlobArray& moved = run.scratchMoved;
    moved.clear();
    const double now = platform::monotonicSeconds();
    moved.insert(moved.end(), newTouches.begin(), newTouches.end());
    for (const OVBlobRef& blob : newTouches)
        positions[blob->label()->intLabel()] = Position{blob->center()->x(), blob->center()->y(), now};

    // A resting touch is reported again once its last report is an interval
    // old, so that a client that joined late or lost a datagram learns where
    // it is while frames keep flowing (an idle run has the keep-alive).
    const double interval = keepAliveInterval();
    const float threshold = motionThreshold();
    for (const OVBlobRef& blob : updatedTouches) {
        const OVBlobPoint& center = *blob->center();
        auto stored = positions.find(blob->label()->intLabel());
        if (stored != positions.end()) {
            OVBlobPoint last(stored->second.x, stored->second.y);
            const bool due = interval > 0 && now - stored->second.reportedAt >= interval;
            if (!due && center.distanceFromBlobPoint(last) < threshold) continue;   // living, not moved
            stored->second = Position{center.x(), center.y(), now};
        } else {
            positions.emplace(blob->label()->intLabel(), Position{center.x(), center.y(), now});
        }
        moved.push_back(blob);
    }
    refreshName(source);
    source.sent = true;
    distributeTUIODataWithLivingTouches(living, moved, source.frameNumber, {source.number, source.name});
    notifyFrameObserver(living, moved, source.frameNumber, source.number);
    _framesDistributed.fetch_add(1, std::memory_order_relaxed);  // counted once fully handed on
    // The keep-alive's set; swapped, so both arrays keep their storage. What
    // the scratch arrays still hold is released here, not at the next frame.
    source.living.swap(living);
    living.clear();
    moved.clear();
}

void OVTUIOTrackingDataDistributor::noteReported(const OVBlobArray& touches, PositionMap& positions) {
    const double now = platform::monotonicSeconds();
    for (const OVBlobRef& blob : touches)
        positions[blob->label()->intLabel()] = Position{blob->center()->x(), blob->center()->y(), now};
}

void OVTUIOTrackingDataDistributor::setFrameObserver(FrameObserver observer) {
    auto shared = observer ? std::make_shared<const FrameObserver>(std::move(observer)) : nullptr;
    std::scoped_lock guard(_frameObserverMutex);
    _frameObserver = std::move(shared);
}

// The observer is copied out and called without the lock, so that replacing
// it never waits for a frame.
void OVTUIOTrackingDataDistributor::notifyFrameObserver(const OVBlobArray& living, const OVBlobArray& moved,
                                                        std::uint32_t frameNumber, std::uint32_t source) {
    std::shared_ptr<const FrameObserver> observer;
    {
        std::scoped_lock guard(_frameObserverMutex);
        observer = _frameObserver;
    }
    if (observer) (*observer)(living, moved, frameNumber, source);
}
