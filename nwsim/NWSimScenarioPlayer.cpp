/*
 * Steps a scenario through time and appends the resulting plugs, unplugs and touch reports, in
 * time order, to the caller's vector. advanceTo drives it: it takes whichever comes first, the
 * next event or the earliest report due, until both lie beyond the requested time. Events change
 * the slots of a device's Track through apply; report turns the slots into a packet and moves them
 * on. A slot thus goes from Free through Down, Touching and Lifting back to Free, and its state
 * says what the next report will show.
 */
#include "nwsim/NWSimScenarioPlayer.h"

#include <cmath>

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kMaxLag = 0.1;  // seconds a real-time player may fall behind before it coalesces
using Kind = NWSimScenarioEvent::Kind;
} // namespace

NWSimScenarioPlayer::NWSimScenarioPlayer(NWSimScenario scenario) : _scenario(std::move(scenario)) {
    auto track = [this](const NWSimDeviceSetup& setup) {
        Track& made = _tracks[setup.id];
        made.rate = setup.rate;
        made.recorded = setup.recordedReports;
    };
    for (const auto& setup : _scenario.devices) track(setup);
    // The first setup seen for an id decides its rate and report style; a later plug line with
    // other values does not change the track.
    for (const auto& event : _scenario.events)
        if (event.kind == Kind::Plug && !_tracks.count(event.device)) track(event.setup);
}

bool NWSimScenarioPlayer::wantsReport(const Track& track) const {
    if (track.recorded) return track.reportAt < kInfinity;
    // The flag starts out true, so a device with a rate owes one empty report at tick 0, before
    // its first touch.
    if (track.emptyReportDue) return true;
    for (const auto& slot : track.slots)
        if (slot.state != Slot::State::Free) return true;
    return false;
}

double NWSimScenarioPlayer::nextDueTime() const {
    double due = _nextEvent < _scenario.events.size() ? _loopStart + _scenario.events[_nextEvent].time : kInfinity;
    for (const auto& [id, track] : _tracks)
        if (wantsReport(track)) due = std::min(due, tickTime(track));
    return due;
}

// A silent device's tick index lags behind; bring it to the first tick at or
// after `at`, so that its next report is on its own grid and not in the past.
void NWSimScenarioPlayer::wake(Track& track, double at) {
    if (track.recorded) {
        track.reportAt = std::min(track.reportAt, at);
        return;
    }
    if (wantsReport(track)) return;
    // The small subtraction absorbs rounding: 0.07 * 100 comes out slightly above 7, and a bare
    // ceil would skip to tick 8.
    auto first = static_cast<uint64_t>(std::ceil(at * track.rate - 1e-9));
    if (first > track.tick) track.tick = first;
}

void NWSimScenarioPlayer::advanceTo(double until, std::vector<NWSimAction>& actions, bool dropLateTicks) {
    // At 100 reports per second and `until` 5.005, ticks before 4.905 are skipped and the index
    // jumps to 491. No touch state is lost, since slots advance in report and not with the tick.
    // Recorded devices keep their own times.
    if (dropLateTicks) {
        for (auto& [id, track] : _tracks)
            if (!track.recorded && tickTime(track) < until - kMaxLag)
                track.tick = static_cast<uint64_t>(std::ceil((until - kMaxLag) * track.rate));
    }
    for (;;) {
        double eventTime = _nextEvent < _scenario.events.size() ? _loopStart + _scenario.events[_nextEvent].time : kInfinity;
        Track* dueTrack = nullptr;
        uint32_t dueDevice = 0;
        for (auto& [id, track] : _tracks) {
            if (wantsReport(track) && (dueTrack == nullptr || tickTime(track) < tickTime(*dueTrack))) {
                dueTrack = &track;
                dueDevice = id;
            }
        }
        double tickAt = dueTrack ? tickTime(*dueTrack) : kInfinity;
        if (std::min(eventTime, tickAt) > until) break;
        if (eventTime <= tickAt) {
            // Events come before a report of the same instant, so a touch that
            // goes down at a tick's time is already in that tick's report.
            const NWSimScenarioEvent event = _scenario.events[_nextEvent++];
            apply(event, eventTime, actions);
        } else {
            _time = tickAt;
            report(dueDevice, *dueTrack, actions);
        }
    }
    // The time moves on even if nothing was due, because NWSimulator::advanceScenario adds its
    // next step to it.
    _time = std::max(_time, until);
}

