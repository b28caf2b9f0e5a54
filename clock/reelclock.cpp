#include "reelclock.h"

#include "intervaltimer.h"

#include <QLoggingCategory>

// What keeps the reels' time, for whoever looks into late ticks:
// QT_LOGGING_RULES="stop.clock.debug=true".
Q_LOGGING_CATEGORY(lcClock, "stop.clock", QtWarningMsg)

ReelClock::ReelClock(std::unique_ptr<Alarm> alarm, QObject *parent)
    : QObject(parent),
      m_alarm(std::move(alarm))
{
    qCDebug(lcClock, "The reels ring by %s.",
            m_alarm->kind() == Alarm::Kind::Kernel ? "the kernel's timer" : "the toolkit's timer");
    connect(m_alarm.get(), &Alarm::rang, this, [this] { deliverDue(m_alarm->now()); });
}

void ReelClock::add(IntervalTimer *timer)
{
    if (!entryFor(timer))
        m_entries.push_back({timer});
}

ReelClock::Entry *ReelClock::entryFor(const IntervalTimer *timer)
{
    for (Entry &e : m_entries) {
        if (e.timer == timer)
            return &e;
    }
    return nullptr;
}

void ReelClock::schedule(IntervalTimer *timer, Clock::time_point start, Clock::duration period)
{
    if (period <= Clock::duration::zero()) {
        cancel(timer);
        return;
    }
    add(timer);
    Entry *e = entryFor(timer);
    e->scheduled = true;
    e->due = start + period;
    e->period = period;
    rearm();
}

void ReelClock::cancel(IntervalTimer *timer)
{
    if (Entry *e = entryFor(timer))
        e->scheduled = false;
    rearm();
}

std::optional<ReelClock::Instant> ReelClock::nextInstant() const
{
    std::optional<Instant> next;
    for (const Entry &e : m_entries) {
        if (e.scheduled && e.timer && (!next || e.due < next->first))
            next = Instant{e.due, e.due};
    }
    // The ticks due within kSameInstant of the first come with it, when the
    // last of them is due, so that none of them comes before its own time.
    if (next) {
        for (const Entry &e : m_entries) {
            if (e.scheduled && e.timer && e.due > next->last && e.due <= next->first + kSameInstant)
                next->last = e.due;
        }
    }
    return next;
}

std::optional<ReelClock::Clock::time_point> ReelClock::nextDue() const
{
    if (const auto next = nextInstant())
        return next->last;
    return std::nullopt;
}

void ReelClock::deliverDue(Clock::time_point now)
{
    // A tick handler may start, stop or add timers; the entries are looked up
    // afresh after every tick, and the alarm is armed once, at the end.
    const bool outermost = !m_delivering;
    m_delivering = true;
    for (auto instant = nextInstant(); instant && instant->last <= now; instant = nextInstant()) {
        const Clock::time_point end = instant->first + kSameInstant;
        // By index: a handler that adds a timer may move the entries.
        for (size_t i = 0; i < m_entries.size(); ++i) { // NOLINT(modernize-loop-convert)
            Entry &e = m_entries[i];
            if (!e.scheduled || !e.timer || e.due > end)
                continue;
            e.due += e.period;
            Q_EMIT e.timer->tick();
        }
    }
    if (outermost) {
        m_delivering = false;
        rearm();
    }
}

void ReelClock::rearm()
{
    if (m_delivering)
        return;
    if (const auto next = nextDue())
        m_alarm->arm(*next);
    else
        m_alarm->disarm();
}
