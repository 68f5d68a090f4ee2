#pragma once
// What the TUIO outputs share: every tracking-data dictionary moves onto a
// distribution thread of this distributor's own (or is sent on the caller's
// thread, see below), which filters motion, numbers the frames and hands each
// frame to the subclass's transport.
//
// Motion filter: a continuing touch is reported again (is "moved") once it is
// at least motionThreshold pixels from where it was last reported; new touches
// and touches without a stored position are always reported.
//
// Frame numbers: a run's first frame takes the clock's milliseconds modulo
// 2^31, so a later run (in this process or after a restart) begins ahead of
// every number an earlier one sent; then one more per processed dictionary,
// wrapping at 2^32. Clients that drop frames numbered behind the highest they
// saw therefore accept a restarted output at once.
//
// A run's end: stopDistributor() first sends one last frame with an empty
// alive list (so no client keeps a touch alive for ever), then ends the run.
// Subclasses call endRunWithLastFrame() at the top of their stopDistributor(),
// while their receivers and sockets are still there.
//
// Keep-alive: with an interval > 0, every living touch's state goes out at
// least once per interval, whether or not frames flow, so that a client that
// joins late or loses a datagram learns where a resting finger is. While
// frames flow, a resting touch whose last report is an interval old is
// counted as moved in the next frame. A source whose run hands the transport
// no frame of it for an interval hands it a keep-alive frame of that source
// (the touches alive in its last frame, all of them as resting touches to
// repeat), and again every interval while nothing changes. The distribution
// thread's own timed wait does this; no thread is added.
//
// Sending on the caller's thread (setSendsOnCallersThread(true)): a frame
// that finds no transport call in progress is filtered, numbered and handed
// to the transport at once on the thread that distributes it (the polling
// thread, through the center), after whatever still waited in the queue; a
// frame that finds a transport call in progress is queued for the
// distribution thread as usual. That spares the hand-over to the distribution
// thread (a wake-up costs tens of µs) for a transport that never waits, such
// as UDP datagrams; a transport whose fan-out is costly (a hundred TCP
// clients) keeps it off so that it never holds up the caller.
//
// Sources: a frame's OVTrackingData::source says which TUIO source it
// belongs to (0: the output's one source; N >= 1: the Nth touch screen's).
// Each source has state of its own: its alive list, frame numbers (a source's
// first frame takes the clock rule as a run's first does; source 0 starts
// with the run), the positions of its motion filter, its keep-alive timing,
// and the last frame with an empty alive list when the run ends (source 0
// always, unless the run's frames came only from other sources; every other
// source that sent). Frames of different sources are never merged into one,
// and each source keeps its order. The transport gets the frame's source
// (OVTUIOFrameSource: number and source string, the output's name with ":N"
// after its name part).
//
// Dictionaries that wait while a frame is being sent are merged when the
// thread comes back for more (OVMergeTrackingDataRuns: one frame, or one more
// per touch end among them), so the queue holds only what arrives during one
// frame's sending, whatever the load.
//
// Threads and locks:
// - start, stop and distributeTrackingDataDictionary() run under lock() (the
//   distributor's own recursive lock; the center already holds it around its
//   calls); start/stop come from the main thread or a worker thread.
// - The distribution thread does the work and calls the transport (and, when
//   sending on the caller's thread, the caller does it for a frame that finds
//   the transport free). Both take what waits in the queue only while they
//   hold the run's transport mutex, so frames keep their order. The sources
//   of a run (their positions, alive lists, numbers) are used under that
//   mutex only.
// - motionThreshold is atomic: set from any thread, read once per frame.
// - stopDistributor() waits only for a frame in progress (its last frame
//   follows it), not for the thread: the run's thread ends by itself at its
//   next dequeue.
// - Every transport call of a run (frames, keep-alives, the last frame) is
//   made under that run's transport mutex, taken after lock(): one call at a
//   time, and none after the last frame. Transports must not take lock().
// - The destructor stops and joins every thread of every run. Because the
//   transport is a subclass operation, every subclass's destructor must call
//   stopDistributorAndWait() first, before its own members go away.

