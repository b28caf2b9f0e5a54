#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>

// Wakes the event loop once, at an instant of the steady clock, and tells the
// time on that clock. The reel clock keeps one armed at its next tick, and
// counts its timers' periods from the time that it tells.
//
// Two kinds stand behind this one interface in the program:
//   - Kernel: a kernel timer armed for the wait until the instant (timerfd
//     on Linux). It rings within microseconds of the instant.
//   - Portable: the toolkit's own timer, on every platform. The toolkit
//     counts whole milliseconds and rounds every wait up; the alarm asks to
//     be woken a little before the instant and waits out the rest awake, so
//     it rings at most about a millisecond after the instant, half of the
//     time within half of one, and never before it.
class Alarm : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    enum class Kind : std::uint8_t { Kernel, Portable };

    // The kernel's where the platform has one, the portable one otherwise.
    static Kind bestKind();

    // An alarm of the kind asked for; the portable kind where the platform
    // has no kernel alarm.
    static std::unique_ptr<Alarm> create(Kind kind = bestKind());

    virtual Kind kind() const = 0;

    // The time now, on the clock that the alarm rings by.
    virtual Clock::time_point now() const { return Clock::now(); }

    // Rings once at `instant`, replacing any instant armed before. An
    // instant already past rings as soon as the event loop runs.
    virtual void arm(Clock::time_point instant) = 0;
    virtual void disarm() = 0;

Q_SIGNALS:
    void rang();
};
