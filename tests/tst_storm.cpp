// A storm of random player input and reel ticks through the real window, with
// the game's invariants checked after every single event, and long play past
// the counters' 16-bit limit.
//
// The storm is seeded: STORM_SEED=N in the environment replays one storm.
// A failure prints that number and the shortest event sequence that still
// shows the fault.

#include "form1.h"
#include "formwidgets.h"
#include "intervaltimer.h"
#include "pictureview.h"
#include "reeldriver.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>
#include <random>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <malloc.h>
#endif

namespace {

enum class Event : quint8 { Start, Stop1, Stop2, Stop3, Tick1, Tick2, Tick3, Space, Tab };

const char *nameOf(Event e)
{
    static const char *const names[]
        = {"click Start", "click STOP 1", "click STOP 2", "click STOP 3", "tick 1",
           "tick 2",      "tick 3",       "key Space",    "key Tab"};
    return names[int(e)];
}

const QString kPerfect = design::perfect();
const QString kTryAgain = design::tryAgain();

// One game window, and what the invariants need to remember between events:
// what the player pressed and which ticks were delivered, never the game's
// own fields.
class Game
{
public:
    Game()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        form.Command1->setFocus();
        for (int reel = 0; reel < 3; ++reel)
            openingKeys[reel] = reelsOf(form)[reel].face->picture().cacheKey();
        // Start and the STOP buttons are reached by mouse or by Space alike,
        // so follow the presses through the buttons' own signals.
        QObject::connect(form.Command1, &QPushButton::clicked, &form, [this] {
            turning = {true, true, true};
            ticksSinceStart = {0, 0, 0};
        });
        for (int reel = 0; reel < 3; ++reel) {
            QObject::connect(reelsOf(form)[reel].stop, &QPushButton::clicked, &form,
                             [this, reel] { turning[reel] = false; });
        }
        QObject::connect(form.Command4, &QPushButton::clicked, &form,
                         [this] { expectedVerdict = verdictOfFaces(); });
    }

    void play(Event e)
    {
        switch (e) {
        case Event::Start:
            QTest::mouseClick(form.Command1, Qt::LeftButton);
            break;
        case Event::Stop1:
        case Event::Stop2:
        case Event::Stop3:
            QTest::mouseClick(reelsOf(form)[int(e) - int(Event::Stop1)].stop, Qt::LeftButton);
            break;
        case Event::Tick1:
        case Event::Tick2:
        case Event::Tick3: {
            // The event loop delivers a tick only while its timer runs.
            const int reel = int(e) - int(Event::Tick1);
            if (ReelDriver{form}.tick(reel + 1)) {
                ++ticksSinceStart[reel];
                ticked[reel] = true;
            }
            break;
        }
        case Event::Space:
            // Space on QUIT would end the game; the storm moves on instead.
            if (QApplication::focusWidget() == form.Command5)
                QTest::keyClick(form.Command5, Qt::Key_Tab);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            break;
        case Event::Tab:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            break;
        }
    }

    // What invariant is broken, or an empty string.
    QString broken()
    {
        const std::array<Reel, 3> reels = reelsOf(form);
        for (int reel = 0; reel < 3; ++reel) {
            const int count = reels[reel].count;
            const int shown = reels[reel].shown;
            if (reels[reel].timer->isTicking() != turning[reel])
                return QStringLiteral("timer %1 runs: %2, expected %3")
                    .arg(reel + 1)
                    .arg(reels[reel].timer->isTicking())
                    .arg(turning[reel]);
            if (shown < 0 || shown > 4 || (ticked[reel] && shown > 3))
                return QStringLiteral("reel %1 index %2 out of range").arg(reel + 1).arg(shown);
            // A counter counts the ticks since Start, wrapping from 32,767 to 0.
            if (count != ticksSinceStart[reel] % 32768)
                return QStringLiteral("reel %1 counts %2 after %3 ticks since Start")
                    .arg(reel + 1)
                    .arg(count)
                    .arg(ticksSinceStart[reel]);
            // (Count - 1) mod 4, with the same wrap.
            if (ticksSinceStart[reel] > 0 && shown != ((count - 1) % 4 + 4) % 4)
                return QStringLiteral("reel %1 shows %2 with count %3")
                    .arg(reel + 1)
                    .arg(shown)
                    .arg(count);
            const qint64 faceKey = reels[reel].face->picture().cacheKey();
            const bool onStrip = faceKey == form.画像[shown]->picture().cacheKey();
            const bool onOpening = !ticked[reel] && faceKey == openingKeys[reel];
            if (!onStrip && !onOpening)
                return QStringLiteral("face %1 does not show strip picture %2")
                    .arg(reel + 1)
                    .arg(shown);
        }
        const QString text = form.Label1->text();
        if (text != QString() && text != kPerfect && text != kTryAgain)
            return QStringLiteral("result label says \"%1\"").arg(text);
        if (text != expectedVerdict)
            return QStringLiteral(
                       "result label says \"%1\", the faces at the last STOP 3 say \"%2\"")
                .arg(text, expectedVerdict);
        return {};
    }