#include "framework/distribution/OVThreadMessagingQueue.h"
#include "framework/distribution/OVTrackingDataDistributor.h"
#include "framework/tuio/OVTUIOFrameSource.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class OVTUIOTrackingDataDistributor : public OVTrackingDataDistributor {
public:
    static constexpr float kDefaultMotionThreshold = 5.0f;

    OVTUIOTrackingDataDistributor() = default;
    ~OVTUIOTrackingDataDistributor() override;

    // Off by default; set it before frames flow (any thread).
    void setSendsOnCallersThread(bool onCallersThread) {
        _sendsOnCallersThread.store(onCallersThread, std::memory_order_relaxed);
    }

    float motionThreshold() const { return _motionThreshold.load(std::memory_order_relaxed); }
    void setMotionThreshold(float pixels) { _motionThreshold.store(pixels, std::memory_order_relaxed); }
    // Seconds; 0 (or less) turns the keep-alive off. Any thread; a running
    // run uses the new value from its next wait on (within a second while idle).
    double keepAliveInterval() const { return _keepAliveInterval.load(std::memory_order_relaxed); }
    void setKeepAliveInterval(double seconds) { _keepAliveInterval.store(seconds, std::memory_order_relaxed); }
    // The first frame number of a run started at `timeStamp` (seconds since
    // 2001-01-01 UTC): its milliseconds modulo 2^31.
    static std::uint32_t firstFrameNumberForTime(double timeStamp);

    // Starts a run unless one is running; always answers true. `object` is
    // ignored here: subclasses do their own set-up first, then call this.
    bool startDistributorWithObject(const std::any& object, OVError* error = nullptr) override;
    // Ends the run without waiting for its thread; harmless when stopped.
    void stopDistributor() override;
    // Queues the dictionary if this distributor has a receiver and is
    // running; otherwise drops it (no position changes, no frame number used).
    void distributeTrackingDataDictionary(const OVTrackingDataRef& data) override;
    bool isRunning() const;

    // Watches what went out: called on the thread that sent the frame (see
    // the transport) after the transport, once per frame, with the same
    // arguments and the frame's source number. It must return quickly (hand
    // the frame on, never wait). Null removes it. Any thread.
    using FrameObserver = std::function<void(const OVBlobArray& living, const OVBlobArray& moved,
                                             std::uint32_t frameNumber, std::uint32_t source)>;
    void setFrameObserver(FrameObserver observer);
    // Frames handed to the transport since this distributor was made (every
    // run), readable from any thread.
    std::uint64_t framesDistributed() const { return _framesDistributed.load(std::memory_order_relaxed); }

    // The TUIO source string of this output's frames (TUIO 1.1's
    // "application@address"); empty: the application's own
    // (OVTUIOConstantsSourceName()). Set it before the first frame of a run
    // (any thread); subclasses that keep encoded frame heads rebuild them.
    virtual void setSourceName(const std::string& name);
    // The string as it goes on the wire (source 0's).
    std::string sourceName() const;

protected:
    // The transport, once per frame, on the distribution thread or, when
    // sending on the caller's thread, on the caller's (one call at a time): `living` holds every
    // touch alive in this frame (the TUIO alive set), `moved` the touches whose
    // state is to be sent (a subset of living), `frameNumber` the TUIO frame
    // sequence number of `source`. The blobs are shared and read-only.
    virtual void distributeTUIODataWithLivingTouches(const OVBlobArray& living, const OVBlobArray& moved,
                                                     std::uint32_t frameNumber, const OVTUIOFrameSource& source) = 0;
    // The keep-alive transport, distribution thread: `living` as in the last
    // frame, `resting` the touches whose state is repeated, `lastFrameNumber`
    // the number of the last frame sent, all of `source`. Sends it as a
    // normal frame of that number unless a subclass marks keep-alives otherwise.
    virtual void distributeTUIOKeepAliveWithLivingTouches(const OVBlobArray& living, const OVBlobArray& resting,
                                                          std::uint32_t lastFrameNumber,
                                                          const OVTUIOFrameSource& source) {
        distributeTUIODataWithLivingTouches(living, resting, lastFrameNumber, source);
    }

    // Sends the run's last frame (no living touch, the next frame number) of
    // every source (see above) and ends the run's transport calls; harmless
    // when stopped or already done. Under lock().
    void endRunWithLastFrame();

    // stopDistributor(), then waits for the threads of every run to end.
    // Not from the distribution thread itself.
    void stopDistributorAndWait();

    // The system name of the distribution thread ("osc-out", "xml-out"; at
    // most 15 bytes).
    virtual std::string distributionThreadName() const { return "tuio-out"; }

