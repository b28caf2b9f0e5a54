// Runs every benchmark of the game side by side with its baseline and prints
// one table. The machines are shared and noisy, so each figure is measured in
// the same run as its baseline, and the ratios are what count.
//
//   bench_run [--quick]
//
// It needs a display (run it under xvfb-run on a machine without one);
// instructions per tick are counted with valgrind --tool=callgrind when valgrind
// is installed.

#include "design.h"
#include "monotonic.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <ctime>

namespace {

// Set once in main() before the first measurement; run(), repaintFloor() and instructions() all
// start this program.
QString g_window; // path of bench_window

// What one bench_window run printed. The "key value" lines land in values; lines keeps the whole
// output, because ticks() reads the longer "ticksN" and "probe" lines itself.
struct Run {
    std::map<QString, double> values;
    QStringList lines;
    qint64 startedNs = 0;
};

// Starts bench_window, waits for it to end and parses its output. A timeout or a non-zero status
// ends the whole benchmark, so callers never see a failed Run.
Run run(const QStringList &args, const QStringList &extraEnv = {}, int timeoutMs = 120'000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only, so a value may hold further ones.
    for (const QString &kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // The child's errors go straight to our own standard error, while its standard output stays
    // captured for parsing.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run r;
    // Read before the start, so that creating the process counts too. The child stamps its first
    // frame with the same monotonicNs(), which is what lets startup() subtract the two.
    r.startedNs = monotonicNs();
    p.start(g_window, args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_run: bench_window %s failed\n", qPrintable(args.join(u' ')));
        std::exit(1);
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : r.lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // Lines with more words, such as "probe 530000000 0 1 2", are left to the caller.
        if (parts.size() == 2)
            r.values[parts[0]] = parts[1].toDouble();
    }
    return r;
}

// Takes a copy, so the sort leaves the caller's order alone. An even count averages the middle
// two: {1, 2, 3, 10} gives 2.5. An empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, with no interpolation: for 150 values and p = 99, 148.5 rounds up to 149 and
    // gives index 148, the second largest. The min() keeps rounding from stepping past the end.
    const size_t at = std::min(v.size() - 1, size_t(std::ceil(p / 100.0 * double(v.size())) - 1));
    return v[at];
}

void heading(const char *title)
{
    std::printf("\n%s\n", title);
}

// One line of a table, in the columns game, baseline, ratio and target. A null QString leaves its
// column blank. The target is only printed; nothing is checked against it.
void row(const char *what, const QString &game, const QString &baseline, const QString &ratio,
         const char *target)
{
    std::printf("  %-34s %14s %14s %9s   %s\n", what, qPrintable(game), qPrintable(baseline),
                qPrintable(ratio), target);
}

// Formats the table's figures and also the seconds and speeds passed to bench_window.
// QString::number ignores the user's locale, so the child can parse the point.
QString num(double v, int decimals = 2)
{
    return QString::number(v, 'f', decimals);
}

// Each turn starts the three kinds of window once, one after another. Times are gathered over the
// turns and reported as medians.
void startup(int runs)
{
    std::vector<double> game;
    std::vector<double> empty;
    std::vector<double> text;
    std::vector<double> gameApp;
    std::vector<double> gameWindow;
    std::vector<double> emptyApp;
    std::vector<double> emptyWindow;
    double gameRss = 0;
    double emptyRss = 0;
    double gamePrivate = 0;
    double emptyPrivate = 0;
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that both see the same machine.
        for (const char *kind : {"game", "empty", "text"}) {
            const bool isGame = std::strcmp(kind, "game") == 0;
            const Run r = run({QLatin1String(kind), QStringLiteral("startup")});
            // Both stamps are absolute nanoseconds: started at 5,000,000,000 and shown at
            // 5,120,000,000 makes 120 ms.
            const double ms = (r.values.at(QStringLiteral("frame_ns")) - double(r.startedNs)) / 1e6;
            // The text window serves only as a second baseline for the total time; its other
            // figures are dropped.
            if (std::strcmp(kind, "text") == 0) {
                text.push_back(ms);
                continue;
            }
            (isGame ? game : empty).push_back(ms);
            // The times are collected, but the memory figures are overwritten each turn, so the
            // table shows those of the last run.
            if (isGame) {
                gameApp.push_back(r.values.at(QStringLiteral("app_ms")));
                gameWindow.push_back(r.values.at(QStringLiteral("window_ms")));
                gameRss = r.values.at(QStringLiteral("rss_kib"));
                gamePrivate = r.values.at(QStringLiteral("private_kib"));
            } else {
                emptyApp.push_back(r.values.at(QStringLiteral("app_ms")));
                emptyWindow.push_back(r.values.at(QStringLiteral("window_ms")));
                emptyRss = r.values.at(QStringLiteral("rss_kib"));
                emptyPrivate = r.values.at(QStringLiteral("private_kib"));
            }
        }
    }
    heading("Start-up: exec to the first frame on screen (median of runs)");
    row("", QStringLiteral("game"), QStringLiteral("empty window"), QStringLiteral("ratio"),
        "target");
    row("exec to first frame, ms", num(median(game)), num(median(empty)),
        num(median(game) / median(empty)), "<= 1.15");
    // Both stamps count from the start of the child's main(), so their difference is the time from
    // a ready application to a built window. It is a difference of medians, not a median of
    // differences.
    row("  of which window built, ms", num(median(gameWindow) - median(gameApp)),
        num(median(emptyWindow) - median(emptyApp)), QString(), "");
    // Here the baseline column holds the text window, not the empty window that the heading names.
    row("empty window with one line of text, ms", num(median(game)), num(median(text)),
        num(median(game) / median(text)), "(the font system's floor)");
    heading("Memory");
    // The ratio column holds a difference here, in MiB like its neighbours; the child reports KiB.
    row("resident at first frame, MiB", num(gameRss / 1024), num(emptyRss / 1024),
        QStringLiteral("+") + num((gameRss - emptyRss) / 1024), "<= +5 MiB");
    row("  of which its own (private), MiB", num(gamePrivate / 1024), num(emptyPrivate / 1024),
        QStringLiteral("+") + num((gamePrivate - emptyPrivate) / 1024), "");
}

