#include "src/chain/BVBlobLabelizer.h"
#include "src/chain/BVPollingLoop.h"
#include "src/app/BVPreferenceKeys.h"

#include "platform/Clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;

// A touch source playing a script of frames (label numbers), then empty frames.
// Like a device with reports still to come, it tells the loop of a new report
// after each read while its script lasts (or always, when `streaming`), unless
// the test reports by hand (`reportsWhileScripted` false).
class ScriptedSource : public BVTouchInputSource {
public:
    explicit ScriptedSource(std::deque<std::vector<int>> script = {}, bool receiving = true)
        : _script(std::move(script)), _receiving(receiving) {}
    bool isReceivingTouchData() override {
        std::scoped_lock guard(_mutex);
        ++_receivingAsked;
        return _receiving;
    }
    OVBlobArray currentLabelizedTouches() override {
        if (duringTouches) duringTouches();
        OVBlobArray blobs = read();
        bool more;
        {
            std::scoped_lock guard(_mutex);
            more = streaming || (reportsWhileScripted && !_script.empty());
        }
        if (more) reportArrived();
        return blobs;
    }
    OVBlobArray read() {
        std::scoped_lock guard(_mutex);
        ++_touchesAsked;
        OVBlobArray blobs;
        if (_script.empty()) return blobs;
        for (int number : _script.front()) {
            auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(static_cast<float>(number), 0));
            blob->setLabel(OVBlobLabel::labelWithInteger(number));
            blobs.push_back(blob);
        }
        _script.pop_front();
        return blobs;
    }
    // A new report, as the device's thread would tell it.
    void report() { reportArrived(); }
    int receivingAsked() const {
        std::scoped_lock guard(_mutex);
        return _receivingAsked;
    }
    int touchesAsked() const {
        std::scoped_lock guard(_mutex);
        return _touchesAsked;
    }
    // Runs on the polling thread at the start of every touch read (may block).
    std::function<void()> duringTouches;
    std::atomic<bool> streaming{false};
    std::atomic<bool> reportsWhileScripted{true};

private:
    mutable std::mutex _mutex;
    std::deque<std::vector<int>> _script;
    bool _receiving;
    int _receivingAsked = 0;
    int _touchesAsked = 0;
};

// Counts the loop's calls (it labels each frame into arrays it keeps).
class CountingLabelizer : public BVBlobLabelizer {
public:
    void labelizeBlobsInto(const OVBlobArray& blobs, OVBlobArray& labelled, OVBlobArray& ended) override {
        ++calls;
        BVBlobLabelizer::labelizeBlobsInto(blobs, labelled, ended);
    }
    std::atomic<int> calls{0};
};

