/*
 * Turns a flag and an interval into one running or stopped QTimer: both setters store their value
 * and leave the decision to restart().
 */
#include "intervaltimer.h"

IntervalTimer::IntervalTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::tick);
}

void IntervalTimer::setEnabled(bool enabled)
{
    // Enabling a running timer again must not shift its phase.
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
    if (m_enabled && m_interval > 0) {
        m_phaseStart = Clock::now();
        m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}
