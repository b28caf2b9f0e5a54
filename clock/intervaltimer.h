#pragma once

#include "reelclock.h"

#include <QObject>
#include <QPointer>

// A periodic timer control with an enabled flag and an interval in
// milliseconds. It ticks only while it is enabled and its interval is above 0.
//
// Setting the interval of a running timer starts its period afresh from that
// moment, so a reel restarted by the player ticks in step with the press.
// Its ticks come from a reel clock that it shares with the other timers of
// the window, so ticks that fall due together arrive together.
class IntervalTimer : public QObject
{
    Q_OBJECT

public:
    IntervalTimer(ReelClock *clock, QObject *parent);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    void setInterval(int milliseconds);
    int interval() const { return m_interval; }

    // True while the timer is due to tick: it is enabled and has an interval.
    bool isTicking() const { return m_enabled && m_interval > 0; }

Q_SIGNALS:
    void tick();

private:
    void restart();

    QPointer<ReelClock> m_clock;
    bool m_enabled = false;
    int m_interval = 0;
};