class RecordingDistributor : public OVTrackingDataDistributor {
public:
    bool startDistributorWithObject(const std::any&, OVError*) override { return true; }
    void stopDistributor() override {}
    bool canAskReceiversToQuit() const override { return false; }
    void distributeTrackingDataDictionary(const OVTrackingDataRef& data) override {
        std::scoped_lock guard(_mutex);
        _frames.push_back(data);
        _changed.notify_all();
    }
    bool waitForFrames(std::size_t count) {
        std::unique_lock guard(_mutex);
        return _changed.wait_for(guard, kDeadline, [&] { return _frames.size() >= count; });
    }
    std::vector<OVTrackingDataRef> frames() const {
        std::scoped_lock guard(_mutex);
        return _frames;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<OVTrackingDataRef> _frames;
};

// Stands in for the loop's clock and sleep: time stands still unless a cycle
// is told to take `cycleCost` seconds, and every sleep parks the polling thread
// until the test lets one more cycle run (or the thread is cancelled).
class SteppedTiming {
public:
    BVPollingLoop::LoopTiming timing() {
        return {[this] { return now(); }, [this](double seconds) { return sleep(seconds); }};
    }
    // Lets `count` more sleeps end.
    void release(int count = 1) {
        std::scoped_lock guard(_mutex);
        _released += count;
        _changed.notify_all();
    }
    // Waits until `count` sleeps have begun.
    bool waitForSleeps(std::size_t count) {
        std::unique_lock guard(_mutex);
        return _changed.wait_for(guard, kDeadline, [&] { return _sleeps.size() >= count; });
    }
    std::vector<double> sleeps() const {
        std::scoped_lock guard(_mutex);
        return _sleeps;
    }
    // Moves the clock on, as time passing between cycles.
    void advance(double seconds) {
        std::scoped_lock guard(_mutex);
        _clock += seconds;
    }
    std::atomic<double> cycleCost{0};

private:
    double now() {
        std::scoped_lock guard(_mutex);
        _clock += cycleCost.load() / 2;  // two readings per cycle
        return _clock;
    }
    bool sleep(double seconds) {
        std::unique_lock guard(_mutex);
        _sleeps.push_back(seconds);
        _changed.notify_all();
        // Cancellation does not signal this condition, so it is polled.
        while (_released < static_cast<int>(_sleeps.size())) {
            if (platform::Thread::currentIsCancelled()) return false;
            _changed.wait_for(guard, 5ms);
        }
        return true;
    }

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<double> _sleeps;
    int _released = 0;
    double _clock = 1000.0;
};

class PollingLoopTest : public ::testing::Test {
protected:
    // The tests of the fixed loop; the pacing by reports sets "reports".
    PollingLoopTest() : defaults(dir.filePath("defaults.ini").toStdString()) {
        defaults.setString(PrefKeyFramePacing, "fixed");
    }

    // A loop wired like the chain wires it, with stepped timing.
    std::unique_ptr<BVPollingLoop> makeController(BVTouchInputSourceRef source) {
        auto controller = std::make_unique<BVPollingLoop>(defaults);
        controller->setLoopTiming(timing.timing());
        controller->setLabelizer(labelizer);
        center->addDistributor(distributor);
        controller->setDistributionCenter(center);
        controller->setInputSource(std::move(source));
        return controller;
    }
    // Waits until the loop has ended after a stop.
    static bool waitUntilEnded(const BVPollingLoop& controller) {
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (controller.isRunning()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    QTemporaryDir dir;
    platform::UserDefaults defaults;
    SteppedTiming timing;
    std::shared_ptr<CountingLabelizer> labelizer = std::make_shared<CountingLabelizer>();
    std::shared_ptr<OVTrackingDataDistributionCenter> center = std::make_shared<OVTrackingDataDistributionCenter>();
    std::shared_ptr<RecordingDistributor> distributor = std::make_shared<RecordingDistributor>();
};

std::vector<int> labelsUnder(const OVTrackingDataRef& data, OVTrackingDataKey key) {
    std::vector<int> labels;
    for (const auto& blob : OVTrackingDataBlobs(*data, key)) labels.push_back(blob->label()->intLabel());
    return labels;
}

TEST_F(PollingLoopTest, IdleScreenSendsNothingAndTheLastLiftSendsOneFrame) {
    // Two idle frames, a touch of 1 and 2 for two frames, three idle frames,
    // then a marker touch that proves nothing came in between.
    auto source = std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{}, {}, {1, 2}, {1, 2}, {}, {}, {}, {7}});
    auto controller = makeController(source);
    controller->start();
    for (std::size_t cycle = 1; cycle <= 7; ++cycle) {
        ASSERT_TRUE(timing.waitForSleeps(cycle));
        timing.release();
    }
    ASSERT_TRUE(timing.waitForSleeps(8));  // parked after the marker's cycle
    ASSERT_TRUE(distributor->waitForFrames(4));
    controller->stop();

    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(labelsUnder(frames[0], kOrvaneTrackingDistributorDataNewTouchesKey), (std::vector<int>{1, 2}));
    EXPECT_EQ(labelsUnder(frames[1], kOrvaneTrackingDistributorDataUpdatedTouchesKey), (std::vector<int>{1, 2}));
    // The lift: ended touches alone, no active ones.
    EXPECT_TRUE(frames[2]->newTouches.empty());
    EXPECT_TRUE(frames[2]->updatedTouches.empty());
    auto ended = labelsUnder(frames[2], kOrvaneTrackingDistributorDataEndedTouchesKey);
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    EXPECT_EQ(labelsUnder(frames[3], kOrvaneTrackingDistributorDataNewTouchesKey), std::vector<int>{7});
}

TEST_F(PollingLoopTest, SourceThatIsNotReceivingIsNeverAskedForTouches) {
    auto source = std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{1}}, /*receiving=*/false);
    auto controller = makeController(source);
    controller->start();
    for (std::size_t cycle = 1; cycle <= 3; ++cycle) {
        ASSERT_TRUE(timing.waitForSleeps(cycle));
        source->report();  // nothing is down: only a report wakes the loop
        timing.release();
    }
    ASSERT_TRUE(timing.waitForSleeps(4));
    EXPECT_GE(source->receivingAsked(), 4);
    EXPECT_EQ(source->touchesAsked(), 0);
    EXPECT_EQ(labelizer->calls, 0);
}