// Seven runs, one after another so that none disturbs another, each lasting the given seconds plus
// the child's second of settling. The tables are then printed from the stored results.
void cost(double seconds)
{
    const Run emptyIdle = run({QStringLiteral("empty"), QStringLiteral("idle"), num(seconds)});
    const Run gameIdle = run({QStringLiteral("game"), QStringLiteral("idle"), num(seconds)});
    const Run play = run({QStringLiteral("game"), QStringLiteral("play"), num(seconds)});
    // The same play with the reel clock on the toolkit's timer; the plain run above takes the best
    // clock the machine offers.
    const Run portable = run({QStringLiteral("game"), QStringLiteral("play"), num(seconds),
                              QStringLiteral("--portable")});
    const Run unshown = run({QStringLiteral("game"), QStringLiteral("play"), num(seconds),
                             QStringLiteral("--unshown")});
    // The floor for play: the empty window with three bare precise timers at the reels' periods,
    const Run timers = run({QStringLiteral("empty"), QStringLiteral("play"), num(seconds)});
    // and the same timers each repainting a face-sized picture view, without the game.
    const Run repaint = run({QStringLiteral("repaint"), QStringLiteral("play"), num(seconds)});
    // at() throws on a key that the child did not print, so a missing figure cannot pass for a
    // zero.
    const auto v = [](const Run &r, const char *key) { return r.values.at(QLatin1String(key)); };
    // The floor of 0.001 under the divisor keeps an idle baseline from dividing by zero: 0.5 over
    // 0 prints as 500.00x.
    const auto times
        = [](double a, double b) { return num(a / std::max(0.001, b)) + QStringLiteral("x"); };
    heading("Cost, measured over the run after a second of settling");
    row("", QStringLiteral("game"), QStringLiteral("empty window"), QString(), "target");
    row("idle: CPU, % of one core", num(v(gameIdle, "cpu_percent"), 3),
        num(v(emptyIdle, "cpu_percent"), 3), QString(), "");
    row("idle: wake-ups per second", num(v(gameIdle, "wakeups_per_s")),
        num(v(emptyIdle, "wakeups_per_s")), QString(), "0");
    row("idle: resident, MiB", num(v(gameIdle, "rss_kib") / 1024),
        num(v(emptyIdle, "rss_kib") / 1024), QString(), "");
    std::printf("  playing: the baseline is the empty window with three bare timers at 100, 150,"
                " 200 ms\n");
    row("", QStringLiteral("game"), QStringLiteral("bare timers"), QStringLiteral("ratio"),
        "target");
    // The ideal is the sum of the three rates: 1000/100 + 1000/150 + 1000/200 = 10 + 6.67 + 5
    // ticks per second.
    row("playing: ticks per second", num(v(play, "ticks_per_s")), QStringLiteral("21.67 ideal"),
        QString(), "");
    row("playing: CPU, % of one core", num(v(play, "cpu_percent"), 3),
        num(v(timers, "cpu_percent"), 3), times(v(play, "cpu_percent"), v(timers, "cpu_percent")),
        "<= 2x");
    row("  of which in the kernel", num(v(play, "system_cpu_percent"), 3),
        num(v(timers, "system_cpu_percent"), 3), QString(), "");
    row("playing: wake-ups per second", num(v(play, "wakeups_per_s")),
        num(v(timers, "wakeups_per_s")),
        times(v(play, "wakeups_per_s"), v(timers, "wakeups_per_s")), "<= 1.1x");
    // A tick changes the picture of one face, so one paint is the least it can cost; more would
    // mean that a tick also repaints faces that did not change.
    row("playing: face repaints per tick", num(v(play, "face_paints_per_tick")), QString(),
        QString(), "1");
    row("playing: other widgets repainted", num(v(play, "other_paints"), 0), QString(), QString(),
        "0");
    row("playing: resident, MiB", num(v(play, "rss_kib") / 1024), QString(), QString(), "");
    // CPU and wake-ups of one variant of play beside a baseline.
    const auto compare = [&](const char *what, const Run &r, const Run &baseline) {
        std::printf("  %s\n", what);
        for (const char *key : {"cpu_percent", "wakeups_per_s"}) {
            // Selects both the label and the precision: CPU shares are small and get three
            // decimals, wake-ups two.
            const bool cpu = std::strcmp(key, "cpu_percent") == 0;
            row(cpu ? "playing: CPU, % of one core" : "playing: wake-ups per second",
                num(v(r, key), cpu ? 3 : 2), num(v(baseline, key), cpu ? 3 : 2),
                times(v(r, key), v(baseline, key)), "");
        }
    };
    // The headings printed above still say "bare timers", so each comparison names its own
    // baseline in its title. The game's figures stand in the first column only in this one; the
    // next two put a variant there.
    compare("what bounds it: the same timers, each repainting a face-sized picture view (the "
            "baseline column)",
            play, repaint);
    compare("the game's own work: its window never shown, so nothing is repainted", unshown,
            timers);
    compare("the reel clock on the toolkit's timer (portable), against the bare timers", portable,
            timers);
}

