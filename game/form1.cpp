/*
 * Runs a round of the reel game by tying the window's buttons and timers to their handlers. Start
 * sets three timers going, and each tick moves one reel a picture on through a counter and records
 * which picture is now on its face. The STOP buttons switch the timers off one by one, and the
 * third also compares the recorded pictures and writes the verdict.
 */
#include "form1.h"

#include "intervaltimer.h"
#include "oneswitch.h"
#include "pictureview.h"
#include "resultlabel.h"
#include "toolkit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include <limits>

namespace {

constexpr int kReel1PeriodMs = 100;
constexpr int kReel2PeriodMs = 150;
constexpr int kReel3PeriodMs = 200;

// A reel turns through the first four strip pictures only.
constexpr int kCycleLength = 4;

// 32,768 is a multiple of the cycle, so wrapping the counter to 0 instead of
// past its largest value keeps the reel's cycle unbroken.
static_assert((std::numeric_limits<qint16>::max() + 1) % kCycleLength == 0);

// A reel's period at `speed`, to the nearest millisecond.
int periodAt(int designedMs, double speed)
{
    // The speed must not be 0. At 0.25 a designed 150 ms becomes 600 ms, and at 0.3 a designed 100
    // ms becomes 333 ms.
    return qRound(designedMs / speed);
}

const QString kPerfect = QStringLiteral("完璧!");
const QString kTryAgain = QStringLiteral("もう一回 Stertキーを押して");

} // namespace

Form1::Form1(const Choices &choices, QWidget *parent)
    : Form1(Alarm::create(), choices, parent)
{
}

Form1::Form1(std::unique_ptr<Alarm> alarm, const Choices &choices, QWidget *parent)
    : QWidget(parent),
      m_period1(periodAt(kReel1PeriodMs, choices.speed)),
      m_period2(periodAt(kReel2PeriodMs, choices.speed)),
      m_period3(periodAt(kReel3PeriodMs, choices.speed))
{
    // Comes first, because the connections below need the controls and timers to exist.
    setupUi(this, std::move(alarm));

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Timer1, &IntervalTimer::tick, this, &Form1::Timer1_Timer);
    connect(Timer2, &IntervalTimer::tick, this, &Form1::Timer2_Timer);
    connect(Timer3, &IntervalTimer::tick, this, &Form1::Timer3_Timer);

    // After the handlers: the switch moves the focus on once a press has
    // been handled.
    if (choices.oneSwitch)
        new OneSwitch(this, {Command1, Command2, Command3, Command4});
}

void Form1::Command1_Click()
{
    Timer1->setEnabled(true);
    // Setting the interval starts the period afresh, so pressing Start while the reels turn brings
    // them back into step.
    Timer1->setInterval(m_period1);
    Timer2->setEnabled(true);
    Timer2->setInterval(m_period2);
    Timer3->setEnabled(true);
    Timer3->setInterval(m_period3);
    Count1 = 0;
    Count2 = 0;
    Count3 = 0;
}

void Form1::Command2_Click()
{
    Timer1->setEnabled(false);
}

void Form1::Command3_Click()
{
    Timer2->setEnabled(false);
}

void Form1::Command4_Click()
{
    Timer3->setEnabled(false);
    // Compares the pictures shown, not the counters, which are already one past them. The opening
    // faces 0, 2 and 4 differ, so a press before any tick cannot win.
    if (Shown1 == Shown2 && Shown2 == Shown3)
        Label1->setText(kPerfect);
    else
        Label1->setText(kTryAgain);
    Label1->announce();
}

void Form1::Command5_Click()
{
    toolkit::endProgram(0);
}

void Form1::Timer1_Timer()
{
    advanceReel(Image1, Count1, Shown1);
}

void Form1::Timer2_Timer()
{
    advanceReel(Image2, Count2, Shown2);
}

void Form1::Timer3_Timer()
{
    advanceReel(Image3, Count3, Shown3);
}

void Form1::advanceReel(PictureView *face, qint16 &count, qint16 &shown)
{
    // Shows first and counts after, so the first tick from 0 shows picture 0. A count of 5 shows
    // picture 1 and becomes 6; 32,767 shows picture 3 and becomes 0.
    shown = static_cast<qint16>(count % kCycleLength);
    face->setPicture(画像[shown]->picture());
    face->setAccessibleDescription(画像[shown]->accessibleName());
    count = count == std::numeric_limits<qint16>::max() ? qint16(0) : qint16(count + 1);
}

void Form1::closeEvent(QCloseEvent *event)
{
    event->accept();
    toolkit::endProgram(0);
}
