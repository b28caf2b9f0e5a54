// One measured run of the game window, or of the empty window it is compared
// with. bench_run starts it and reads what it prints, one "key value" a line.
//
//   bench_window game|empty|text startup      times to the first frame on screen
//   bench_window game|empty idle SECONDS      cost of sitting there, nothing turning
//   bench_window game play SECONDS            cost of play, all three reels turning
//   bench_window empty play SECONDS           the same for three bare timers that do nothing
//   bench_window repaint play SECONDS         ...and for three timers that each repaint a face
//   bench_window plain play SECONDS           ...and for three timers that each repaint a plain
//                                             image of a face's size (the plain-repaint probe)
//   bench_window game|empty run               play (or the bare timers) until ended, measuring
//                                             nothing inside: bench_run measures it from outside
//   bench_window game ticks SECONDS [--probes N]   every tick's time, and what N STOP presses
//                                             (1000 unless given) would freeze
//   bench_window game direct TICKS            TICKS ticks delivered directly (for callgrind)
//   bench_window game memory TICKS            resident memory before and after TICKS ticks
//
// --portable runs the game's reel clock on the toolkit's own timer instead of
// the kernel's; --unshown never shows the window, so the reels turn without
// anything being repainted; --speed FACTOR plays the game at that speed, as
// the player's --speed chooses it.

#include "design.h"
#include "form1.h"
#include "intervaltimer.h"
#include "monotonic.h"
#include "pictureview.h"
#include "plainface.h"
#include "reelclock.h"
#include "strip.h"
#include "toolkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <ctime>
#include <sys/resource.h>

namespace {

void put(const char *key, double value)
{
    std::printf("%s %.6f\n", key, value);
    std::fflush(stdout);
}

long statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Memory that is the process's own: not pages of libraries and font files
// that it shares with every other program using them.
long privateKiB()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    long total = 0;
    while (std::getline(rollup, line)) {
        if (line.rfind("Private_Dirty:", 0) == 0 || line.rfind("Private_Clean:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

struct Usage {
    double cpuSeconds;
    double systemSeconds;
    long contextSwitches;
};

// CPU time and context switches of every thread of the process.
Usage resourceUsage()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return {double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec)
                + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6,
            double(ru.ru_stime.tv_sec) + double(ru.ru_stime.tv_usec) / 1e6,
            ru.ru_nvcsw + ru.ru_nivcsw};
}

// Calls `done` once the window's first frame has been drawn and handed to the
// window system.
class FirstFrame : public QObject
{
public:
    FirstFrame(QWindow *window, std::function<void()> done)
        : m_done(std::move(done))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            // The expose is painted and flushed before control returns to the loop.
            QTimer::singleShot(0, this, m_done);
        }
        return false;
    }

private:
    std::function<void()> m_done;
    bool m_seen = false;
};

// Counts paint events per widget.
class PaintCounter : public QObject
{
public:
    std::map<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};

int startup(QWidget &window, qint64 appReady, qint64 windowReady)
{
    auto *frame = new FirstFrame(window.windowHandle(), [&] {
        put("frame_ns", double(monotonicNs()));
        put("app_ms", double(appReady) / 1e6);
        put("window_ms", double(windowReady) / 1e6);
        put("rss_kib", double(statusKiB("VmRSS")));
        put("private_kib", double(privateKiB()));
        QCoreApplication::quit();
    });
    Q_UNUSED(frame);
    return QApplication::exec();
}