private:
    using Queue = OVThreadMessagingQueue<OVTrackingDataRef>;
    struct Position {
        float x, y;
        double reportedAt;   // monotonic seconds of the touch's last report
    };
    // Last reported center by label number (labels compare by number alone).
    using PositionMap = std::unordered_map<std::int32_t, Position>;
    // One TUIO source of a run. Guarded by the run's transportGuard.
    struct Source {
        std::uint32_t number = 0;
        std::string name;              // the wire string, renewed when the output's name changes
        std::uint64_t nameGeneration = 0;
        std::uint32_t frameNumber = 0; // the next frame's number
        bool sent = false;             // a frame of this source went out
        OVBlobArray living;            // alive in the last frame
        PositionMap positions;
        double lastFrameAt = 0;        // monotonic seconds of its last frame or keep-alive
    };
    // What one run's transport calls share. Kept alive by the run's thread
    // and, while running, by the distributor.
    struct Run {
        std::mutex transportGuard;     // held around every transport call of the run
        std::atomic<bool> stopping{false}; // set before a stop waits for transportGuard
        bool ended = false;            // guarded by transportGuard: the last frames went out
        // Guarded by transportGuard: every source of the run, by number
        // (source 0 from the start, the others from their first frame).
        std::vector<std::unique_ptr<Source>> sources;
        // Guarded by transportGuard: one frame's living and moved arrays,
        // empty between frames, kept for their storage.
        OVBlobArray scratchLiving;
        OVBlobArray scratchMoved;
        // Monotonic seconds of the oldest source's last frame or keep-alive
        // (or of the start); written under transportGuard, read by the
        // distribution thread to time its wait.
        std::atomic<double> lastFrameAt{0.0};
    };

    void runDistributionThread(const std::shared_ptr<Queue>& queue, const std::shared_ptr<Run>& run);
    // Under run.transportGuard: every frame of `waiting` merged per source and sent.
    void distributeWaiting(const std::vector<OVTrackingDataRef>& waiting, Run& run);
    // Under run.transportGuard: a keep-alive for every source whose last
    // frame is an interval old.
    void sendDueKeepAlives(Run& run, double interval);
    // Under lock(), with a run: sends `data` (after what waits) at once if no
    // transport call is in progress; answers false if one is (queue it then).
    bool distributeOnCallersThread(const OVTrackingDataRef& data);
    void distributeFrame(const OVTrackingData& data, Source& source, Run& run);
    // Under run.transportGuard: the state of source `number`, made at its first frame.
    Source& sourceFor(Run& run, std::uint32_t number);
    // Under run.transportGuard: its name renewed if the output's name changed.
    void refreshName(Source& source);
    static void noteFrameSent(Run& run, Source& source, double now);
    void joinStoppedThreads(bool onlyFinished);
    // Under the run's transport mutex: `touches` were reported now, where they are.
    static void noteReported(const OVBlobArray& touches, PositionMap& positions);

    void notifyFrameObserver(const OVBlobArray& living, const OVBlobArray& moved, std::uint32_t frameNumber,
                             std::uint32_t source);

    std::atomic<float> _motionThreshold{kDefaultMotionThreshold};
    std::atomic<std::uint64_t> _framesDistributed{0};
    mutable std::mutex _sourceNameGuard;   // leaf: guards _sourceName
    std::string _sourceName;               // empty: the application's
    std::atomic<std::uint64_t> _sourceNameGeneration{1};   // one more at every setSourceName()
    // A leaf lock: held only to copy or replace the observer pointer.
    std::mutex _frameObserverMutex;
    std::shared_ptr<const FrameObserver> _frameObserver;
    std::atomic<double> _keepAliveInterval{0.0};
    std::atomic<bool> _sendsOnCallersThread{false};
    // Guarded by lock(): the current run, all three present exactly while running.
    platform::ThreadRef _thread;
    std::shared_ptr<Queue> _queue;
    std::shared_ptr<Run> _run;
    // Threads of stopped runs, joined when they are found finished at the
    // next start, and all of them by the destructor. Guarded by lock().
    std::vector<platform::ThreadRef> _stoppedThreads;
};
