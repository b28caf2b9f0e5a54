#pragma once

#include <QtGlobal>

#include <ctime>

// The time on the monotonic clock, in nanoseconds: the steady clock's on
// Linux, which the reels' clock and the kernel's timers count by, and the one
// that the benchmarks' processes share.
inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