TEST_F(PollingLoopTest, LoopWithoutASourceOnlySleepsUntilOneArrives) {
    auto controller = makeController(nullptr);
    controller->start();
    ASSERT_TRUE(timing.waitForSleeps(1));
    timing.release();
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!controller->isParked() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(controller->isParked()) << "without a source the loop waits for one";
    EXPECT_EQ(labelizer->calls, 0);
    // The source that launch creates last is picked up by the next cycle.
    controller->setInputSource(std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{3}}));
    ASSERT_TRUE(distributor->waitForFrames(1));
    EXPECT_EQ(labelsUnder(distributor->frames()[0], kOrvaneTrackingDistributorDataNewTouchesKey), std::vector<int>{3});
}

TEST_F(PollingLoopTest, RateChangeAppliesFromTheNextCycleAndBadRatesAreIgnored) {
    defaults.setDouble(PrefKeyFPS, 60);
    auto source = std::make_shared<ScriptedSource>();
    source->streaming = true;
    auto controller = makeController(source);
    controller->start();
    ASSERT_TRUE(timing.waitForSleeps(1));
    EXPECT_DOUBLE_EQ(timing.sleeps()[0], 1.0 / 60);

    defaults.setDouble(PrefKeyFPS, 30);
    EXPECT_DOUBLE_EQ(controller->updateInterval(), 1.0 / 30);
    timing.release();
    ASSERT_TRUE(timing.waitForSleeps(2));
    EXPECT_DOUBLE_EQ(timing.sleeps()[1], 1.0 / 30);

    const platform::DefaultsValue ignored[] = {0.0, -5.0, std::string("fast"), std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::quiet_NaN(), 1e-320,
                                               1e6, 0.001,  // absurd rates too
                                               true};       // a bool is not 1 frame per second
    for (const auto& value : ignored) {
        controller->observeValueForKeyPath(PrefKeyFPS, value);
        EXPECT_DOUBLE_EQ(controller->updateInterval(), 1.0 / 30);
    }
    defaults.setInteger(PrefKeyFPS, 0);
    EXPECT_DOUBLE_EQ(controller->updateInterval(), 1.0 / 30);
    timing.release();
    ASSERT_TRUE(timing.waitForSleeps(3));
    EXPECT_DOUBLE_EQ(timing.sleeps()[2], 1.0 / 30);
}

