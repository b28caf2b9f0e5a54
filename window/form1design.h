#pragma once

#include "resultlabel.h"

#include <array>
#include <memory>

class Alarm;

class IntervalTimer;
class PictureView;
class QLabel;
class QPushButton;
class QWidget;

// The game window's controls as they were designed: every control with its
// place, size, colour, font and focus order, built in one place.
class Form1Design
{
public:
    QPushButton *Command1 = nullptr; // Start
    QPushButton *Command2 = nullptr; // STOP of reel 1
    QPushButton *Command3 = nullptr; // STOP of reel 2
    QPushButton *Command4 = nullptr; // STOP of reel 3, and judge
    QPushButton *Command5 = nullptr; // QUIT

    ResultLabel *Label1 = nullptr; // the verdict
    QLabel *Label2 = nullptr; // captions of the legend row, one per strip picture
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;

    PictureView *Image1 = nullptr; // reel faces
    PictureView *Image2 = nullptr;
    PictureView *Image3 = nullptr;

    // The picture strip: the source of every reel picture, and the legend row.
    std::array<PictureView *, 5> 画像{};

    IntervalTimer *Timer1 = nullptr; // tick sources of the reels
    IntervalTimer *Timer2 = nullptr;
    IntervalTimer *Timer3 = nullptr;

    // Builds the controls on `Form1`. The reels' timers run on one clock,
    // which rings by `alarm`.
    void setupUi(QWidget *Form1, std::unique_ptr<Alarm> alarm);
};
