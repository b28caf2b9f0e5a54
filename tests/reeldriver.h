#pragma once

#include "alarm.h"
#include "form1.h"
#include "intervaltimer.h"
#include "reelclock.h"

#include <QPushButton>
#include <QTest>

#include <array>
#include <chrono>
#include <optional>

// One of the window's three reels, as the tests see it: its tick source and
// the handler of its ticks, its face, its STOP button, and the two fields of
// the window that belong to it.
struct Reel {
    IntervalTimer *timer;
    void (Form1::*tick)();
    PictureView *face;
    QPushButton *stop;
    qint16 &count;
    qint16 &shown;
};

// Reels 1, 2 and 3 of `form`, in this order.
inline std::array<Reel, 3> reelsOf(Form1 &form)
{
    return {{
        {form.Timer1, &Form1::Timer1_Timer, form.Image1, form.Command2, form.Count1, form.Shown1},
        {form.Timer2, &Form1::Timer2_Timer, form.Image2, form.Command3, form.Count2, form.Shown2},
        {form.Timer3, &Form1::Timer3_Timer, form.Image3, form.Command4, form.Count3, form.Shown3},
    }};
}

// An alarm that rings only when the test moves its time on, on a clock that
// stands still until then.
class ManualAlarm : public Alarm
{
public:
    // Like the portable alarm, it is rung from the event loop's thread, by
    // whoever moves its time on.
    Kind kind() const override { return Kind::Portable; }
    Clock::time_point now() const override { return m_now; }
    void arm(Clock::time_point instant) override { m_instant = instant; }
    void disarm() override { m_instant.reset(); }

    std::optional<Clock::time_point> armedAt() const { return m_instant; }

    // Moves the time on to `until`, ringing at each instant that is armed on
    // the way, as the event loop would: the time stands at the instant while
    // it rings.
    void runUntil(Clock::time_point until)
    {
        while (m_instant && *m_instant <= until) {
            m_now = std::max(m_now, *m_instant);
            m_instant.reset();
            Q_EMIT rang();
        }
        m_now = std::max(m_now, until);
    }

private:
    Clock::time_point m_now = Clock::now();
    std::optional<Clock::time_point> m_instant;
};

// A game window whose reels' clock moves only when the test moves it. It
// keeps the alarm that it gave the window, and the instant of the last press
// of Start on that alarm's clock: the instant from which every turning
// reel's period counts, as the clock stands still while Start is handled.
class ManualForm1 : public Form1
{
public:
    explicit ManualForm1(const Choices &choices = {})
        : ManualForm1(new ManualAlarm, choices)
    {
    }

    ManualAlarm &alarm() const { return *m_alarm; }
    ManualAlarm::Clock::time_point lastStart() const { return m_lastStart; }

private:
    // The window owns the alarm; this keeps a pointer to it.
    ManualForm1(ManualAlarm *alarm, const Choices &choices)
        : Form1(std::unique_ptr<Alarm>(alarm), choices),
          m_alarm(alarm)
    {
        QObject::connect(Command1, &QPushButton::clicked, this,
                         [this] { m_lastStart = m_alarm->now(); });
    }

    ManualAlarm *m_alarm;
    ManualAlarm::Clock::time_point m_lastStart;
};

// Drives the reels of a ManualForm1: either through its clock, from the alarm
// through the timers to the handlers, or one tick of one reel at a time,
// delivered only while that reel's timer is ticking, as the event loop would.
struct ReelDriver {
    ManualForm1 &form;

    Reel reel(int number) const { return reelsOf(form)[size_t(number - 1)]; }
    IntervalTimer *timer(int number) const { return reel(number).timer; }

    bool tick(int number) const
    {
        if (!timer(number)->isTicking())
            return false;
        (form.*reel(number).tick)();
        return true;
    }

    // Moves the clock on to `ms` after the last press of Start, which every
    // turning reel's period counts from: each tick due by then comes from the
    // alarm, in time order.
    void advanceTo(int ms) const
    {
        form.alarm().runUntil(form.lastStart() + std::chrono::milliseconds(ms));
    }

    std::array<int, 3> shown() const
    {
        std::array<int, 3> s{};
        for (int r = 1; r <= 3; ++r)
            s[size_t(r - 1)] = reel(r).shown;
        return s;
    }
    std::array<int, 3> counts() const
    {
        std::array<int, 3> c{};
        for (int r = 1; r <= 3; ++r)
            c[size_t(r - 1)] = reel(r).count;
        return c;
    }
};

// One row per reel, in a column named "reel", for a test that does the same
// to each of the three.
inline void addReelRows()
{
    QTest::addColumn<int>("reel");
    QTest::newRow("reel 1") << 1;
    QTest::newRow("reel 2") << 2;
    QTest::newRow("reel 3") << 3;
}
