#pragma once
// Turns a scenario into the library's actions over scenario time: plugs,
// unplugs and, per device at its rate, touch reports. While any slot of a
// device is down it reports every tick (TE_TOUCH_DOWN in a slot's first report,
// TE_TOUCHING after it, TE_TOUCH_UP in the report where it lifts); when nothing
// is down it sends one report with an empty mask and then stays silent.
// A device with recorded reports ("reports=recorded") reports instead once at
// the time of each of its events, after every event of that instant (and
// 1 ms later again while a slot still has a state to say, a touch that went
// down and up at one instant), and never sends the empty report.
//
// Not synchronised: the simulator calls it under its own lock.

#include "nwsim/NWSimScenario.h"

#include <array>
#include <limits>
#include <map>
#include <vector>

struct NWSimAction {
    enum class Kind { Plug, Unplug, Report };
    Kind kind = Kind::Report;
    uint32_t device = 0;
    NWDeviceInfo info{};          // Plug
    uint32_t touches = 0;         // Report: mask
    std::array<NWTouchPoint, 32> points{};  // Report: by slot
};

class NWSimScenarioPlayer {
public:
    explicit NWSimScenarioPlayer(NWSimScenario scenario);

    // Scenario time of the next action, or infinity when nothing more happens.
    double nextDueTime() const;
    // Runs the scenario up to time `until`, appending the actions due. With
    // `dropLateTicks`, reports that are far behind `until` are coalesced into
    // the latest one (a real-time player that was held up does not burst).
    void advanceTo(double until, std::vector<NWSimAction>& actions, bool dropLateTicks);
    double time() const { return _time; }

private:
    struct Slot {
        enum class State { Free, Down, Touching, Lifting } state = State::Free;
        bool liftAfterFirstReport = false;  // went up before its first report
        bool downAfterLift = false;         // went down again before its lift was reported
        float x = 0, y = 0;                 // position, or glide start
        float toX = 0, toY = 0;
        double glideFrom = 0, glideUntil = 0;  // glide when glideUntil > glideFrom
        float restartX = 0, restartY = 0;
    };
    struct Track {
        double rate = 100;
        bool recorded = false;
        double reportAt = std::numeric_limits<double>::infinity();  // recorded: the next report's time
        uint64_t tick = 0;  // index of the next report tick (time tick / rate)
        bool emptyReportDue = true;
        std::array<Slot, 32> slots{};
    };

    bool wantsReport(const Track& track) const;
    double tickTime(const Track& track) const {
        return track.recorded ? track.reportAt : static_cast<double>(track.tick) / track.rate;
    }
    void wake(Track& track, double at);
    void apply(const NWSimScenarioEvent& event, double at, std::vector<NWSimAction>& actions);
    void restartLoop(double at, std::vector<NWSimAction>& actions);
    void report(uint32_t device, Track& track, std::vector<NWSimAction>& actions);
    static void position(const Slot& slot, double at, float& x, float& y);

    NWSimScenario _scenario;
    std::map<uint32_t, Track> _tracks;
    size_t _nextEvent = 0;
    double _loopStart = 0;  // scenario time at which the current loop began
    double _time = 0;
};
