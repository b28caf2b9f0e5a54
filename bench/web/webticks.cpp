// The game's reels in a browser, for SECONDS (20 unless the page passes
// another): presses Start half a second after the window opens and then
//
//   ticks   lets the reels turn, and prints each reel's lateness against its
//           ideal schedule, counted from its own timer's start;
//   play    plays a round every three seconds (Start, and the three STOPs at
//           moments spread over the reels' cycle), as a player does;
//
// and in both the memory that the program used at its peak, to the browser's
// console.

#include "design.h"
#include "form1.h"
#include "intervaltimer.h"
#include "toolkit.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRoundMs = 3000;

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// The most memory seen in use: by the allocator's blocks, and up to the top
// of the heap, which is what the program holds of the WebAssembly memory.
struct Peak {
    size_t allocated = 0;
    size_t heapTop = 0;

    void sample()
    {
        allocated = std::max(allocated, size_t(mallinfo().uordblks));
        heapTop = std::max(heapTop, reinterpret_cast<size_t>(sbrk(0)));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool play = argc > 1 && std::strcmp(argv[1], "play") == 0;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    Form1 game;
    toolkit::showWindow(game);

    const std::array<IntervalTimer *, 3> timers{game.Timer1, game.Timer2, game.Timer3};
    std::array<std::vector<Clock::time_point>, 3> ticks;
    for (size_t reel = 0; reel < 3; ++reel) {
        QObject::connect(timers[reel], &IntervalTimer::tick, &game,
                         [&ticks, reel] { ticks[reel].push_back(Clock::now()); });
    }
    Peak peak;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &game, [&peak] { peak.sample(); });
    sampler.start(250);

    // A round every three seconds, stopped at moments that wander over the
    // reels' 2.4 s cycle, as a player's do.
    int round = 0;
    QTimer rounds;
    QObject::connect(&rounds, &QTimer::timeout, &game, [&] {
        const int stopAt = 600 + (round++ * 730) % 2000;
        QPushButton *stops[] = {game.Command2, game.Command3, game.Command4};
        for (int k = 0; k < 3; ++k)
            QTimer::singleShot(stopAt + 40 * k, &game, [button = stops[k]] { button->click(); });
        game.Command1->click();
    });
    // Where the reels' schedules start: the moment that the last press
    // reached the window's handler of Start, which restarts the three
    // timers. The button says that it is released just before it says that
    // it is clicked.
    Clock::time_point start;
    QObject::connect(game.Command1, &QPushButton::released, &game,
                     [&start] { start = Clock::now(); });
    QTimer::singleShot(500, &game, [&] {
        game.Command1->click();
        if (play)
            rounds.start(kRoundMs);
    });
    QTimer::singleShot(500 + seconds * 1000, &game, [&] {
        rounds.stop();
        peak.sample();
        std::vector<double> late;
        int early = 0;
        double drift = 0;
        for (size_t reel = 0; reel < 3; ++reel) {
            const auto period = std::chrono::milliseconds(design::kPeriodsMs[reel]);
            // Start restarts a reel's schedule: its ticks are counted from
            // the last press, as the reel counts them.
            std::vector<Clock::time_point> since;
            for (const Clock::time_point &t : ticks[reel]) {
                if (t > start)
                    since.push_back(t);
            }
            for (size_t n = 0; n < since.size(); ++n) {
                const double ms = std::chrono::duration<double, std::milli>(
                                      since[n] - (start + period * int(n + 1)))
                                      .count();
                late.push_back(ms);
                early += ms < 0 ? 1 : 0;
            }
            if (since.size() > 1) {
                // Lateness grows over the run if the schedule drifts.
                const double first = late[late.size() - since.size()];
                drift = std::max(drift, late.back() - first);
            }
        }
        constexpr double kMiB = 1024.0 * 1024.0;
        std::printf("stop-bench ticks=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f early=%d "
                    "drift_ms=%.3f rounds=%d allocated_peak_mib=%.1f heap_top_peak_mib=%.1f "
                    "memory_mib=%.1f\n",
                    late.size(), quantile(late, 0.5), quantile(late, 0.99), quantile(late, 1.0),
                    early, drift, round, double(peak.allocated) / kMiB, double(peak.heapTop) / kMiB,
                    double(emscripten_get_heap_size()) / kMiB);
        std::fflush(stdout);
        toolkit::endProgram(0);
    });
    return QApplication::exec();
}
