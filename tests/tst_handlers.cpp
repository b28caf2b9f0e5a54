// The game's rules, driven through the real window: buttons are clicked with
// the mouse, and reel ticks come from the window's own clock, whose alarm the
// tests ring as an ideal clock would.

#include "form1.h"
#include "formwidgets.h"
#include "intervaltimer.h"
#include "pictureview.h"
#include "reeldriver.h"
#include "toolkit.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

#include <chrono>
#include <memory>
#include <optional>

namespace {

const QString kPerfect = design::perfect();
const QString kTryAgain = design::tryAgain();

using Indices = std::array<int, 3>;

} // namespace

Q_DECLARE_METATYPE(Indices)

class TestHandlers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ManualForm1> form;
    // One touch screen for the whole run, as QTest asks: it stays registered
    // with the window system until it is deleted.
    std::unique_ptr<QPointingDevice> touchScreen;

    ReelDriver driver() { return ReelDriver{*form}; }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void start() { click(form->Command1); }
    QPushButton *stopButton(int reel) { return driver().reel(reel).stop; }
    PictureView *face(int reel) { return driver().reel(reel).face; }
    // The strip picture that a face shows, by identity; -1 if it shows none of them.
    int stripIndexOnFace(int reel)
    {
        for (int i = 0; i < int(form->画像.size()); ++i) {
            if (face(reel)->picture().cacheKey() == form->画像[i]->picture().cacheKey())
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    // As the program does once its application object exists.
    void initTestCase()
    {
        toolkit::applicationCreated();
        touchScreen.reset(QTest::createTouchDevice());
    }
    void cleanupTestCase() { touchScreen.reset(); }

    void init()
    {
        form = std::make_unique<ManualForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void test_windowOpensIdleWithFacesOnPictures0_2_4()
    {
        QCOMPARE(driver().counts(), (Indices{0, 0, 0}));
        QCOMPARE(driver().shown(), (Indices{0, 2, 4}));
        for (const Reel &reel : reelsOf(*form)) {
            const IntervalTimer *t = reel.timer;
            QVERIFY(!t->isEnabled());
            QCOMPARE(t->interval(), 0);
            QVERIFY(!t->isTicking());
        }
        QCOMPARE(form->Label1->text(), QString());
        // Each face has a picture of its own, equal to its strip picture.
        const Indices opening{0, 2, 4};
        for (int reel = 1; reel <= 3; ++reel) {
            QCOMPARE(stripIndexOnFace(reel), -1);
            QCOMPARE(face(reel)->picture().toImage(),
                     form->画像[opening[reel - 1]]->picture().toImage());
        }
    }

    // The window's clock says which alarm it rings by, for whoever looks
    // into late ticks.
    void test_theWindowsOwnClockRingsByTheBestAlarm()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("stop.clock.debug=true"));
        QTest::ignoreMessage(QtDebugMsg,
                             Alarm::bestKind() == Alarm::Kind::Kernel
                                 ? "The reels ring by the kernel's timer."
                                 : "The reels ring by the toolkit's timer.");
        const Form1 window;
        QLoggingCategory::setFilterRules({});
    }

    void test_startSetsAllThreeReelsTurningAtTheirPeriods()
    {
        start();
        for (int reel = 1; reel <= 3; ++reel) {
            IntervalTimer *t = driver().timer(reel);
            QVERIFY(t->isEnabled());
            QCOMPARE(t->interval(), design::kPeriodsMs[reel - 1]);
            QVERIFY(t->isTicking());
        }
    }

    // A tap presses the button under the finger; a touch that the system
    // takes back (a swipe in from the screen's edge) presses nothing, and
    // leaves nothing held down for the next touch. The toolkit takes a touch
    // back by telling the window, then releasing the mouse press that it
    // made of the touch where the finger last was.
    void test_aTapPressesItsButtonAndATouchTakenBackPressesNothing()
    {
        QPointingDevice *screen = touchScreen.get();
        QWindow *window = form->windowHandle();
        const QPoint onStop1 = form->Command2->geometry().center();
        start();

        QTest::touchEvent(window, screen).press(0, onStop1, window);
        QVERIFY(form->Command2->isDown());
        QTouchEvent takenBack(QEvent::TouchCancel, screen);
        QCoreApplication::sendEvent(window, &takenBack);
        QTest::mouseRelease(form->Command2, Qt::LeftButton, {}, form->Command2->rect().center());
        QVERIFY(!form->Command2->isDown());
        QVERIFY(driver().timer(1)->isTicking());

        QTest::touchEvent(window, screen).press(1, onStop1, window);
        QTest::touchEvent(window, screen).release(1, onStop1, window);
        QVERIFY(!driver().timer(1)->isTicking());
        QVERIFY(driver().timer(2)->isTicking());
    }

    void test_startResetsCountersButNotShownNorVerdict()
    {
        start();
        driver().advanceTo(1250);
        click(form->Command4);
        const QString verdict = form->Label1->text();
        QVERIFY(!verdict.isEmpty());
        const Indices shownBefore = driver().shown();

        start();
        QCOMPARE(driver().counts(), (Indices{0, 0, 0}));
        QCOMPARE(driver().shown(), shownBefore);
        QCOMPARE(form->Label1->text(), verdict);
        // Start leaves all three reels turning, including the one just stopped.
        for (int reel = 1; reel <= 3; ++reel)
            QVERIFY(driver().timer(reel)->isTicking());
    }

    void test_startWhileTurningShowsPicture0OnEachNextTick()
    {
        start();
        driver().advanceTo(650);
        QCOMPARE(driver().shown(), (Indices{1, 3, 2}));
        start();
        for (int reel = 1; reel <= 3; ++reel) {
            QVERIFY(driver().tick(reel));
            QCOMPARE(stripIndexOnFace(reel), 0);
        }
        QCOMPARE(driver().shown(), (Indices{0, 0, 0}));
    }

    void test_eachStopButtonStopsOnlyItsOwnReel_data()
    {
        QTest::addColumn<int>("reel");
        QTest::newRow("STOP 1 stops reel 1") << 1;
        QTest::newRow("STOP 2 stops reel 2") << 2;
        QTest::newRow("STOP 3 stops reel 3") << 3;
    }
    void test_eachStopButtonStopsOnlyItsOwnReel()
    {
        QFETCH(int, reel);
        start();
        driver().advanceTo(650);
        const Indices shown = driver().shown();
        click(stopButton(reel));

        for (int other = 1; other <= 3; ++other)
            QCOMPARE(driver().timer(other)->isTicking(), other != reel);
        // The stopped reel keeps its picture and index while the others turn on.
        driver().advanceTo(1250);
        QCOMPARE(driver().shown()[reel - 1], shown[reel - 1]);
        QCOMPARE(stripIndexOnFace(reel), shown[reel - 1]);
        QCOMPARE(form->Label1->text(), reel == 3 ? kTryAgain : QString());
    }

    void test_stopOfAReelThatDoesNotTurnChangesNothing_data()
    {
        QTest::addColumn<int>("reel");
        QTest::newRow("STOP 1 on a stopped reel") << 1;
        QTest::newRow("STOP 2 on a stopped reel") << 2;
        QTest::newRow("STOP 3 on a stopped reel still judges") << 3;
    }
    void test_stopOfAReelThatDoesNotTurnChangesNothing()
    {
        QFETCH(int, reel);
        start();
        driver().advanceTo(2350); // all three show index 2
        click(stopButton(reel));
        form->Label1->clear();
        const Indices counts = driver().counts();
        const Indices shown = driver().shown();

        click(stopButton(reel));
        QCOMPARE(driver().counts(), counts);
        QCOMPARE(driver().shown(), shown);
        QVERIFY(!driver().timer(reel)->isTicking());
        QCOMPARE(form->Label1->text(), reel == 3 ? kPerfect : QString());
    }

    // The verdict compares the indices shown last, whether or not reels 1 and 2 still turn.
    void test_stopThreeJudgesTheIndicesShownLast_data()
    {
        QTest::addColumn<int>("atMs");
        QTest::addColumn<bool>("stopReels1And2First");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("all on 2, reels 1 and 2 stopped first") << 2350 << true << kPerfect;
        QTest::newRow("all on 2, reels 1 and 2 still turning") << 2350 << false << kPerfect;
        QTest::newRow("all on 3 at 2450 ms") << 2450 << false << kPerfect;
        QTest::newRow("1, 3, 2 at 650 ms") << 650 << true << kTryAgain;
        QTest::newRow("3, 3, 1 at 1250 ms") << 1250 << false << kTryAgain;
        QTest::newRow("2, 2, 1 just before the window at 2250 ms") << 2250 << false << kTryAgain;
    }
    void test_stopThreeJudgesTheIndicesShownLast()
    {
        QFETCH(int, atMs);
        QFETCH(bool, stopReels1And2First);
        QFETCH(QString, verdict);
        start();
        driver().advanceTo(atMs);
        if (stopReels1And2First) {
            click(form->Command2);
            click(form->Command3);
        }
        click(form->Command4);
        QCOMPARE(form->Label1->text(), verdict);
        QVERIFY(!form->Timer3->isTicking());
        QCOMPARE(form->Timer1->isTicking(), !stopReels1And2First);
        QCOMPARE(form->Timer2->isTicking(), !stopReels1And2First);
    }

    void test_stopThreeJudgesAgainOnTheIndicesOfThatMoment()
    {
        start();
        driver().advanceTo(2250); // indices 1, 2, 2
        click(form->Command4);
        QCOMPARE(form->Label1->text(), kTryAgain);
        driver().advanceTo(2350); // reel 1 reaches 2; reel 3 stays on 2
        QCOMPARE(driver().shown(), (Indices{2, 2, 2}));
        click(form->Command4);
        QCOMPARE(form->Label1->text(), kPerfect);
        driver().advanceTo(2450);
        click(form->Command4);
        QCOMPARE(form->Label1->text(), kTryAgain);
    }

    // The faces open on three different pictures, so a judgement before any
    // tick must not call them equal.
    void test_stopThreeBeforeAnyTickJudgesTheOpeningFaces()
    {
        click(form->Command4);
        QCOMPARE(form->Label1->text(), kTryAgain);
        QCOMPARE(driver().shown(), (Indices{0, 2, 4}));
    }

    void test_stopThreeRightAfterStartJudgesTheIndicesShownBeforeIt()
    {
        start();
        driver().advanceTo(2350); // 2, 2, 2
        click(form->Command2);
        click(form->Command3);
        click(form->Command4);
        start();
        click(form->Command4);
        QCOMPARE(form->Label1->text(), kPerfect);
        start();
        driver().advanceTo(650); // 1, 3, 2
        start();
        click(form->Command4);
        QCOMPARE(form->Label1->text(), kTryAgain);
    }

    // With ticks exactly on their periods, t ms after Start reel k has ticked
    // floor(t / Pk) times and shows (floor(t / Pk) - 1) mod 4.
    void test_idealScheduleGivesTheseIndices_data()
    {
        QTest::addColumn<int>("atMs");
        QTest::addColumn<Indices>("shown");
        QTest::addColumn<Indices>("counts");
        QTest::newRow("at 200 ms, every reel has ticked")
            << 200 << Indices{1, 0, 0} << Indices{2, 1, 1};
        QTest::newRow("at 600 ms") << 600 << Indices{1, 3, 2} << Indices{6, 4, 3};
        QTest::newRow("at 650 ms") << 650 << Indices{1, 3, 2} << Indices{6, 4, 3};
        QTest::newRow("at 699 ms") << 699 << Indices{1, 3, 2} << Indices{6, 4, 3};
        QTest::newRow("at 1250 ms") << 1250 << Indices{3, 3, 1} << Indices{12, 8, 6};
        QTest::newRow("at 2300 ms, all on 2") << 2300 << Indices{2, 2, 2} << Indices{23, 15, 11};
        QTest::newRow("at 2450 ms, all on 3") << 2450 << Indices{3, 3, 3} << Indices{24, 16, 12};
        QTest::newRow("at 4750 ms, all on 2 again")
            << 4750 << Indices{2, 2, 2} << Indices{47, 31, 23};
    }
    void test_idealScheduleGivesTheseIndices()
    {
        QFETCH(int, atMs);
        QFETCH(Indices, shown);
        QFETCH(Indices, counts);
        start();
        driver().advanceTo(atMs);
        QCOMPARE(driver().shown(), shown);
        QCOMPARE(driver().counts(), counts);
        for (int reel = 1; reel <= 3; ++reel)
            QCOMPARE(stripIndexOnFace(reel), shown[reel - 1]);
    }

    // Once all three reels have ticked, they agree only from 2300 to 2500 ms
    // in each 2400 ms cycle: the STOP of reel 3 says so at every 10 ms.
    void test_reelsAgreeOnlyFrom2300To2500InEachCycle()
    {
        // Judged without stopping reel 3 for good (Start again resets the
        // counters): a second window takes the reels' pictures at each
        // instant, and its STOP of reel 3 judges them.
        ManualForm1 judge;
        start();
        for (int t = 200; t < 3 * 2400; t += 10) {
            driver().advanceTo(t);
            const int phase = t % 2400;
            const bool agree = phase >= 2300 || (t >= 2400 && phase < 100);
            const Indices s = driver().shown();
            QVERIFY2((s[0] == s[1] && s[1] == s[2]) == agree, qPrintable(QString::number(t)));
            judge.Shown1 = form->Shown1;
            judge.Shown2 = form->Shown2;
            judge.Shown3 = form->Shown3;
            judge.Command4->click();
            QCOMPARE(judge.Label1->text(), agree ? kPerfect : kTryAgain);
        }
    }

    void test_afterItsFirstTickAReelNeverShowsPicture4()
    {
        start();
        QCOMPARE(stripIndexOnFace(3), -1);
        driver().advanceTo(4800);
        for (int reel = 1; reel <= 3; ++reel) {
            const int index = stripIndexOnFace(reel);
            QVERIFY(index >= 0 && index < 4);
        }
        for (int i = 0; i < 4 * 4; ++i) {
            QVERIFY(driver().tick(3));
            QVERIFY(stripIndexOnFace(3) != 4);
        }
    }

    // The 32,768th tick after Start stores 0 instead of overflowing, and the
    // reel's cycle goes on unbroken.
    void test_counterWrapsToZeroAndTheCycleGoesOn()
    {
        start();
        int expected = 0;
        for (int tick = 1; tick <= 32768 + 8; ++tick) {
            QVERIFY(driver().tick(1));
            if (form->Shown1 != expected || form->Count1 < 0)
                QFAIL(qPrintable(QStringLiteral("tick %1: shown %2, count %3")
                                     .arg(tick)
                                     .arg(form->Shown1)
                                     .arg(form->Count1)));
            expected = (expected + 1) % 4;
            if (tick == 32767)
                QCOMPARE(form->Count1, qint16(32767));
            if (tick == 32768)
                QCOMPARE(form->Count1, qint16(0));
        }
        QCOMPARE(stripIndexOnFace(1), (32768 + 8 - 1) % 4);
    }

    // A second Start restarts each period from the press, so the reels tick in
    // step with it even when they were already turning.
    void test_startRestartsEveryPeriodFromThePress()
    {
        start();
        const ManualAlarm::Clock::time_point first = form->lastStart();
        driver().advanceTo(650);
        start();
        // Reel 1 was due at 700 ms on its old phase; now it is due 100 ms after the press.
        QCOMPARE(form->alarm().armedAt(), first + std::chrono::milliseconds(750));
        // Each reel's first tick comes one period after the press, and not before.
        for (int reel = 1; reel <= 3; ++reel) {
            const auto due = first + std::chrono::milliseconds(650 + design::kPeriodsMs[reel - 1]);
            form->alarm().runUntil(due - std::chrono::microseconds(1));
            QCOMPARE(driver().counts()[reel - 1], 0);
            form->alarm().runUntil(due);
            QCOMPARE(driver().counts()[reel - 1], 1);
        }
    }

    // The real path: the window's clock arms its alarm for the next tick, the
    // alarm rings, and the timer's signal reaches the handler. Nothing ticks
    // before its time, and with every reel stopped the alarm is off.
    void test_ticksComeFromTheAlarmThroughTheTimersAtTheirTimes()
    {
        QCOMPARE(form->alarm().armedAt(), std::nullopt);
        start();
        const ManualAlarm::Clock::time_point t0 = form->lastStart();
        QCOMPARE(form->alarm().armedAt(), t0 + std::chrono::milliseconds(100));
        form->alarm().runUntil(t0 + std::chrono::microseconds(99'999));
        QCOMPARE(driver().counts(), (Indices{0, 0, 0}));
        QCOMPARE(stripIndexOnFace(1), -1);

        form->alarm().runUntil(t0 + std::chrono::milliseconds(100));
        QCOMPARE(driver().counts(), (Indices{1, 0, 0}));
        QCOMPARE(stripIndexOnFace(1), 0);
        QCOMPARE(form->alarm().armedAt(), t0 + std::chrono::milliseconds(150));

        // At 600 ms all three reels fall due together, and tick in one ring.
        form->alarm().runUntil(t0 + std::chrono::milliseconds(599));
        const Indices before = driver().counts();
        QCOMPARE(form->alarm().armedAt(), t0 + std::chrono::milliseconds(600));
        form->alarm().runUntil(t0 + std::chrono::milliseconds(600));
        QCOMPARE(driver().counts(), (Indices{before[0] + 1, before[1] + 1, before[2] + 1}));

        for (const Reel &reel : reelsOf(*form))
            click(reel.stop);
        QCOMPARE(form->alarm().armedAt(), std::nullopt);
        form->alarm().runUntil(t0 + std::chrono::seconds(10));
        QCOMPARE(driver().counts(), (Indices{6, 4, 3}));
    }

    // QUIT and the close box end the event loop with status 0. Should one of
    // them fail to, a second exit ends the loop with another status, so that
    // the test fails at once instead of waiting for ever.
    void test_quitEndsTheEventLoopWithStatus0()
    {
        QTimer::singleShot(0, form.get(), [this] {
            click(form->Command5);
            QTimer::singleShot(0, form.get(), [] { QCoreApplication::exit(2); });
        });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void test_closingTheWindowEndsTheEventLoopWithStatus0()
    {
        bool closed = false;
        QTimer::singleShot(0, form.get(), [this, &closed] {
            closed = form->close();
            QTimer::singleShot(0, form.get(), [] { QCoreApplication::exit(2); });
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(closed);
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(TestHandlers)
#include "tst_handlers.moc"