// What a program costs while it plays, read from outside as one reads any
// program: the CPU time of every thread (/proc/PID/task/*/schedstat) and the
// times its threads went to sleep and woke, voluntarily or not.
struct Outside {
    // A share of one core, so several busy threads together can pass 100.
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
};

// Returns nanoseconds on the CPU and context switches, both summed over the threads that exist at
// this moment. The kernel counts from each thread's start, so only the difference of two readings
// means anything.
std::pair<double, double> threadTotals(qint64 pid)
{
    double ns = 0;
    double switches = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The first number in schedstat is the thread's time on the CPU, in nanoseconds.
        QFile sched(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (sched.open(QIODevice::ReadOnly))
            ns += QString::fromLatin1(sched.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        // A thread can end between the listing and the opening of its files; it is then skipped.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // "nonvoluntary" does not begin with "voluntary", so both prefixes have to be tested
            // for both counters to be added.
            if (line.startsWith("voluntary_ctxt_switches")
                || line.startsWith("nonvoluntary_ctxt_switches"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        }
    }
    return {ns, switches};
}

// Starts a program that plays until it is ended, reads its totals twice, the given seconds apart,
// and ends it. Nothing is measured inside the program, so the game and the probe are judged by the
// same yardstick.
Outside measureOutside(const QString &program, const QStringList &args, double seconds,
                       const QStringList &extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : extraEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // Nobody reads the child's output while this thread sleeps, and a full pipe would stall the
    // child, so the output is discarded.
    p.setStandardOutputFile(QProcess::nullDevice());
    // The probe as first written warns of every connection that Qt refuses.
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted()) {
        std::fprintf(stderr, "bench_run: %s did not start\n", qPrintable(program));
        std::exit(1);
    }
    // Shown, playing (the probe starts its timers a second after it shows)
    // and settled.
    QThread::msleep(2500);
    const auto [ns0, sw0] = threadTotals(p.processId());
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const auto [ns1, sw1] = threadTotals(p.processId());
    // Asks the program to end and waits for it, so that it does not run on into the next
    // measurement.
    p.terminate();
    p.waitForFinished();
    // For example, 30,000,000 ns of CPU time over 3 seconds is 0.03 s, or 1 % of one core.
    return {100.0 * (ns1 - ns0) / 1e9 / seconds, (sw1 - sw0) / seconds};
}

// The game beside the plain-repaint probe and the bare timers, each measured
// from outside in the same way, in turns, and the medians of the turns.
void repaintFloor(double seconds, int turns)
{
    const QString probe
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_probe"));
    // The index is the order of the measurements below: 0 the game, 1 the probe, 2 the bare
    // timers, 3 the probe with --as-written, 4 the probe with QT_XCB_NO_MITSHM=1. The rows further
    // down pick their columns by these numbers, so the two must change together.
    std::array<std::vector<double>, 5> cpu;
    std::array<std::vector<double>, 5> wakeups;
    for (int turn = 0; turn < turns; ++turn) {
        // A braced list is evaluated from left to right, so the five programs run one after
        // another and never side by side.
        const std::array<Outside, 5> r{
            measureOutside(g_window, {QStringLiteral("game"), QStringLiteral("run")}, seconds),
            measureOutside(probe, {}, seconds),
            measureOutside(g_window, {QStringLiteral("empty"), QStringLiteral("run")}, seconds),
            measureOutside(probe, {QStringLiteral("--as-written")}, seconds),
            measureOutside(probe, {}, seconds, {QStringLiteral("QT_XCB_NO_MITSHM=1")})};
        for (size_t i = 0; i < r.size(); ++i) {
            cpu[i].push_back(r[i].cpuPercent);
            wakeups[i].push_back(r[i].wakeupsPerSecond);
        }
    }
    heading(qPrintable(QStringLiteral("The plain-repaint floor, read from outside (schedstat of "
                                      "every thread), %1 s each, median of %2 turns")
                           .arg(seconds)
                           .arg(turns)));
    const auto times
        = [](double a, double b) { return num(a / std::max(0.001, b)) + QStringLiteral("x"); };
    row("", QStringLiteral("game"), QStringLiteral("probe"), QStringLiteral("ratio"), "target");
    // The ratios divide one median by another; the turns are not paired.
    row("playing: CPU, % of one core", num(median(cpu[0]), 3), num(median(cpu[1]), 3),
        times(median(cpu[0]), median(cpu[1])), "<= 1.3x");
    row("playing: wake-ups per second", num(median(wakeups[0])), num(median(wakeups[1])),
        times(median(wakeups[0]), median(wakeups[1])), "");
    row("", QStringLiteral("game"), QStringLiteral("bare timers"), QStringLiteral("ratio"),
        "target");
    row("playing: wake-ups per second", num(median(wakeups[0])), num(median(wakeups[2])),
        times(median(wakeups[0]), median(wakeups[2])), "<= 1.1x");
    row("playing: CPU, % of one core", num(median(cpu[0]), 3), num(median(cpu[2]), 3),
        times(median(cpu[0]), median(cpu[2])), "");
    std::printf("  the probe with plain image transfers, as the game makes them "
                "(QT_XCB_NO_MITSHM=1):\n");
    row("playing: CPU, % of one core", num(median(cpu[0]), 3), num(median(cpu[4]), 3),
        times(median(cpu[0]), median(cpu[4])), "");
    row("playing: wake-ups per second", num(median(wakeups[0])), num(median(wakeups[4])),
        times(median(wakeups[0]), median(wakeups[4])), "");
    std::printf("  the probe as first written (its unique connections to lambdas are refused, so "
                "it never repaints):\n");
    row("playing: CPU, % of one core", QString(), num(median(cpu[3]), 3), QString(), "");
    row("playing: wake-ups per second", QString(), num(median(wakeups[3])), QString(), "");
}

// Plays one run in bench_window, which records the time of each tick and the indices shown at
// random moments, and compares both with a schedule computed here. Probes is the number of such
// moments asked for.
void ticks(double seconds, int probes, bool portable, double speed = 1)
{
    QStringList args{QStringLiteral("game"), QStringLiteral("ticks"), num(seconds),
                     QStringLiteral("--probes"), QString::number(probes)};
    if (portable)
        args.append(QStringLiteral("--portable"));
    // At full speed the option is left out and bench_window falls back on its default of 1.
    if (speed != 1)
        args << QStringLiteral("--speed") << num(speed, 2);
    const Run r = run(args);
    const double pressed = r.values.at(QStringLiteral("pressed_ns"));
    const double ended = r.values.at(QStringLiteral("ended_ns"));
    // The length that the child measured, not the one requested, because the expected number of
    // ticks depends on it.
    const double runMs = (ended - pressed) / 1e6;
    // The periods at the game's speed, rounded to the millisecond as the game rounds them.
    std::array<int, 3> periods{};
    // At speed 0.5 the periods 100, 150 and 200 ms become 200, 300 and 400.
    for (size_t reel = 0; reel < periods.size(); ++reel)
        periods[reel] = qRound(design::kPeriodsMs[reel] / speed);
    // The arguments fill the markers by number, so the third, the note on speed, lands directly
    // behind the clock's name. It is empty at full speed.
    heading(qPrintable(
        QStringLiteral("Tick clock (%1%3): %2 s of play from the press of Start, against the ideal "
                       "schedule")
            .arg(portable ? QStringLiteral("portable: the toolkit's timer")
                          : QStringLiteral("the kernel's timer"))
            .arg(runMs / 1000, 0, 'f', 1)
            .arg(speed == 1
                     ? QString()
                     : QStringLiteral(", the game at %1 of its speed: periods %2, %3 and %4 ms")
                           .arg(num(speed, 2))
                           .arg(periods[0])
                           .arg(periods[1])
                           .arg(periods[2]))));
    std::printf("  %-8s %10s %10s %10s %10s %8s %8s %10s\n", "reel", "median ms", "p99 ms",
                "max ms", "ticks", "lost", "early", "drift ms");
    std::printf("  %-8s %10s %10s %10s %10s %8s %8s %10s\n", "ideal", "0.000", "0.000", "0.000",
                "-", "0", "0", "0.000");
    std::array<std::vector<double>, 3> times;
    // A line reads "ticks1 100200000 200150000 ...": the reel, then nanoseconds since the press.
    // The first word is skipped and the rest become milliseconds.
    for (const QString &line : r.lines) {
        for (int reel = 0; reel < 3; ++reel) {
            if (line.startsWith(QStringLiteral("ticks%1").arg(reel + 1))) {
                const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                for (int i = 1; i < parts.size(); ++i)
                    times[reel].push_back(parts[i].toDouble() / 1e6);
            }
        }
    }
    // The greatest lateness on any reel; the probes below are judged against it.
    double latest = 0;
    // Every reel's schedule counts from the moment that the press reached
    // Start's handler.
    const double phase = r.values.at(QStringLiteral("phase_ns")) / 1e6;
    for (int reel = 0; reel < 3; ++reel) {
        std::vector<double> lateness;
        lateness.reserve(times[reel].size());
        // The tick at index i is due i + 1 periods after the phase. With a period of 100 and a
        // phase of 0.2, the third tick at 300.5 ms is 0.3 late. Ticks are matched by position, so
        // one that is dropped makes all later ones on that reel appear a whole period later.
        for (size_t i = 0; i < times[reel].size(); ++i)
            lateness.push_back(times[reel][i] - phase - double(i + 1) * periods[reel]);
        const auto early
            = std::count_if(lateness.begin(), lateness.end(), [](double late) { return late < 0; });
        // Whole periods that fit into the run: 5000.4 ms at 150 ms each makes 33 ticks.
        const int expected = int(runMs / periods[reel]);
        const int lost = expected - int(times[reel].size());
        // Drift: how much later the last tenth of the ticks are than the first tenth.
        const size_t tenth = std::max<size_t>(1, lateness.size() / 10);
        // With 300 ticks the first 30 are set against the last 30. Comparing medians keeps a
        // single late tick from looking like drift.
        const std::vector<double> first(lateness.begin(), lateness.begin() + long(tenth));
        const std::vector<double> last(lateness.end() - long(tenth), lateness.end());
        const double max
            = lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
        latest = std::max(latest, max);
        std::printf("  %-8d %10.3f %10.3f %10.3f %10zu %8d %8ld %10.3f\n", reel + 1,
                    median(lateness), percentile(lateness, 99), max, times[reel].size(), lost,
                    long(early), median(last) - median(first));
    }
    if (portable)
        std::printf("  targets: median lateness <= 0.8 ms, no tick lost, none early, no drift\n");
    else
        std::printf("  targets: median lateness <= 0.2 ms, p99 <= 1 ms, max <= 2 ms, no tick lost, "
                    "none early, no drift\n");

    // What a STOP press sees: the indices at a random moment against the ideal schedule's.
    int probed = 0;
    // Counts reel indices, not moments, so one probe can add up to three.
    int differ = 0;
    double farthest = 0;
    for (const QString &line : r.lines) {
        if (!line.startsWith(QStringLiteral("probe ")))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '));
        const double t = parts[1].toDouble() / 1e6;
        ++probed;
        for (int reel = 0; reel < 3; ++reel) {
            // The number of ticks due by the time t. Before the first one there is no ideal index
            // to compare with, so the reel is passed over.
            const int n = int(t / periods[reel]);
            if (n < 1)
                continue;
            // The first tick shows index 0 and the four pictures then repeat: at 530 ms with a
            // period of 100, five ticks are due and (5 - 1) % 4 is 0 again.
            const int ideal = (n - 1) % 4;
            // Words 0 and 1 are "probe" and the time; the three indices follow.
            if (parts[2 + reel].toInt() != ideal) {
                ++differ;
                // The distance to the nearer tick boundary: 598 ms at a period of 100 is 98 into
                // the period but only 2 from the next tick. A difference this close to a boundary
                // can come from a tick's lateness alone.
                const double intoPeriod = std::fmod(t, periods[reel]);
                farthest = std::max(farthest, std::min(intoPeriod, periods[reel] - intoPeriod));
            }
        }
    }
    std::printf("  STOP presses at %d random moments: %d reel indices differ from the ideal "
                "schedule's, at most %.3f ms from a tick boundary (target: within the latest "
                "tick, %.3f ms)\n",
                probed, differ, farthest, latest);
}

// Runs the game under callgrind for two lengths of play and divides the difference in instructions
// by the difference in ticks.
void instructions()
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    heading("Instructions per tick (valgrind --tool=callgrind, offscreen, tick and repaint)");
    if (valgrind.isEmpty()) {
        std::printf("  valgrind is not installed: skipped\n");
        return;
    }
    // Holds callgrind's output files and is deleted with them when the function returns.
    QTemporaryDir dir;
    // Two lengths of play; their difference leaves out start-up and warm-up.
    std::array<double, 2> totals{};
    const std::array<int, 2> lengths{1000, 4000};
    for (int i = 0; i < 2; ++i) {
        const QString out = dir.filePath(QStringLiteral("callgrind.%1").arg(i));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        // Counting is off at the start and switched on and off as playTicks is entered and left,
        // so the pattern must go on matching that function's name in bench_window. The child also
        // plays 3000 ticks to warm up through the same function; both runs count them, and the
        // subtraction removes them.
        p.start(valgrind,
                {QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                 QStringLiteral("--toggle-collect=*playTicks*"),
                 QStringLiteral("--callgrind-out-file=") + out, g_window, QStringLiteral("game"),
                 QStringLiteral("direct"), QString::number(lengths[i])});
        // Up to ten minutes per run, since valgrind slows a program down many times over.
        p.waitForFinished(600'000);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("  callgrind failed\n");
            return;
        }
        const QString text = QString::fromLocal8Bit(f.readAll());
        // The newline in the pattern ties "totals:" to the beginning of a line.
        const auto m = QRegularExpression(QStringLiteral("\\ntotals: (\\d+)")).match(text);
        totals[i] = m.captured(1).toDouble();
    }
    // The divisor is 4000 - 1000 = 3000 ticks.
    std::printf("  %.0f instructions per tick (the tick's handler, its face's repaint and the "
                "event loop around it)\n",
                (totals[1] - totals[0]) / double(lengths[1] - lengths[0]));
}