// Sits for `seconds` after a second of settling, then reports its cost.
int measureCost(QWidget &window, Form1 *game, double seconds)
{
    auto *counter = new PaintCounter;
    std::array<int, 3> ticks{};
    std::array<QWidget *, 3> faces{};
    if (game) {
        faces = {game->Image1, game->Image2, game->Image3};
        const std::array<IntervalTimer *, 3> timers{game->Timer1, game->Timer2, game->Timer3};
        for (int reel = 0; reel < 3; ++reel) {
            QObject::connect(timers[size_t(reel)], &IntervalTimer::tick, game,
                             [&ticks, reel] { ++ticks[size_t(reel)]; });
        }
    }
    Usage start{};
    QTimer::singleShot(1000, &window, [&] {
        start = resourceUsage();
        ticks = {0, 0, 0};
        qApp->installEventFilter(counter);
    });
    QTimer::singleShot(1000 + int(seconds * 1000), &window, [&] {
        const Usage end = resourceUsage();
        qApp->removeEventFilter(counter);
        put("cpu_percent", 100.0 * (end.cpuSeconds - start.cpuSeconds) / seconds);
        put("system_cpu_percent", 100.0 * (end.systemSeconds - start.systemSeconds) / seconds);
        put("wakeups_per_s", double(end.contextSwitches - start.contextSwitches) / seconds);
        put("rss_kib", double(statusKiB("VmRSS")));
        const int allTicks = ticks[0] + ticks[1] + ticks[2];
        put("ticks_per_s", allTicks / seconds);
        if (game) {
            int facePaints = 0;
            int otherPaints = 0;
            for (const auto &[widget, count] : counter->paints) {
                if (std::find(faces.begin(), faces.end(), widget) != faces.end())
                    facePaints += count;
                else if (qobject_cast<QWidget *>(widget) && widget != &window)
                    otherPaints += count;
            }
            put("face_paints_per_tick", allTicks ? double(facePaints) / allTicks : 0.0);
            put("other_paints", otherPaints);
        }
        QCoreApplication::quit();
    });
    if (game)
        game->Command1->click();
    return QApplication::exec();
}

