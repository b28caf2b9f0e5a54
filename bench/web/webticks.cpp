// The game's reels in a browser: presses Start half a second after the window
// opens, records every tick of every reel for SECONDS (20 unless the page
// passes another), and prints each reel's lateness against its ideal
// schedule, counted from its own timer's start, to the browser's console.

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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::array<int, 3> kPeriodsMs{100, 150, 200};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Form1 game;
    toolkit::showWindow(game);

    std::array<std::vector<Clock::time_point>, 3> ticks;
    for (size_t reel = 0; reel < 3; ++reel) {
        QObject::connect(game.reels()[reel].timer, &IntervalTimer::tick, &game,
                         [&ticks, reel] { ticks[reel].push_back(Clock::now()); });
    }
    QTimer::singleShot(500, &game, [&game] { game.Command1->click(); });
    QTimer::singleShot(500 + seconds * 1000, &game, [&] {
        std::vector<double> late;
        int early = 0;
        double drift = 0;
        for (size_t reel = 0; reel < 3; ++reel) {
            const Clock::time_point start = game.reels()[reel].timer->phaseStart();
            const auto period = std::chrono::milliseconds(kPeriodsMs[reel]);
            for (size_t n = 0; n < ticks[reel].size(); ++n) {
                const double ms = std::chrono::duration<double, std::milli>(
                                      ticks[reel][n] - (start + period * int(n + 1)))
                                      .count();
                late.push_back(ms);
                early += ms < 0 ? 1 : 0;
            }
            if (ticks[reel].size() > 1) {
                // Lateness grows over the run if the schedule drifts.
                const double first = late[late.size() - ticks[reel].size()];
                drift = std::max(drift, late.back() - first);
            }
        }
        std::printf("stop-bench ticks=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f early=%d "
                    "drift_ms=%.3f\n",
                    late.size(), quantile(late, 0.5), quantile(late, 0.99), quantile(late, 1.0),
                    early, drift);
        std::fflush(stdout);
        toolkit::endProgram(0);
    });
    return QApplication::exec();
}
