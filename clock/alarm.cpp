#include "alarm.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace {

// The toolkit's timer counts whole milliseconds from the moment it is started,
// and the event loop rounds the wait that is left up to a whole millisecond
// again when it goes to sleep. Started as the reel clock arms it, after a
// tick, the timer would have both roundings: the wait rounded up to a whole
// millisecond, and then the time that the tick's repaint took rounded up
// once more. So the timer is started again just before the loop goes to
// sleep: the wait left then is a whole number of milliseconds, which the
// loop keeps as it is. Where nothing sleeps (a test that spins the loop), the
// timer started at arming stands.
//
// That one rounding still leaves the ring anywhere in the millisecond after
// the instant, and waking costs a few tenths of a millisecond more. So the
// wait is rounded up from a moment kLead before the instant instead, and a
// ring that comes before the instant waits out the rest awake: at most kLead,
// on the few rings where waking was quicker than that. No ring is early, and
// there is no second wake-up.
class PortableAlarm : public Alarm
{
public:
    static constexpr std::chrono::microseconds kLead{400};

    PortableAlarm()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &PortableAlarm::ring);
        if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    &PortableAlarm::restartTimer);
        }
    }

    Kind kind() const override { return Kind::Portable; }

    void arm(Clock::time_point instant) override
    {
        m_instant = instant;
        m_armed = true;
        restartTimer();
    }

    void disarm() override
    {
        m_armed = false;
        m_timer.stop();
    }

private:
    void restartTimer()
    {
        if (!m_armed)
            return;
        const auto wait
            = std::chrono::ceil<std::chrono::milliseconds>(m_instant - kLead - Clock::now());
        m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
    }

    void ring()
    {
        // Earlier than kLead only where a platform's timer rounds to its nearest
        // tick rather than up: that goes back to sleep instead.
        if (m_instant - Clock::now() > kLead) {
            restartTimer();
            return;
        }
        while (Clock::now() < m_instant) { }
        m_armed = false;
        Q_EMIT rang();
    }

    QTimer m_timer;
    Clock::time_point m_instant;
    bool m_armed = false;
};

#ifdef Q_OS_LINUX
// A timerfd on the monotonic clock, which is the steady clock's on Linux,
// watched by the event loop like any socket. It is armed for the wait from
// the time that the alarm tells to the instant, not at the instant itself:
// the kernel counts that wait on its own clock, so the alarm rings after it
// even where the process is told another time than the kernel keeps (as
// under faketime, which reproducible builds run their tests in).
class KernelAlarm : public Alarm
{
public:
    explicit KernelAlarm(int fd)
        : m_fd(fd),
          m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &KernelAlarm::expired);
    }
    ~KernelAlarm() override { ::close(m_fd); }

    static std::unique_ptr<Alarm> create()
    {
        const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<KernelAlarm>(fd);
    }

    Kind kind() const override { return Kind::Kernel; }

    void arm(Clock::time_point instant) override
    {
        const auto ns
            = std::chrono::duration_cast<std::chrono::nanoseconds>(instant - now()).count();
        itimerspec expiry{};
        // An all-zero value would disarm it: an instant already past rings at once.
        expiry.it_value.tv_sec = ns > 0 ? time_t(ns / 1'000'000'000) : 0;
        expiry.it_value.tv_nsec = ns > 0 ? long(ns % 1'000'000'000) : 1;
        ::timerfd_settime(m_fd, 0, &expiry, nullptr);
    }

    void disarm() override
    {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
    }

private:
    void expired()
    {
        // Reading clears the expiry; nothing to read means it was re-armed since.
        std::uint64_t expiries = 0;
        if (::read(m_fd, &expiries, sizeof expiries) == sizeof expiries)
            Q_EMIT rang();
    }

    int m_fd;
    QSocketNotifier m_notifier;
};
#endif

} // namespace

Alarm::Kind Alarm::bestKind()
{
#ifdef Q_OS_LINUX
    return Kind::Kernel;
#else
    return Kind::Portable;
#endif
}

std::unique_ptr<Alarm> Alarm::create(Kind kind)
{
#ifdef Q_OS_LINUX
    if (kind == Kind::Kernel) {
        if (auto alarm = KernelAlarm::create())
            return alarm;
    }
#else
    Q_UNUSED(kind);
#endif
    return std::make_unique<PortableAlarm>();
}