TEST_F(PollingLoopTest, CycleLongerThanTheIntervalIsFollowedAtOnce) {
    timing.cycleCost = 1.0;  // far above 1/60 s
    auto source = std::make_shared<ScriptedSource>();
    source->streaming = true;
    auto controller = makeController(source);
    controller->start();
    // No sleep is ever released, so only cycles that skip the sleep get here.
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (source->receivingAsked() < 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(source->receivingAsked(), 5);
    EXPECT_TRUE(timing.sleeps().empty());
}

TEST_F(PollingLoopTest, StoppedLoopTouchesNothingAgain) {
    auto source = std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{1}, {1}, {1}, {1}});
    auto controller = makeController(source);
    controller->start();
    ASSERT_TRUE(timing.waitForSleeps(1));
    timing.release();
    ASSERT_TRUE(timing.waitForSleeps(2));  // parked after its second cycle
    ASSERT_TRUE(distributor->waitForFrames(2));

    controller->stop();
    ASSERT_TRUE(waitUntilEnded(*controller));
    timing.release(10);
    EXPECT_EQ(source->receivingAsked(), 2);
    EXPECT_EQ(source->touchesAsked(), 2);
    EXPECT_EQ(labelizer->calls, 2);
    EXPECT_EQ(distributor->frames().size(), 2u);
    controller->start();  // no restart
    EXPECT_FALSE(controller->isRunning());

    // The controller holds the last references; releasing the source now
    // destroys it (no cycle keeps one).
    std::weak_ptr<ScriptedSource> watch = source;
    source.reset();
    controller->setInputSource(nullptr);
    EXPECT_TRUE(watch.expired());
}

TEST_F(PollingLoopTest, SourceReleasedDuringACycleLivesUntilTheCycleEnds) {
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    auto source = std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{4}});
    source->duringTouches = [&] {
        std::unique_lock guard(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    std::weak_ptr<ScriptedSource> watch = source;
    auto controller = makeController(source);
    source.reset();
    controller->start();
    {
        std::unique_lock guard(mutex);
        ASSERT_TRUE(changed.wait_for(guard, kDeadline, [&] { return inside; }));
    }
    // Termination releases the source while the cycle is inside it.
    controller->stop();
    controller->setInputSource(nullptr);
    EXPECT_FALSE(watch.expired());  // the cycle's own reference keeps it
    {
        std::scoped_lock guard(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitUntilEnded(*controller));
    EXPECT_TRUE(watch.expired());
    ASSERT_TRUE(distributor->waitForFrames(1));  // the cycle under way still finished its frame
}

// Waits until the polling thread is parked for a report after `cycles` cycles.
bool waitUntilParkedAfter(const BVPollingLoop& loop, std::uint64_t cycles) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!(loop.isParked() && loop.cycleCount() == cycles)) {
        if (std::chrono::steady_clock::now() > deadline || loop.cycleCount() > cycles) return false;
        std::this_thread::yield();
    }
    return true;
}

// Paced by reports, 60 cycles a second at most; the stepped clock stands still
// unless a test moves it.
class ReportPacingTest : public PollingLoopTest {
protected:
    ReportPacingTest() {
        defaults.setString(PrefKeyFramePacing, "reports");
        defaults.setDouble(PrefKeyFPS, 60);
        source->reportsWhileScripted = false;
    }
    std::shared_ptr<ScriptedSource> source =
        std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{1}, {1}, {1}, {1}, {1}, {1}});
};

TEST_F(ReportPacingTest, AReportStartsACycleAtOnceAndOneSoonerWaitsForTheRestOfTheInterval) {
    auto controller = makeController(source);
    controller->start();
    ASSERT_TRUE(waitUntilParkedAfter(*controller, 1));  // the first cycle, then a wait for news
    for (std::uint64_t cycle = 2; cycle <= 3; ++cycle) {
        timing.advance(1.0);  // long after the last cycle
        source->report();
        ASSERT_TRUE(waitUntilParkedAfter(*controller, cycle));
    }
    EXPECT_TRUE(timing.sleeps().empty()) << "no report waited";
    ASSERT_TRUE(distributor->waitForFrames(3));

    // Sooner than the interval: held back for exactly its rest, and every
    // report sooner still waits the same way (the limit holds).
    timing.advance(0.004);
    for (std::size_t held = 1; held <= 2; ++held) {
        source->report();
        ASSERT_TRUE(timing.waitForSleeps(held));
        EXPECT_NEAR(timing.sleeps()[held - 1], held == 1 ? 1.0 / 60 - 0.004 : 1.0 / 60, 1e-9);
        EXPECT_EQ(controller->cycleCount(), 2 + held) << "not before the interval is over";
        timing.release();
        ASSERT_TRUE(waitUntilParkedAfter(*controller, 3 + held));
    }
    ASSERT_TRUE(distributor->waitForFrames(5));
    EXPECT_EQ(distributor->frames().size(), 5u);
}

