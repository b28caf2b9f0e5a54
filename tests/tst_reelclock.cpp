// The clock under the three timer controls: ticks that fall due at the same
// instant arrive in one wake-up and in reel order, on the ideal schedule, with
// none lost when the event loop stalls; and both of its alarms, the kernel's
// and the portable one, ring when their instant has come.
//
// The schedule is driven with chosen clock readings; the alarms are armed at
// instants already past, so nothing here waits for time to pass. The clock
// needs nothing of the toolkit's GUI: without it, a run under faketime (see
// CMakeLists.txt) leaves the machine's font caches alone, which fontconfig
// would otherwise write anew for the faked date, under the other tests' feet.

#include "alarm.h"
#include "design.h"
#include "intervaltimer.h"
#include "reelclock.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using Clock = ReelClock::Clock;

namespace {

using design::kPeriodsMs;

// Three timers on one clock, as the game window has them, with every tick
// recorded as the number of its reel.
struct ThreeReels {
    ReelClock clock;
    std::array<std::unique_ptr<IntervalTimer>, 3> timers;
    std::vector<int> ticks;

    explicit ThreeReels(Alarm::Kind kind)
        : clock(Alarm::create(kind))
    {
        for (int reel = 0; reel < 3; ++reel) {
            timers[reel] = std::make_unique<IntervalTimer>(&clock, nullptr);
            QObject::connect(timers[reel].get(), &IntervalTimer::tick, &clock,
                             [this, reel] { ticks.push_back(reel + 1); });
        }
    }

    // Delivers the ticks due by `now`: how many came.
    int deliver(Clock::time_point now)
    {
        const size_t before = ticks.size();
        clock.deliverDue(now);
        return int(ticks.size() - before);
    }

    // As Start does it: one reel after the other, microseconds apart.
    void startAll(Clock::time_point at)
    {
        for (int reel = 0; reel < 3; ++reel)
            clock.schedule(timers[reel].get(), at + reel * 3us,
                           std::chrono::milliseconds(kPeriodsMs[reel]));
    }
};

// When the clock's next tick falls due; the end of time if none is scheduled.
Clock::time_point nextDue(const ReelClock &clock)
{
    return clock.nextDue().value_or(Clock::time_point::max());
}

// The reels that tick at `ms` after a common start, with ticks exactly on
// their periods, in reel order.
std::vector<int> idealTicksAt(int ms)
{
    std::vector<int> reels;
    for (int reel = 0; reel < 3; ++reel) {
        if (ms > 0 && ms % kPeriodsMs[reel] == 0)
            reels.push_back(reel + 1);
    }
    return reels;
}

} // namespace

class TestReelClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ringing exactly when the clock asks: every wake-up delivers the ticks of
    // one instant of the ideal schedule, all of them and in reel order, and
    // there are as many wake-ups as distinct instants (8 in every 600 ms).
    void test_oneWakeUpPerInstantInReelOrder()
    {
        ThreeReels reels(Alarm::Kind::Portable);
        const Clock::time_point t0 = Clock::now();
        reels.startAll(t0);
        int wakeUps = 0;
        for (int ms = 1; ms <= 2400; ++ms) {
            const std::vector<int> expected = idealTicksAt(ms);
            const Clock::time_point next = nextDue(reels.clock);
            const Clock::time_point ideal = t0 + std::chrono::milliseconds(ms);
            if (expected.empty()) {
                QVERIFY2(next > ideal, qPrintable(QString::number(ms)));
                continue;
            }
            QVERIFY2(
                next >= ideal && next < ideal + 1ms,
                qPrintable(QStringLiteral("the alarm is armed at the tick due at %1 ms").arg(ms)));
            reels.ticks.clear();
            ++wakeUps;
            QCOMPARE(reels.deliver(next), int(expected.size()));
            QCOMPARE(reels.ticks, expected);
        }
        QCOMPARE(wakeUps, 4 * 8);
    }

    // Reels started microseconds apart make one instant where their ticks
    // meet, and it comes when the last of them is due: none comes early.
    void test_anInstantComesWhenItsLastTickIsDue()
    {
        ThreeReels reels(Alarm::Kind::Portable);
        const Clock::time_point t0 = Clock::now();
        reels.startAll(t0); // reel 2 from 3 us after reel 1, reel 3 from 6 us after
        QCOMPARE(reels.deliver(t0 + 599ms), 5 + 3 + 2);
        reels.ticks.clear();
        QCOMPARE(nextDue(reels.clock), t0 + 600ms + 6us);
        QCOMPARE(reels.deliver(t0 + 600ms + 5us), 0);
        QCOMPARE(reels.deliver(t0 + 600ms + 6us), 3);
        QCOMPARE(reels.ticks, (std::vector<int>{1, 2, 3}));
    }

    // A loop that stalls for a second misses no tick: they all come as soon
    // as it runs, in time order and, at each instant, in reel order.
    void test_aStalledLoopLosesNoTick()
    {
        ThreeReels reels(Alarm::Kind::Portable);
        const Clock::time_point t0 = Clock::now();
        reels.startAll(t0);
        std::vector<int> expected;
        for (int ms = 1; ms <= 1000; ++ms) {
            for (const int reel : idealTicksAt(ms))
                expected.push_back(reel);
        }
        QCOMPARE(reels.deliver(t0 + 1000ms + 500us), 10 + 6 + 5);
        QCOMPARE(reels.ticks, expected);
        // ...and the schedule goes on from there, not from the late delivery.
        QCOMPARE(nextDue(reels.clock), t0 + 3us + 1050ms); // reel 2, its seventh period on
    }

    // A handler may stop another reel in the middle of an instant: that reel
    // then does not tick, although it was due.
    void test_aReelStoppedByAnEarlierTickOfTheSameInstantDoesNotTick()
    {
        ThreeReels reels(Alarm::Kind::Portable);
        const Clock::time_point t0 = Clock::now();
        reels.startAll(t0);
        QCOMPARE(reels.deliver(t0 + 250ms), 4);
        reels.ticks.clear();
        // At 300 ms reels 1 and 2 are both due; reel 1's tick stops reel 2.
        QObject::connect(reels.timers[0].get(), &IntervalTimer::tick, &reels.clock,
                         [&reels] { reels.clock.cancel(reels.timers[1].get()); });
        QCOMPARE(reels.deliver(t0 + 300ms + 10us), 1);
        QCOMPARE(reels.ticks, (std::vector<int>{1}));
    }

    // Starting a timer again counts its period from the new start.
    void test_aNewStartCountsFromItself()
    {
        ThreeReels reels(Alarm::Kind::Portable);
        const Clock::time_point t0 = Clock::now();
        reels.clock.schedule(reels.timers[0].get(), t0, 100ms);
        QCOMPARE(reels.deliver(t0 + 250ms), 2);
        reels.clock.schedule(reels.timers[0].get(), t0 + 250ms, 100ms);
        QCOMPARE(nextDue(reels.clock), t0 + 350ms);
        QCOMPARE(reels.deliver(t0 + 349ms), 0);
        QCOMPARE(reels.deliver(t0 + 350ms), 1);
        reels.clock.cancel(reels.timers[0].get());
        QCOMPARE(nextDue(reels.clock), Clock::time_point::max());
    }

    void test_theBestAlarmIsTheKernelsOnLinux()
    {
        QCOMPARE(Alarm::create()->kind(), Alarm::bestKind());
#ifdef Q_OS_LINUX
        QCOMPARE(Alarm::bestKind(), Alarm::Kind::Kernel);
#else
        QCOMPARE(Alarm::bestKind(), Alarm::Kind::Portable);
#endif
    }

    // Both alarms, each through the event loop.
    void alarmKinds()
    {
        QTest::addColumn<Alarm::Kind>("kind");
        QTest::newRow("the kernel's alarm") << Alarm::Kind::Kernel;
        QTest::newRow("the portable alarm") << Alarm::Kind::Portable;
    }

    void test_anAlarmRingsOnceForAnInstantPastAndNotAfterRearming_data() { alarmKinds(); }
    void test_anAlarmRingsOnceForAnInstantPastAndNotAfterRearming()
    {
        QFETCH(Alarm::Kind, kind);
        const std::unique_ptr<Alarm> alarm = Alarm::create(kind);
        QCOMPARE(alarm->kind(), kind == Alarm::Kind::Kernel ? Alarm::bestKind() : kind);
        QSignalSpy rang(alarm.get(), &Alarm::rang);

        // Re-armed for an hour from now, or disarmed, before the loop ran: no ring.
        alarm->arm(Clock::now() - 1ms);
        alarm->arm(Clock::now() + 1h);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        alarm->arm(Clock::now() - 1ms);
        alarm->disarm();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rang.count(), 0);

        alarm->arm(Clock::now() - 1ms);
        QVERIFY(rang.wait(10'000));
        QCoreApplication::processEvents();
        QCOMPARE(rang.count(), 1);
    }

    // The clock on a real alarm: ticks already due arrive through the event
    // loop, in time order, and the alarm is armed again for the next one.
    void test_aClockOnARealAlarmDeliversWhatIsDue_data() { alarmKinds(); }
    void test_aClockOnARealAlarmDeliversWhatIsDue()
    {
        QFETCH(Alarm::Kind, kind);
        ThreeReels reels(kind);
        const Clock::time_point t0 = Clock::now() - 300ms - 100us;
        reels.startAll(t0);
        QTRY_COMPARE_WITH_TIMEOUT(reels.ticks.size(), size_t(3 + 2 + 1), 10'000);
        QCOMPARE(reels.ticks, (std::vector<int>{1, 2, 1, 3, 1, 2}));
        // Started again, to tick first an hour from now: nothing more comes.
        for (int reel = 0; reel < 3; ++reel)
            reels.clock.schedule(reels.timers[reel].get(), Clock::now() + 1h, 100ms);
        QCoreApplication::processEvents();
        QCOMPARE(reels.ticks.size(), size_t(6));
    }
};

QTEST_GUILESS_MAIN(TestReelClock)
#include "tst_reelclock.moc"
