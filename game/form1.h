#pragma once

#include "alarm.h"
#include "choices.h"
#include "form1design.h"
#include "strip.h"

#include <QWidget>

#include <memory>

// The game window: three reels that turn at their own speeds, a STOP button
// under each, Start and QUIT, and the verdict of the round.
//
// All of the game is the six fields below and the eight handlers, each bound
// to one event of one control. Handlers never call each other. What the
// player chose as the game started (choices.h) sets the reels' periods, and
// whether the focus moves on by itself.
class Form1 : public QWidget, public Form1Design
{
    Q_OBJECT

public:
    // The reels' clock rings by the platform's best alarm.
    explicit Form1(const Choices &choices = {}, QWidget *parent = nullptr);
    // The reels' clock rings by `alarm`, and tells the time by it.
    explicit Form1(std::unique_ptr<Alarm> alarm, const Choices &choices = {},
                   QWidget *parent = nullptr);

    // Ticks of each reel since the last Start.
    qint16 Count1 = 0;
    qint16 Count2 = 0;
    qint16 Count3 = 0;
    // Strip index of the picture that each reel's last tick put on its face.
    // They open on the pictures that the faces show before any tick.
    qint16 Shown1 = pictures::kOpeningFaces[0];
    qint16 Shown2 = pictures::kOpeningFaces[1];
    qint16 Shown3 = pictures::kOpeningFaces[2];

    void Command1_Click(); // Start
    void Command2_Click(); // STOP of reel 1
    void Command3_Click(); // STOP of reel 2
    void Command4_Click(); // STOP of reel 3, and judge
    void Command5_Click(); // QUIT
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Each reel's period in milliseconds, at the speed that the player chose.
    const int m_period1;
    const int m_period2;
    const int m_period3;

    // One tick of a reel: its face shows the next picture of its cycle.
    void advanceReel(PictureView *face, qint16 &count, qint16 &shown);
};