// Records the time of every tick of every reel from the press of Start, and
// at random moments reads the indices that a STOP press would freeze.
int recordTicks(Form1 &game, double seconds, int probes)
{
    std::array<std::vector<qint64>, 3> tickTimes;
    for (auto &times : tickTimes)
        times.reserve(size_t(seconds * 12));
    const std::array<IntervalTimer *, 3> timers{game.Timer1, game.Timer2, game.Timer3};
    for (int reel = 0; reel < 3; ++reel) {
        QObject::connect(timers[size_t(reel)], &IntervalTimer::tick, &game,
                         [&tickTimes, reel] { tickTimes[reel].push_back(monotonicNs()); });
    }
    struct Probe {
        qint64 at;
        std::array<int, 3> shown;
    };
    std::vector<Probe> seen;
    seen.reserve(size_t(probes));
    // The same moments in every run, so that runs compare.
    std::mt19937 random(20261212);
    const int spacingMs = std::max(1, int(seconds * 1000 / std::max(1, probes)));
    std::function<void()> probe = [&] {
        seen.push_back({monotonicNs(), {game.Shown1, game.Shown2, game.Shown3}});
        if (int(seen.size()) < probes)
            QTimer::singleShot(int(random() % quint32(2 * spacingMs)) + 1, Qt::PreciseTimer, &game,
                               probe);
    };
    // Where the reels' schedules start: the moment that the press reaches
    // the window's handler of Start, which restarts the three timers. The
    // button says that it is released just before it says that it is clicked.
    qint64 phaseAt = 0;
    QObject::connect(game.Command1, &QPushButton::released, &game,
                     [&phaseAt] { phaseAt = monotonicNs(); });
    qint64 pressedAt = 0;
    QTimer::singleShot(500, &game, [&] {
        pressedAt = monotonicNs();
        game.Command1->click();
        QTimer::singleShot(int(random() % quint32(spacingMs)) + 1, Qt::PreciseTimer, &game, probe);
    });
    QTimer::singleShot(500 + int(seconds * 1000), &game, [&] {
        const qint64 endedAt = monotonicNs();
        put("pressed_ns", double(pressedAt));
        put("ended_ns", double(endedAt));
        put("phase_ns", double(phaseAt - pressedAt));
        for (int reel = 0; reel < 3; ++reel) {
            std::printf("ticks%d", reel + 1);
            for (const qint64 t : tickTimes[reel])
                std::printf(" %lld", static_cast<long long>(t - pressedAt));
            std::printf("\n");
        }
        for (const Probe &p : seen) {
            std::printf("probe %lld %d %d %d\n", static_cast<long long>(p.at - pressedAt),
                        p.shown[0], p.shown[1], p.shown[2]);
        }
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

// Kept out of line so that callgrind can collect exactly this.
__attribute__((noinline)) void playTicks(Form1 &game, int ticks)
{
    constexpr std::array<void (Form1::*)(), 3> kHandlers{&Form1::Timer1_Timer, &Form1::Timer2_Timer,
                                                         &Form1::Timer3_Timer};
    for (int t = 0; t < ticks; ++t) {
        (game.*kHandlers[size_t(t % 3)])();
        QCoreApplication::processEvents(); // paint the face as the event loop would
    }
}

// Plays the game until it is ended from outside.
int runGame(Form1 &game)
{
    game.Command1->click();
    return QApplication::exec();
}

// The toolkit's floor for ticking: three precise timers at the reels' periods
// on `window`. Bare, they do nothing at all ("empty"); with `repaint` each puts
// the next of four portraits on a picture view of a face's size and place, as
// a reel does; with `plain` each repaints a plain image of a face's size.
// Measured for `seconds`, or run until ended from outside if none are given.
int bareTimers(QWidget &window, bool repaint, bool plain, std::optional<double> seconds)
{
    std::array<QTimer, 3> timers;
    const std::array<QRect, 3> faces{design::pixels(*design::find("Image1")),
                                     design::pixels(*design::find("Image2")),
                                     design::pixels(*design::find("Image3"))};
    std::array<PictureView *, 3> views{};
    std::array<PlainFace *, 3> plainFaces{};
    std::array<QPixmap, 4> portraits;
    for (int i = 0; i < 4; ++i)
        portraits[i] = pictures::load(i);
    std::array<int, 3> shown{};
    for (int i = 0; i < 3; ++i) {
        if (plain) {
            plainFaces[i] = new PlainFace(&window);
            plainFaces[i]->setGeometry(PlainFace::place(i));
            plainFaces[i]->show();
        }
        if (repaint) {
            views[i] = new PictureView(&window);
            views[i]->setGeometry(faces[i]);
            views[i]->setPicture(portraits[0]);
            views[i]->show();
        }
        timers[i].setTimerType(Qt::PreciseTimer);
        QObject::connect(&timers[i], &QTimer::timeout, &window, [&, i] {
            if (views[i])
                views[i]->setPicture(portraits[++shown[i] % 4]);
            if (plainFaces[i])
                plainFaces[i]->next();
        });
        timers[i].start(design::kPeriodsMs[size_t(i)]);
    }
    if (!seconds)
        return QApplication::exec();
    return measureCost(window, nullptr, *seconds);
}

// Ticks delivered directly, `ticks` of them, after every picture was scaled
// once for every face; prints the resident memory before and after.
int directTicks(Form1 &game, int ticks)
{
    game.Command1->click();
    for (IntervalTimer *timer : {game.Timer1, game.Timer2, game.Timer3})
        timer->setEnabled(false); // ticks come from the loop below only
    QCoreApplication::processEvents();
    playTicks(game, 3000);
    const long before = statusKiB("VmRSS");
    playTicks(game, ticks);
    put("rss_before_kib", double(before));
    put("rss_after_kib", double(statusKiB("VmRSS")));
    return 0;
}

// The toolkit's floor: a window of the same size and title, nothing in it;
// with `text`, one line of Japanese text, which brings up the font system.
std::unique_ptr<QWidget> emptyWindow(bool text)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QString::fromUtf8(design::kWindow.title));
    window->setFixedSize(design::clientSize());
    if (text) {
        auto *label = new QLabel(QStringLiteral("もう一回"), window.get());
        label->move(10, 10);
    }
    return window;
}

int commandLineUsage(const QString &why)
{
    std::fprintf(stderr, "bench_window: %s; see the top of benchwindow.cpp\n", qPrintable(why));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const qint64 started = monotonicNs();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption portableOption(
        QStringLiteral("portable"), QStringLiteral("The reels' clock on the toolkit's timer."));
    const QCommandLineOption unshownOption(QStringLiteral("unshown"),
                                           QStringLiteral("Never show the window."));
    const QCommandLineOption probesOption(QStringLiteral("probes"),
                                          QStringLiteral("STOP presses to probe (ticks)."),
                                          QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption speedOption(
        QStringLiteral("speed"), QStringLiteral("The game's speed, as the player chooses it."),
        QStringLiteral("FACTOR"), QStringLiteral("1"));
    parser.addOptions({portableOption, unshownOption, probesOption, speedOption});
    parser.addPositionalArgument(QStringLiteral("window"),
                                 QStringLiteral("game|empty|text|repaint|plain"));
    parser.addPositionalArgument(QStringLiteral("mode"),
                                 QStringLiteral("startup|idle|play|run|ticks|direct|memory"));
    parser.addPositionalArgument(QStringLiteral("amount"), QStringLiteral("SECONDS or TICKS"));
    if (!parser.parse(arguments))
        return commandLineUsage(parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2)
        return commandLineUsage(QStringLiteral("a window and a mode are needed"));
    const QString &kind = positional[0];
    const QString &mode = positional[1];
    bool amountOk = positional.size() < 3;
    const double amount = positional.size() > 2 ? positional[2].toDouble(&amountOk) : 0;
    if (!amountOk)
        return commandLineUsage(QStringLiteral("not a number: ") + positional[2]);
    bool speedOk = false;
    const double speed = parser.value(speedOption).toDouble(&speedOk);
    if (!speedOk || speed < Choices::kSlowestSpeed || speed > 1)
        return commandLineUsage(QStringLiteral("not a speed: ") + parser.value(speedOption));
    const Alarm::Kind alarmKind
        = parser.isSet(portableOption) ? Alarm::Kind::Portable : Alarm::bestKind();

    toolkit::prepare();
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    toolkit::applicationCreated();
    const qint64 appReady = monotonicNs() - started;

    std::unique_ptr<QWidget> window;
    Form1 *game = nullptr;
    if (kind == QStringLiteral("game")) {
        auto form = std::make_unique<Form1>(Alarm::create(alarmKind), Choices{speed, false});
        game = form.get();
        window = std::move(form);
    } else {
        window = emptyWindow(kind == QStringLiteral("text"));
    }
    const qint64 windowReady = monotonicNs() - started;
    if (!parser.isSet(unshownOption))
        window->show();

    if (mode == QStringLiteral("startup"))
        return startup(*window, appReady, windowReady);
    if (mode == QStringLiteral("idle"))
        return measureCost(*window, nullptr, amount);
    if (game) {
        if (mode == QStringLiteral("play"))
            return measureCost(*window, game, amount);
        if (mode == QStringLiteral("run"))
            return runGame(*game);
        if (mode == QStringLiteral("ticks"))
            return recordTicks(*game, amount, parser.value(probesOption).toInt());
        if (mode == QStringLiteral("direct") || mode == QStringLiteral("memory"))
            return directTicks(*game, int(amount));
    } else if (mode == QStringLiteral("play") || mode == QStringLiteral("run")) {
        return bareTimers(
            *window, kind == QStringLiteral("repaint"), kind == QStringLiteral("plain"),
            mode == QStringLiteral("play") ? std::optional<double>(amount) : std::nullopt);
    }
    return commandLineUsage(QStringLiteral("no mode %1 for the %2 window").arg(mode, kind));
}
