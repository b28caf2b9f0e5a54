#pragma once

#include "alarm.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class IntervalTimer;

// The one clock under the game's timer controls. Each timer keeps its own
// period and phase; the clock keeps them all on one schedule and one alarm:
//   - ticks that fall due at the same instant are delivered in one wake-up,
//     in the order the timers were added (reel 1, 2, 3), each still through
//     its own timer's tick signal and handler, one after the other;
//   - the alarm is armed at the instant a tick falls due, not at a wait
//     counted from whenever the loop last ran, so ticks do not drift;
//   - a tick is never lost: ticks that a stalled event loop missed are
//     delivered, in time order, as soon as it runs again.
class ReelClock : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    // Timers restarted together, as Start restarts all three, begin their
    // periods microseconds apart. Ticks due within this much of the first of
    // them are one instant of the schedule, which comes when the last is due.
    static constexpr std::chrono::milliseconds kSameInstant{1};

    // The clock rings by `alarm` and tells the time by it.
    explicit ReelClock(std::unique_ptr<Alarm> alarm, QObject *parent = nullptr);

    Clock::time_point now() const { return m_alarm->now(); }

    // Takes `timer` onto the clock, after those already on it.
    void add(IntervalTimer *timer);

    // Ticks `timer` every `period`, the first one period after `start`. A
    // period of zero or less cancels it.
    void schedule(IntervalTimer *timer, Clock::time_point start, Clock::duration period);
    // No more ticks for `timer` until it is scheduled again.
    void cancel(IntervalTimer *timer);

    // When the next instant falls due, if any tick is scheduled: the time of
    // the last of the ticks that it delivers together.
    std::optional<Clock::time_point> nextDue() const;

    // Delivers every tick due by `now`, instant by instant, as the clock does
    // when its alarm rings, with the time that the alarm tells.
    void deliverDue(Clock::time_point now);

private:
    struct Entry {
        QPointer<IntervalTimer> timer;
        bool scheduled = false;
        Clock::time_point due;
        Clock::duration period{};
    };

    // The ticks that come together next: due from `first` to `last`.
    struct Instant {
        Clock::time_point first;
        Clock::time_point last;
    };

    Entry *entryFor(const IntervalTimer *timer);
    std::optional<Instant> nextInstant() const;
    void rearm();

    std::unique_ptr<Alarm> m_alarm;
    std::vector<Entry> m_entries;
    bool m_delivering = false;
};
