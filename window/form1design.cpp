#include "form1design.h"

#include "accessibleroles.h"
#include "alarm.h"
#include "clientarea.h"
#include "fonts.h"
#include "icon.h"
#include "intervaltimer.h"
#include "latescreenreader.h"
#include "pictureview.h"
#include "reelclock.h"
#include "resultlabel.h"
#include "strip.h"
#include "twips.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace {

// Colours as designed: 0x00BBGGRR, red in the lowest byte.
constexpr QRgb fromBgr(quint32 bgr)
{
    return qRgb(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}

constexpr quint32 kPaleYellow = 0x00C0FFFF;
constexpr quint32 kWhite = 0x00FFFFFF;
// The labels' backgrounds are fixed, so their text keeps the dark window text
// of the palette that the window was laid out against. The platform's own
// text colour is nearly white under a dark theme, and would all but vanish
// on white and pale yellow.
constexpr quint32 kLabelTextColour = 0x00000000;
// Start's definition gives it a red back colour (&H000000FF&). A standard
// push button paints no back colour, so Start is as grey as the others, and
// the colour is not carried.

constexpr twips::Rect kClientArea{0, 0, clientarea::kWidthTwips, clientarea::kHeightTwips};

constexpr double kStartFontPoints = 12;
constexpr double kVerdictFontPoints = 14.25;
constexpr double kCaptionFontPoints = 12;

void place(QWidget *control, const twips::Rect &r)
{
    control->setGeometry(twips::toPixels(r));
}

QPushButton *pushButton(QWidget *form, const QString &caption, const twips::Rect &r)
{
    auto *button = new QPushButton(caption, form);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    place(button, r);
    return button;
}

template<typename Label = QLabel>
Label *label(QWidget *form, const QString &text, const twips::Rect &r, quint32 backColour)
{
    auto *label = new Label(form);
    label->setText(text);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(fromBgr(backColour)));
    palette.setColor(QPalette::WindowText, QColor(fromBgr(kLabelTextColour)));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(false);
    label->setFrameShape(QFrame::NoFrame);
    label->setMargin(0);
    label->setIndent(0);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    place(label, r);
    return label;
}

PictureView *pictureView(QWidget *form, const QPixmap &picture, const twips::Rect &r)
{
    auto *view = new PictureView(form);
    view->setPicture(picture);
    place(view, r);
    return view;
}

// The face of reel `reel` (1 to 3), opening on a picture of its own, equal to
// a strip picture. A screen reader names each reel and, as its description,
// who is on it.
PictureView *reelFace(QWidget *form, int reel, const twips::Rect &r)
{
    const int opening = pictures::kOpeningFaces[size_t(reel - 1)];
    PictureView *face = pictureView(form, pictures::load(opening), r);
    face->setAccessibleName(QStringLiteral("リール %1").arg(reel));
    face->setAccessibleDescription(pictures::caption(opening));
    return face;
}

} // namespace

void Form1Design::setupUi(QWidget *Form1, std::unique_ptr<Alarm> alarm)
{
    accessibleroles::install();
    latescreenreader::install();
    Form1->setWindowTitle(QStringLiteral("STOP"));
    // Its own icon, so that a task bar shows it even where no desktop entry
    // is installed for it.
    Form1->setWindowIcon(pictures::icon());
    // A fixed single border with a close box only. On Windows the border is
    // the thin one of a fixed-size dialog rather than a sizing frame; other
    // platforms take their fixed border from the fixed size.
    Form1->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint);
    Form1->setFixedSize(twips::toPixels(kClientArea).size());
    Form1->setAutoFillBackground(true);
    QPalette palette = Form1->palette();
    palette.setColor(QPalette::Window, QColor(fromBgr(kPaleYellow)));
    Form1->setPalette(palette);
    Form1->setFont(fonts::windowFont(Form1->font()));

    //                                          Left   Top  Width Height
    Command5 = pushButton(Form1, QStringLiteral("QUIT"), {6240, 120, 975, 735});
    Command5->setAccessibleName(QStringLiteral("QUIT"));

    Image1 = reelFace(Form1, 1, {360, 720, 1455, 1335});
    Image2 = reelFace(Form1, 2, {2280, 720, 1320, 1320});
    Image3 = reelFace(Form1, 3, {4200, 720, 1425, 1275});

    Command2 = pushButton(Form1, QStringLiteral("ＳＴＯＰ"), {360, 2760, 1455, 735});
    Command3 = pushButton(Form1, QStringLiteral("STOP"), {2280, 2760, 1455, 780});
    Command4 = pushButton(Form1, QStringLiteral("STOP"), {4200, 2760, 1455, 735});
    // Three buttons read "STOP": their spoken names say which reel each stops.
    Command2->setAccessibleName(QStringLiteral("STOP 1"));
    Command3->setAccessibleName(QStringLiteral("STOP 2"));
    Command4->setAccessibleName(QStringLiteral("STOP 3"));

    Command1 = pushButton(Form1, QStringLiteral("スタート"), {6360, 2880, 1215, 3135});
    Command1->setFont(fonts::msGothic(kStartFontPoints));
    Command1->setAccessibleName(QStringLiteral("スタート"));

    Label1 = label<ResultLabel>(Form1, QString(), {1320, 3720, 3975, 495}, kWhite);
    Label1->setFont(fonts::msPGothic(kVerdictFontPoints));
    // Named even while empty; the verdict is its text, and its description.
    Label1->setAccessibleName(QStringLiteral("結果"));

    Label2 = label(Form1, pictures::caption(0), {480, 4440, 855, 255}, kPaleYellow);
    Label3 = label(Form1, pictures::caption(1), {1680, 4440, 615, 255}, kPaleYellow);
    Label3->setFont(fonts::msPGothic(kCaptionFontPoints));
    Label4 = label(Form1, pictures::caption(2), {2880, 4440, 855, 255}, kPaleYellow);
    Label5 = label(Form1, pictures::caption(3), {4080, 4440, 615, 255}, kPaleYellow);
    Label6 = label(Form1, pictures::caption(4), {5040, 4440, 855, 255}, kPaleYellow);

    画像[0] = pictureView(Form1, pictures::load(0), {360, 4800, 975, 975});
    画像[1] = pictureView(Form1, pictures::load(1), {1560, 4800, 975, 975});
    画像[2] = pictureView(Form1, pictures::load(2), {2760, 4800, 975, 975});
    画像[3] = pictureView(Form1, pictures::load(3), {3960, 4800, 855, 975});
    画像[4] = pictureView(Form1, pictures::load(4), {5040, 4800, 975, 975});
    for (int i = 0; i < pictures::kStripSize; ++i)
        画像[i]->setAccessibleName(pictures::caption(i));

    // One clock under all three, so ticks that fall due together arrive together.
    auto *clock = new ReelClock(std::move(alarm), Form1);
    Timer1 = new IntervalTimer(clock, Form1);
    Timer2 = new IntervalTimer(clock, Form1);
    Timer3 = new IntervalTimer(clock, Form1);

    // Start, the three STOPs, QUIT, and round again to Start.
    QWidget::setTabOrder(Command1, Command2);
    QWidget::setTabOrder(Command2, Command3);
    QWidget::setTabOrder(Command3, Command4);
    QWidget::setTabOrder(Command4, Command5);
    Command1->setFocus(Qt::OtherFocusReason);
}
