#pragma once

#include "form1.h"
#include "intervaltimer.h"
#include "reelclock.h"

#include <QTest>

#include <array>
#include <functional>

// Plays the part of an ideal clock for a Form1: delivers a reel's tick only
// while that reel's timer is ticking, as the event loop would.
struct ReelDriver {
    Form1 &form;

    IntervalTimer *timer(int reel) const
    {
        return std::array<IntervalTimer *, 3>{form.Timer1, form.Timer2, form.Timer3}[reel - 1];
    }

    // The window's own clock would tick the reels too, whenever the event
    // loop runs after their time has come, as a slow run (a sanitizer
    // build, a busy machine) lets it. It is held back: every tick comes from
    // here, and the timers still count as ticking.
    void holdRealClock() const
    {
        ReelClock *clock = form.Timer1->clock();
        if (!clock->nextDue())
            return;
        for (int r = 1; r <= 3; ++r)
            clock->cancel(timer(r));
    }

    bool tick(int reel) const
    {
        if (!timer(reel)->isTicking())
            return false;
        holdRealClock();
        switch (reel) {
        case 1:
            form.Timer1_Timer();
            break;
        case 2:
            form.Timer2_Timer();
            break;
        default:
            form.Timer3_Timer();
            break;
        }
        return true;
    }

    // Delivers, in time order, every tick due in (fromMs, toMs] after a press of
    // Start made at 0, with ticks exactly on their periods.
    void advance(int fromMs, int toMs) const
    {
        static constexpr std::array<int, 3> kPeriods{100, 150, 200};
        for (int t = fromMs + 1; t <= toMs; ++t) {
            for (int reel = 1; reel <= 3; ++reel) {
                if (t % kPeriods[reel - 1] == 0)
                    tick(reel);
            }
        }
    }

    std::array<int, 3> shown() const { return {form.Shown1, form.Shown2, form.Shown3}; }
    std::array<int, 3> counts() const { return {form.Count1, form.Count2, form.Count3}; }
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