TEST_F(ReportPacingTest, ReportsWithinOneIntervalMergeIntoOneCycle) {
    auto controller = makeController(source);
    controller->start();
    ASSERT_TRUE(waitUntilParkedAfter(*controller, 1));
    source->report();
    ASSERT_TRUE(timing.waitForSleeps(1));  // held back: the clock has not moved
    source->report();
    source->report();
    timing.release();
    ASSERT_TRUE(waitUntilParkedAfter(*controller, 2)) << "three reports, one cycle";
    EXPECT_EQ(source->touchesAsked(), 2);
    EXPECT_EQ(timing.sleeps().size(), 1u);
}

TEST_F(ReportPacingTest, APacingChangeIsTakenWhileRunning) {
    source->streaming = true;  // a device that keeps reporting
    auto controller = makeController(source);
    controller->start();
    ASSERT_TRUE(timing.waitForSleeps(1));  // every next report waits for its interval
    defaults.setString(PrefKeyFramePacing, "fixed");
    EXPECT_EQ(controller->framePacing(), BVSettings::FramePacing::fixed);
    source->streaming = false;
    timing.release();
    // Fixed: touch 1 stays down, so the loop ticks without any report.
    for (std::size_t sleeps = 2; sleeps <= 4; ++sleeps) {
        ASSERT_TRUE(timing.waitForSleeps(sleeps));
        timing.release();
    }
    EXPECT_FALSE(controller->isParked());
}