    ManualForm1 form;

private:
    // The same picture on all three faces, by the strip picture each face shows.
    QString verdictOfFaces()
    {
        std::array<int, 3> onFace{-1, -1, -1};
        for (int reel = 0; reel < 3; ++reel) {
            const qint64 key = reelsOf(form)[reel].face->picture().cacheKey();
            if (key == openingKeys[reel])
                onFace[reel] = pictures::kOpeningFaces[reel];
            for (int i = 0; i < 5; ++i) {
                if (form.画像[i]->picture().cacheKey() == key)
                    onFace[reel] = i;
            }
        }
        return onFace[0] == onFace[1] && onFace[1] == onFace[2] ? kPerfect : kTryAgain;
    }

    std::array<qint64, 3> openingKeys{};
    std::array<bool, 3> turning{};
    std::array<int, 3> ticksSinceStart{};
    std::array<bool, 3> ticked{};
    QString expectedVerdict;
};

// Plays the events on a fresh window; returns the index of the first event
// after which an invariant is broken, and what is broken.
std::optional<std::pair<size_t, QString>> firstFault(const std::vector<Event> &events)
{
    Game game;
    if (QString why = game.broken(); !why.isEmpty())
        return std::make_pair(size_t(0), why);
    for (size_t i = 0; i < events.size(); ++i) {
        game.play(events[i]);
        if (QString why = game.broken(); !why.isEmpty())
            return std::make_pair(i, why);
    }
    return std::nullopt;
}

} // namespace

// Shrinks a failing event sequence: drops ever smaller runs of events for as
// long as what is left still fails.
std::vector<Event> shortestFailing(std::vector<Event> events,
                                   const std::function<bool(const std::vector<Event> &)> &fails)
{
    for (size_t chunk = std::max<size_t>(1, events.size() / 2); chunk >= 1; chunk /= 2) {
        bool dropped = true;
        while (dropped) {
            dropped = false;
            for (size_t at = 0; at < events.size();) {
                std::vector<Event> shorter = events;
                const auto from = std::ptrdiff_t(at);
                const auto to = std::ptrdiff_t(std::min(events.size(), at + chunk));
                shorter.erase(shorter.begin() + from, shorter.begin() + to);
                if (fails(shorter)) {
                    events = std::move(shorter);
                    dropped = true;
                } else {
                    at += chunk;
                }
            }
        }
        if (chunk == 1)
            break;
    }
    return events;
}

class TestStorm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void test_invariantsHoldThroughAMillionRandomEvents()
    {
        constexpr size_t kEvents = 1'000'000;
        const quint32 stormSeed = qEnvironmentVariableIsSet("STORM_SEED")
            ? quint32(qEnvironmentVariableIntValue("STORM_SEED"))
            : quint32(std::random_device{}());
        qInfo("STORM_SEED=%u", stormSeed);
        std::mt19937 random(stormSeed);
        // Ticks come more often than clicks, as they do in play; the weights
        // make every reel tick thousands of times between Starts now and then.
        const std::array<std::pair<Event, int>, 9> weights{{
            {Event::Start, 2},
            {Event::Stop1, 3},
            {Event::Stop2, 3},
            {Event::Stop3, 3},
            {Event::Tick1, 30},
            {Event::Tick2, 20},
            {Event::Tick3, 15},
            {Event::Space, 4},
            {Event::Tab, 4},
        }};
        int total = 0;
        for (const auto &w : weights)
            total += w.second;
        std::vector<Event> events(kEvents);
        for (Event &e : events) {
            int pick = int(random() % quint32(total));
            for (const auto &[event, weight] : weights) {
                if (pick < weight) {
                    e = event;
                    break;
                }
                pick -= weight;
            }
        }

        const auto fault = firstFault(events);
        if (!fault)
            return;
        std::vector<Event> failing(events.begin(),
                                   events.begin() + std::ptrdiff_t(fault->first) + 1);
        const std::vector<Event> shortest = shortestFailing(
            failing, [](const std::vector<Event> &e) { return firstFault(e).has_value(); });
        QString report
            = QStringLiteral(
                  "STORM_SEED=%1: after event %2, %3\nshortest sequence that fails (%4 events):")
                  .arg(stormSeed)
                  .arg(fault->first)
                  .arg(fault->second)
                  .arg(shortest.size());
        for (const Event e : shortest)
            report += QStringLiteral("\n  ") + QLatin1String(nameOf(e));
        QFAIL(qPrintable(report));
    }

    // The shrinker itself, on a fault planted in a known place: any sequence
    // holding a Tab, later a tick of reel 2, and later a STOP 3 fails.
    void test_shrinkingFindsTheShortestFailingSequence()
    {
        const auto fails = [](const std::vector<Event> &events) {
            int stage = 0;
            for (const Event e : events) {
                if ((stage == 0 && e == Event::Tab) || (stage == 1 && e == Event::Tick2)
                    || (stage == 2 && e == Event::Stop3))
                    ++stage;
            }
            return stage == 3;
        };
        // A fixed sequence: the shrinking is checked on the same events every run.
        std::mt19937 random(7);
        std::vector<Event> events;
        events.reserve(503);
        for (int i = 0; i < 500; ++i)
            events.push_back(Event(random() % 9));
        events.insert(events.begin() + 100, Event::Tab);
        events.insert(events.begin() + 300, Event::Tick2);
        events.push_back(Event::Stop3);
        QVERIFY(fails(events));
        QCOMPARE(shortestFailing(events, fails),
                 (std::vector<Event>{Event::Tab, Event::Tick2, Event::Stop3}));
    }

    // A fault in the game shows in the storm's checks: here a face that is
    // given the wrong picture behind the game's back.
    void test_aBrokenFaceIsCaught()
    {
        Game game;
        QVERIFY(game.broken().isEmpty());
        game.play(Event::Start);
        game.play(Event::Tick1);
        QVERIFY(game.broken().isEmpty());
        game.form.Image1->setPicture(game.form.画像[3]->picture());
        QVERIFY(game.broken().contains(QStringLiteral("face 1")));
    }

    // 40,000 ticks of each reel, past the 16-bit limit, keep 0-1-2-3 unbroken.
    void test_longPlayKeepsEveryReelsCycle_data() { addReelRows(); }
    void test_longPlayKeepsEveryReelsCycle()
    {
        QFETCH(int, reel);
        ManualForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const ReelDriver driver{form};
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        for (int tick = 0; tick < 40'000; ++tick) {
            QVERIFY(driver.tick(reel));
            const int shown = driver.shown()[reel - 1];
            if (shown != tick % 4 || driver.counts()[reel - 1] < 0)
                QFAIL(qPrintable(QStringLiteral("tick %1 shows %2").arg(tick).arg(shown)));
            if (tick % 1000 == 0)
                QCoreApplication::processEvents(); // let the face repaint now and then
        }
        QCOMPARE(driver.counts()[reel - 1], 40'000 - 32'768);
    }

    // The measure below sees memory that is kept: a large block and many
    // small ones, as a leaked picture or leaked objects would be.
    void test_heapMeasureSeesKeptMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer has a heap of its own");