void NWSimScenarioPlayer::apply(const NWSimScenarioEvent& event, double at, std::vector<NWSimAction>& actions) {
    _time = at;
    if (event.kind == Kind::Loop) return restartLoop(at, actions);
    if (event.kind == Kind::Plug || event.kind == Kind::Unplug) {
        NWSimAction action;
        action.kind = event.kind == Kind::Plug ? NWSimAction::Kind::Plug : NWSimAction::Kind::Unplug;
        action.device = event.device;
        action.info = event.setup.info;
        actions.push_back(action);
        return;
    }
    Track& track = _tracks[event.device];
    // Must come before the slot changes: wake reads the slots to see whether the device was
    // silent. After a Down it would find it busy and leave its old tick in the past.
    wake(track, at);
    Slot& slot = track.slots[event.slot];
    float x = 0, y = 0;
    switch (event.kind) {
    case Kind::Down:
        if (slot.state == Slot::State::Free) {
            slot = Slot{};
            slot.state = Slot::State::Down;
            slot.x = event.x, slot.y = event.y;
        } else if (slot.state == Slot::State::Lifting) {
            // The new position waits aside because the report of the lift still needs the old one.
            slot.downAfterLift = true;
            slot.restartX = event.x, slot.restartY = event.y;
        } else {
            slot.x = event.x, slot.y = event.y, slot.glideUntil = slot.glideFrom = 0;
        }
        break;
    case Kind::Move:
        if (slot.state != Slot::State::Down && slot.state != Slot::State::Touching) break;
        // A move during a glide starts from where the touch is now: halfway from x 0 to 100, the
        // new glide begins at 50.
        position(slot, at, x, y);
        slot.x = x, slot.y = y;
        slot.toX = event.x, slot.toY = event.y;
        slot.glideFrom = at;
        slot.glideUntil = at + event.over;
        if (event.over <= 0) slot.x = event.x, slot.y = event.y, slot.glideUntil = slot.glideFrom = 0;
        break;
    case Kind::Up:
        // The slot stays Down so that a short tap is still reported as down and then up. An Up
        // while Lifting cancels a second touch that was not reported yet.
        if (slot.state == Slot::State::Down) slot.liftAfterFirstReport = true;
        else if (slot.state == Slot::State::Touching) slot.state = Slot::State::Lifting;
        else if (slot.state == Slot::State::Lifting) slot.downAfterLift = false;
        break;
    default:
        break;
    }
}

// Everything down lifts (a touch never reported just vanishes), devices of the
// scenario's start are plugged again if they went away, and time starts over.
void NWSimScenarioPlayer::restartLoop(double at, std::vector<NWSimAction>& actions) {
    for (auto& [id, track] : _tracks) {
        wake(track, at);
        for (auto& slot : track.slots) {
            slot.downAfterLift = false;
            if (slot.state == Slot::State::Touching) slot.state = Slot::State::Lifting;
            else if (slot.state == Slot::State::Down) slot.state = Slot::State::Free;
        }
    }
    // NWSimulator::plug ignores ids that are still present, so these actions cause no second
    // connect event.
    for (const auto& setup : _scenario.devices) {
        NWSimAction plug;
        plug.kind = NWSimAction::Kind::Plug;
        plug.device = setup.id;
        plug.info = setup.info;
        actions.push_back(plug);
    }
    _loopStart = at;
    // Events sorted after the loop line are not reached. With a loop at 10 s, an event at 2 s
    // comes again at 12 s and 22 s.
    _nextEvent = 0;
}

void NWSimScenarioPlayer::position(const Slot& slot, double at, float& x, float& y) {
    if (slot.glideUntil <= slot.glideFrom || at >= slot.glideUntil) {
        bool glided = slot.glideUntil > slot.glideFrom;
        x = glided ? slot.toX : slot.x;
        y = glided ? slot.toY : slot.y;
        return;
    }
    // Gliding from x 100 to 300 between 1 s and 2 s, at 1.25 s f is 0.25 and x is 150.
    double f = (at - slot.glideFrom) / (slot.glideUntil - slot.glideFrom);
    x = static_cast<float>(slot.x + (slot.toX - slot.x) * f);
    y = static_cast<float>(slot.y + (slot.toY - slot.y) * f);
}

void NWSimScenarioPlayer::report(uint32_t device, Track& track, std::vector<NWSimAction>& actions) {
    NWSimAction action;
    action.kind = NWSimAction::Kind::Report;
    action.device = device;
    for (uint32_t i = 0; i < 32; ++i) {
        Slot& slot = track.slots[i];
        if (slot.state == Slot::State::Free) continue;
        action.touches |= 1u << i;
        NWTouchPoint& point = action.points[i];
        position(slot, _time, point.touchPos.x, point.touchPos.y);
        point.touchEventType = slot.state == Slot::State::Down ? TE_TOUCH_DOWN
                             : slot.state == Slot::State::Touching ? TE_TOUCHING : TE_TOUCH_UP;
        // Advance each slot to what its next report will say.
        if (slot.state == Slot::State::Down) {
            slot.state = slot.liftAfterFirstReport ? Slot::State::Lifting : Slot::State::Touching;
        } else if (slot.state == Slot::State::Lifting) {
            if (slot.downAfterLift) {
                float x = slot.restartX, y = slot.restartY;
                slot = Slot{};
                slot.state = Slot::State::Down;
                slot.x = x, slot.y = y;
            } else {
                slot = Slot{};
            }
        }
    }
    // A report with touches owes another. Once the last touch has lifted, the next tick sends an
    // empty mask, clears the flag and silences the device.
    track.emptyReportDue = action.touches != 0;
    ++track.tick;
    if (track.recorded) {
        bool more = false;
        for (const auto& slot : track.slots)
            more = more || slot.state == Slot::State::Down || slot.state == Slot::State::Lifting;
        // A down and up both at 2.000 s are reported at 2.000 and 2.001 s.
        track.reportAt = more ? _time + 0.001 : kInfinity;
    }
    actions.push_back(action);
}