// Idle, in both pacings: after the frame of the last lift the loop parks and
// sends nothing until a report; a report with nothing down runs one cycle
// that sends nothing and parks again.
class IdleTest : public PollingLoopTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IdleTest, NoCycleWhileIdleAndOneFrameForTheLastLift) {
    defaults.setString(PrefKeyFramePacing, GetParam());
    auto source = std::make_shared<ScriptedSource>(std::deque<std::vector<int>>{{1, 2}, {}});
    source->reportsWhileScripted = false;
    auto controller = makeController(source);
    timing.release(100);  // fixed ticks never hold the loop here
    timing.advance(1.0);
    controller->start();
    ASSERT_TRUE(distributor->waitForFrames(1));
    timing.advance(1.0);
    // The lift: reported, or found at the next tick while touches are down.
    if (std::string(GetParam()) == "reports") source->report();
    ASSERT_TRUE(distributor->waitForFrames(2));
    ASSERT_TRUE(waitUntilParkedAfter(*controller, 2)) << "parked after the lift, no idle cycles";
    for (std::uint64_t cycle = 3; cycle <= 4; ++cycle) {
        timing.advance(1.0);
        source->report();
        ASSERT_TRUE(waitUntilParkedAfter(*controller, cycle));
    }
    auto frames = distributor->frames();
    ASSERT_EQ(frames.size(), 2u) << "nothing while idle";
    EXPECT_EQ(labelsUnder(frames[0], kOrvaneTrackingDistributorDataNewTouchesKey), (std::vector<int>{1, 2}));
    EXPECT_TRUE(frames[1]->newTouches.empty());
    EXPECT_TRUE(frames[1]->updatedTouches.empty());
    EXPECT_EQ(frames[1]->endedTouches.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Pacings, IdleTest, ::testing::Values("reports", "fixed"));

// Velocities need the real time between the reports: paced by reports, the
// blobs of a cycle carry the time of the report it read.
TEST_F(ReportPacingTest, BlobsCarryTheTimeOfTheirReport) {
    auto controller = makeController(source);
    controller->start();
    ASSERT_TRUE(waitUntilParkedAfter(*controller, 1));
    timing.advance(1.0);
    const double before = platform::now();
    source->report();
    const double after = platform::now();
    ASSERT_TRUE(distributor->waitForFrames(2));
    const auto& blob = distributor->frames()[1]->updatedTouches.at(0);
    EXPECT_GE(blob->createdAt(), before);
    EXPECT_LE(blob->createdAt(), after);
    EXPECT_LT(blob->previousCreatedAt(), before);
}

// The rate a start uses, from the stored value and the registered fallback.
struct StartRateCase {
    const char* name;
    std::optional<platform::DefaultsValue> stored;
    std::optional<platform::DefaultsValue> fallback;
    double expectedFramesPerSecond;
};

class StartRateTest : public PollingLoopTest, public ::testing::WithParamInterface<StartRateCase> {};

TEST_P(StartRateTest, UsesAPositiveFiniteRate) {
    const auto& c = GetParam();
    if (c.fallback) defaults.registerDefaults({{PrefKeyFPS, *c.fallback}});
    if (c.stored) defaults.setObject(PrefKeyFPS, *c.stored);
    auto controller = makeController(nullptr);
    controller->start();
    ASSERT_TRUE(timing.waitForSleeps(1));
    EXPECT_DOUBLE_EQ(controller->updateInterval(), 1.0 / c.expectedFramesPerSecond);
    EXPECT_DOUBLE_EQ(timing.sleeps()[0], 1.0 / c.expectedFramesPerSecond);
}

using V = platform::DefaultsValue;
INSTANTIATE_TEST_SUITE_P(
    Cases, StartRateTest,
    ::testing::Values(StartRateCase{"Stored", V{120.0}, V{std::int64_t{60}}, 120},
                      StartRateCase{"StoredText", V{std::string("25")}, std::nullopt, 25},
                      StartRateCase{"Fraction", V{0.5}, std::nullopt, 0.5},
                      StartRateCase{"OnlyFallback", std::nullopt, V{std::int64_t{30}}, 30},
                      StartRateCase{"Nothing", std::nullopt, std::nullopt, 60},
                      StartRateCase{"ZeroUsesFallback", V{std::int64_t{0}}, V{std::int64_t{25}}, 25},
                      StartRateCase{"NegativeWithoutFallback", V{-5.0}, std::nullopt, 60},
                      StartRateCase{"TextUsesFallback", V{std::string("fast")}, V{50.0}, 50},
                      StartRateCase{"NaNTextUsesFallback", V{std::string("nan")}, V{40.0}, 40},
                      StartRateCase{"InfiniteTextUsesFallback", V{std::string("inf")}, V{40.0}, 40},
                      StartRateCase{"TooLargeForAFloat", V{1e39}, std::nullopt, 60},
                      StartRateCase{"AbsurdlyFast", V{1e9}, V{std::int64_t{60}}, 60},
                      StartRateCase{"AbsurdlySlow", V{1e-6}, V{std::int64_t{60}}, 60},
                      StartRateCase{"BadFallbackToo", V{std::int64_t{0}}, V{-1.0}, 60},
                      StartRateCase{"StoredBoolUsesFallback", V{true}, V{std::int64_t{45}}, 45},
                      StartRateCase{"BadTextFallback", std::nullopt, V{std::string("x")}, 60}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A source of several devices playing a script: each frame names, per device
// number in use, the labels it has down (a device missing from a frame has
// left). A new report follows each read while the script lasts.
class DeviceScriptedSource : public BVTouchInputSource {
public:
    using Frame = std::vector<std::pair<unsigned, std::vector<int>>>;
    explicit DeviceScriptedSource(std::deque<Frame> script) : _script(std::move(script)) {}
    bool isReceivingTouchData() override { return true; }
    OVBlobArray currentLabelizedTouches() override { return {}; }
    void readDeviceTouches(BVDeviceTouchesList& devices) override {
        bool more;
        {
            std::scoped_lock guard(_mutex);
            devices.clear();
            if (!_script.empty()) {
                for (const auto& [device, labels] : _script.front()) {
                    BVDeviceTouches& entry = devices.emplace_back();
                    entry.device = device;
                    for (int number : labels) {
                        auto blob = OVBlob::blobWithCenter(OVBlobPoint::pointWithX(static_cast<float>(number), 0));
                        blob->setLabel(OVBlobLabel::labelWithInteger(number));
                        entry.touches.push_back(blob);
                    }
                }
                _script.pop_front();
            }
            more = !_script.empty();
        }
        if (more) reportArrived();
    }

private:
    std::mutex _mutex;
    std::deque<Frame> _script;
};

struct SourceFrame {
    std::uint32_t source;
    std::vector<int> fresh, updated, ended;
    bool operator==(const SourceFrame&) const = default;
};

void PrintTo(const SourceFrame& f, std::ostream* os) {
    auto list = [&](const std::vector<int>& labels) {
        for (int label : labels) *os << label << ' ';
    };
    *os << "{source " << f.source << " new ";
    list(f.fresh);
    *os << "updated ";
    list(f.updated);
    *os << "ended ";
    list(f.ended);
    *os << '}';
}

class TouchScreensTest : public PollingLoopTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Two devices touched together, the second unplugged with its finger
    // down, then the first lifted.
    std::vector<SourceFrame> run() {
        defaults.setString(PrefKeyMultipleTouchScreens, GetParam());
        auto source = std::make_shared<DeviceScriptedSource>(std::deque<DeviceScriptedSource::Frame>{
            {{1, {1}}, {2, {2}}}, {{1, {1}}, {2, {2}}}, {{1, {1}}}, {{1, {}}}});
        auto controller = makeController(source);
        timing.release(100);
        controller->start();
        EXPECT_TRUE(distributor->waitForFrames(expectedFrameCount()));
        EXPECT_TRUE(waitUntilParkedAfter(*controller, 4));
        controller->stop();
        std::vector<SourceFrame> frames;
        for (const OVTrackingDataRef& data : distributor->frames()) {
            SourceFrame frame{data->source, labelsUnder(data, kOrvaneTrackingDistributorDataNewTouchesKey),
                              labelsUnder(data, kOrvaneTrackingDistributorDataUpdatedTouchesKey),
                              labelsUnder(data, kOrvaneTrackingDistributorDataEndedTouchesKey)};
            std::sort(frame.fresh.begin(), frame.fresh.end());
            std::sort(frame.updated.begin(), frame.updated.end());
            frames.push_back(frame);
        }
        return frames;
    }
    std::size_t expectedFrameCount() const { return std::string(GetParam()) == "sources" ? 7 : 4; }
};

// "sources": every device its own frames, under its number; the unplugged
// device's touch ends in one frame of its own source, the other device's
// touch goes on. "first" and "desktop": one stream (source 0) carrying both.
TEST_P(TouchScreensTest, EachDeviceIsASourceOfItsOwnOrAllShareOneStream) {
    const std::vector<SourceFrame> frames = run();
    if (std::string(GetParam()) == "sources") {
        EXPECT_EQ(frames, (std::vector<SourceFrame>{{1, {1}, {}, {}},
                                                    {2, {2}, {}, {}},
                                                    {1, {}, {1}, {}},
                                                    {2, {}, {2}, {}},
                                                    {1, {}, {1}, {}},
                                                    {2, {}, {}, {2}},
                                                    {1, {}, {}, {1}}}));
    } else {
        EXPECT_EQ(frames, (std::vector<SourceFrame>{{0, {1, 2}, {}, {}},
                                                    {0, {}, {1, 2}, {}},
                                                    {0, {}, {1}, {2}},
                                                    {0, {}, {}, {1}}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TouchScreensTest, ::testing::Values("first", "desktop", "sources"));

} // namespace