#endif
        const qint64 before = heapInUseKiB();
        QVERIFY2(before > 0, "the heap in use cannot be read");
        // Qt's own allocations, which no compiler leaves out.
        QList<QByteArray> kept{QByteArray(qsizetype(1024) * 1024, 'x')};
        for (int i = 0; i < 4096; ++i)
            kept.append(QByteArray(256, 'x'));
        const qint64 after = heapInUseKiB();
        QVERIFY2(after - before >= 1024 + 1024,
                 qPrintable(QStringLiteral("2 MiB kept, seen as %1 KiB").arg(after - before)));
    }

    // Memory stays flat over 100,000 ticks, painted as they would be in play.
    // It is the heap in use that must not grow, which every leaked object or
    // picture adds to; the process's resident size would count pages of its
    // libraries that the system dropped under load and read in again.
    void test_memoryDoesNotGrowOverLongPlay()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer keeps freed memory in quarantine; it checks for leaks itself");
#endif
        ManualForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const ReelDriver driver{form};
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        const auto playTicks = [&](int ticks) {
            for (int t = 0; t < ticks; ++t) {
                driver.tick(t % 3 + 1);
                if (t % 16 == 0)
                    QCoreApplication::processEvents();
            }
            QCoreApplication::processEvents();
        };
        playTicks(2'000); // every picture scaled once for every face
        const qint64 before = heapInUseKiB();
        QVERIFY2(before > 0, "the heap in use cannot be read");
        playTicks(100'000);
        const qint64 after = heapInUseKiB();
        QVERIFY2(after - before < 256,
                 qPrintable(QStringLiteral("grew from %1 KiB to %2 KiB").arg(before).arg(after)));
    }

private:
    // The bytes that the process's heaps hold allocated, in KiB; 0 or less
    // where they cannot be read.
    static qint64 heapInUseKiB()
    {
#ifdef Q_OS_WIN
        // Every heap of the process: the C runtime's, which Qt allocates
        // from, and the system's own.
        std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
        heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
        qint64 bytes = 0;
        for (HANDLE heap : heaps) {
            if (!HeapLock(heap))
                return -1;
            PROCESS_HEAP_ENTRY entry{};
            while (HeapWalk(heap, &entry)) {
                if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                    bytes += entry.cbData;
            }
            HeapUnlock(heap);
        }
        return bytes / 1024;
#else
        const struct mallinfo2 info = mallinfo2();
        return qint64((info.uordblks + info.hblkhd) / 1024);
#endif
    }
};

QTEST_MAIN(TestStorm)
#include "tst_storm.moc"