// Prints one line without a heading of its own. The child takes its first reading only after 3000
// ticks of warm-up, so pictures scaled for the first time do not count as growth.
void memory(int ticks)
{
    QProcess p;
    const Run r = run({QStringLiteral("game"), QStringLiteral("memory"), QString::number(ticks)},
                      {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    const double before = r.values.at(QStringLiteral("rss_before_kib"));
    const double after = r.values.at(QStringLiteral("rss_after_kib"));
    std::printf("  resident over %d ticks (offscreen): %.0f KiB before, %.0f KiB after, %+.0f KiB"
                " (target: flat)\n",
                ticks, before, after, after - before);
}

} // namespace

int main(int argc, char *argv[])
{
    // Needed before applicationDirPath(), which is how the other two benchmark programs are found.
    // It opens no window, so this process needs no graphics itself.
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    g_window
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_window"));
    // An empty variable counts as unset. Checked once up front, because most of the measurements
    // show real windows and would otherwise fail one by one.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_run: needs a display; run it under xvfb-run\n");
        return 1;
    }
    std::printf("STOP benchmarks, %s\n",
                qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)));
    // Odd numbers of runs, so the median is a time that was really measured.
    startup(quick ? 5 : 21);
    // Has to follow startup() directly: its line belongs under the "Memory" heading that startup()
    // prints last.
    memory(quick ? 10'000 : 100'000);
    cost(quick ? 3 : 10);
    repaintFloor(quick ? 3 : 10, quick ? 1 : 3);
    // The same measurement three times: the kernel's timer, the toolkit's timer, and the kernel's
    // again at half speed. In the full run, 3000 probes in 30 seconds come about 10 ms apart.
    ticks(quick ? 5 : 30, quick ? 200 : 3000, false);
    ticks(quick ? 5 : 30, quick ? 200 : 3000, true);
    ticks(quick ? 5 : 30, quick ? 200 : 3000, false, 0.5);
    instructions();
    return 0;
}
