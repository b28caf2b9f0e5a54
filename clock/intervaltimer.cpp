/*
 * Both setters feed restart(), which turns the flag and interval into a schedule or cancel call on
 * the shared clock.
 */
#include "intervaltimer.h"

#include <chrono>

IntervalTimer::IntervalTimer(ReelClock *clock, QObject *parent)
    : QObject(parent),
      m_clock(clock)
{
    m_clock->add(this);
}

void IntervalTimer::setEnabled(bool enabled)
{
    // Enabling a running timer again keeps its phase.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void IntervalTimer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    restart();
}

void IntervalTimer::restart()
{
    // The QPointer is null once the clock is destroyed.
    if (!m_clock)
        return;
    if (isTicking())
        m_clock->schedule(this, m_clock->now(), std::chrono::milliseconds(m_interval));
    else
        m_clock->cancel(this);
}
