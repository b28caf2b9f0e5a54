#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// A periodic timer control with an enabled flag and an interval in
// milliseconds. It ticks only while it is enabled and its interval is above 0.
//
// Setting the interval of a running timer starts its period afresh from that
// moment, so a reel restarted by the player ticks in step with the press.
// Ticks use the precise timer type: a coarse one may shift them by 5%.
class IntervalTimer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    explicit IntervalTimer(QObject *parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    void setInterval(int milliseconds);
    int interval() const { return m_interval; }

    // True while ticks are being delivered.
    bool isTicking() const { return m_timer.isActive(); }

    // When the current period was last started; ticks fall due a whole number
    // of intervals after it.
    Clock::time_point phaseStart() const { return m_phaseStart; }

    Qt::TimerType timerType() const { return m_timer.timerType(); }

Q_SIGNALS:
    void tick();

private:
    void restart();

    QTimer m_timer;
    bool m_enabled = false;
    int m_interval = 0;
    Clock::time_point m_phaseStart{};
};
