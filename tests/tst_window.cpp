// The window as it was designed: every control's place and size, the colours,
// the fonts that really draw each character, and the keyboard.

#include "form1.h"
#include "formwidgets.h"
#include "intervaltimer.h"
#include "pictureview.h"

#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr QRgb kPaleYellow = qRgb(255, 255, 192);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// The designed font first, then those that stand in for it: the Japanese
// interface fonts of every Windows, and the IPA fonts elsewhere.
const QStringList kGothic{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                          QStringLiteral("Yu Gothic UI"),  QStringLiteral("Yu Gothic"),
                          QStringLiteral("IPAGothic"),     QStringLiteral("STOP Gothic")};
const QStringList kPGothic{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                           QStringLiteral("Yu Gothic UI"),    QStringLiteral("Yu Gothic"),
                           QStringLiteral("IPAPGothic"),      QStringLiteral("STOP PGothic")};

bool isAscii(QChar c)
{
    return c.unicode() < 0x80;
}

// Which font family draws each character of `text` in `font`, as laid out for
// the screen; "missing" where it would draw the font's empty box.
QList<QPair<QString, QChar>> familiesDrawing(const QString &text, const QFont &font)
{
    QList<QPair<QString, QChar>> result;
    for (const QChar c : text) {
        QTextLayout layout(QString(c), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const bool missing = run.glyphIndexes().contains(0);
            result.append({missing ? QStringLiteral("missing") : run.rawFont().familyName(), c});
        }
    }
    return result;
}

// Relative luminance and contrast ratio, as WCAG defines them.
double luminance(QRgb rgb)
{
    const auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
        + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in `image` against its background: that of
// the pixel farthest from the background.
double textContrast(const QImage &image, QRgb background)
{
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast(image.pixel(x, y), background));
    }
    return best;
}

// A dark desktop palette, as a dark theme or colour scheme gives every program.
QPalette darkPalette()
{
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::Text, QColor(238, 238, 236));
    dark.setColor(QPalette::ButtonText, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    return dark;
}

// Every label with its back colour as designed: the verdict on white, the
// captions on pale yellow.
void labelRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRgb>("back");
    QTest::newRow("the verdict, on white") << QStringLiteral("Label1") << kWhite;
    for (const char *name : {"Label2", "Label3", "Label4", "Label5", "Label6"})
        QTest::newRow(name) << QString::fromLatin1(name) << kPaleYellow;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Form1> form;

    QWidget *control(const QString &name) { return design::widget(*form, name); }
    QWidget *control(const design::Control &c) { return control(QString::fromUtf8(c.name)); }

private Q_SLOTS:
    void init()
    {
        form = std::make_unique<Form1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    void test_windowHasItsTitleFixedClientAreaAndCloseBoxOnly()
    {
        QCOMPARE(form->windowTitle(), QString::fromUtf8(design::kWindow.title));
        QCOMPARE(form->size(), design::clientSize());
        QCOMPARE(form->minimumSize(), design::clientSize());
        QCOMPARE(form->maximumSize(), design::clientSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->palette().color(QPalette::Window).rgb(), kPaleYellow);
    }

    void test_everyControlStandsWhereDesigned_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(design::kControls.size()); ++i)
            QTest::newRow(design::kControls[i].name) << i;
    }
    void test_everyControlStandsWhereDesigned()
    {
        QFETCH(int, row);
        const design::Control &c = design::kControls[row];
        // At 96 dots per inch every design value is a whole number of pixels.
        for (const int v : {c.left, c.top, c.width, c.height})
            QCOMPARE(v % design::kTwipsPerPixel, 0);
        QWidget *w = control(c);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), form.get());
        QCOMPARE(w->geometry(), design::pixels(c));
        QVERIFY(w->isVisible());
    }

    void test_noTwoControlsOverlap()
    {
        const auto &table = design::kControls;
        for (size_t i = 0; i < table.size(); ++i) {
            for (size_t j = i + 1; j < table.size(); ++j) {
                QVERIFY2(!control(table[i])->geometry().intersects(control(table[j])->geometry()),
                         qPrintable(QStringLiteral("%1 / %2").arg(
                             QString::fromUtf8(table[i].name), QString::fromUtf8(table[j].name))));
            }
        }
    }

    void test_texts()
    {
        // Every button and caption shows its text as designed; the result
        // label shows none until a round is judged.
        for (const design::Control &c : design::kControls) {
            QWidget *w = control(c);
            if (auto *button = qobject_cast<QPushButton *>(w))
                QCOMPARE(button->text(), QString::fromUtf8(c.text));
            else if (auto *label = qobject_cast<QLabel *>(w))
                QCOMPARE(label->text(), QString::fromUtf8(c.text));
        }
    }

    void test_labelsAreOpaqueBorderlessLeftAlignedAndKeepTheirSize_data() { labelRows(); }
    void test_labelsAreOpaqueBorderlessLeftAlignedAndKeepTheirSize()
    {
        QFETCH(QString, name);
        QFETCH(QRgb, back);
        auto *label = qobject_cast<QLabel *>(control(name));
        QVERIFY(label);
        const QRect designed = label->geometry();
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window).rgb(), back);
        QCOMPARE(label->frameShape(), QFrame::NoFrame);
        QVERIFY(label->alignment() & Qt::AlignLeft);
        QVERIFY(!label->wordWrap());
        // A long text neither moves nor resizes the label.
        label->setText(design::tryAgain() + QLatin1Char(' ') + design::tryAgain());
        QCOMPARE(label->geometry(), designed);
        // Its rightmost column is its own back colour, top to bottom.
        label->setText(QStringLiteral("私"));
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(image.pixel(image.width() - 1, y), back);
    }

    // The labels keep their light backgrounds under any palette, so their text
    // keeps the dark colour it was designed with and stays readable (WCAG AA,
    // 4.5:1); the buttons still follow the platform's palette.
    void test_labelsStayReadableUnderADarkPalette_data() { labelRows(); }
    void test_labelsStayReadableUnderADarkPalette()
    {
        QFETCH(QString, name);
        QFETCH(QRgb, back);
        const QPalette platform = QApplication::palette();
        QApplication::setPalette(darkPalette());
        auto restore = qScopeGuard([&platform] { QApplication::setPalette(platform); });
        form = std::make_unique<Form1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::mouseClick(form->Command4, Qt::LeftButton); // a verdict to read

        auto *label = qobject_cast<QLabel *>(control(name));
        QVERIFY(label);
        QVERIFY(!label->text().isEmpty());
        const double ratio = textContrast(label->grab().toImage(), back);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio)));
        QCOMPARE(form->Command5->palette().color(QPalette::ButtonText),
                 darkPalette().color(QPalette::ButtonText));
        QCOMPARE(form->Command5->palette().color(QPalette::Button),
                 darkPalette().color(QPalette::Button));
    }

    // Start has a red back colour in its definition, but a standard push
    // button paints none: on screen it is as grey as the others.
    void test_startIsPaintedLikeTheOtherButtons()
    {
        QCOMPARE(form->Command1->palette().color(QPalette::Button),
                 form->Command5->palette().color(QPalette::Button));
        const QImage start = form->Command1->grab().toImage();
        int reddish = 0;
        for (int y = 0; y < start.height(); ++y) {
            for (int x = 0; x < start.width(); ++x) {
                const QColor c = start.pixelColor(x, y);
                if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                    ++reddish;
            }
        }
        QCOMPARE(reddish, 0);
    }

    void test_fontSizesAndWeights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("Start: MS Gothic 12 pt") << QStringLiteral("Command1") << kGothic << 16;
        QTest::newRow("Label1: MS PGothic 14.25 pt") << QStringLiteral("Label1") << kPGothic << 19;
        QTest::newRow("Label3: MS PGothic 12 pt") << QStringLiteral("Label3") << kPGothic << 16;
    }
    void test_fontSizesAndWeights()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, families);
        QFETCH(int, pixelSize);
        QWidget *w = control(name);
        QVERIFY(w);
        const QFont font = w->font();
        // The designed font is asked for first, so a machine that has it uses it.
        QCOMPARE(font.families().first(), families.first());
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        QCOMPARE(QFontInfo(font).pixelSize(), pixelSize);
    }

    // Every character on screen comes from a real glyph, and every character
    // that is not ASCII from a Japanese font.
    void test_everyTextIsDrawnWithJapaneseGlyphs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("japanese");
        const QStringList anyJapanese = kGothic + kPGothic
            + QStringList{QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"),
                          QStringLiteral("Noto Sans Mono CJK JP")};
        // Each text as designed, in the fonts that may draw it: the fixed-pitch
        // Gothic for Start, the proportional one for the result and 私.
        QTest::newRow("Start") << QStringLiteral("Command1")
                               << design::text(QStringLiteral("Command1")) << kGothic;
        QTest::newRow("full-width STOP") << QStringLiteral("Command2")
                                         << design::text(QStringLiteral("Command2")) << anyJapanese;
        QTest::newRow("ASCII STOP") << QStringLiteral("Command3")
                                    << design::text(QStringLiteral("Command3")) << anyJapanese;
        QTest::newRow("QUIT") << QStringLiteral("Command5")
                              << design::text(QStringLiteral("Command5")) << anyJapanese;
        QTest::newRow("perfect") << QStringLiteral("Label1") << design::perfect() << kPGothic;
        QTest::newRow("try again") << QStringLiteral("Label1") << design::tryAgain() << kPGothic;
        const char *const captions[]{"second son", "me", "daughter", "wife", "eldest son"};
        for (int i = 0; i < 5; ++i) {
            const QString label = QStringLiteral("Label%1").arg(i + 2);
            QTest::newRow(captions[i])
                << label << design::text(label)
                << (label == QStringLiteral("Label3") ? kPGothic : anyJapanese);
        }
    }
    void test_everyTextIsDrawnWithJapaneseGlyphs()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QStringList, japanese);
        QWidget *w = control(name);
        QVERIFY(w);
        const auto drawn = familiesDrawing(text, w->font());
        QCOMPARE(drawn.size(), text.size());
        for (const auto &[family, character] : drawn) {
            const QString what = QString(character) + QStringLiteral(" drawn by ") + family;
            QVERIFY2(family != QStringLiteral("missing"), qPrintable(what));
            if (!isAscii(character))
                QVERIFY2(japanese.contains(family), qPrintable(what));
        }
    }

    void test_startHasTheFocusAndSpacePressesIt()
    {
        QCOMPARE(QApplication::focusWidget(), form->Command1);
        QVERIFY(!form->Timer1->isTicking());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(form->Timer1->isTicking());
        QVERIFY(form->Timer2->isTicking());
        QVERIFY(form->Timer3->isTicking());
    }

    void test_tabGoesRoundTheFiveButtonsInOrder()
    {
        const QList<QPushButton *> order{form->Command2, form->Command3, form->Command4,
                                         form->Command5, form->Command1, form->Command2};
        QCOMPARE(QApplication::focusWidget(), form->Command1);
        for (QPushButton *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        const QList<QPushButton *> back{form->Command1, form->Command5};
        for (QPushButton *previous : back) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), previous);
        }
    }

    void test_labelsAndPicturesTakeNoFocus()
    {
        for (const design::Control &c : design::kControls) {
            QWidget *w = control(c);
            QCOMPARE(w->focusPolicy(),
                     qobject_cast<QPushButton *>(w) ? Qt::StrongFocus : Qt::NoFocus);
        }
    }

    // No default or cancel button: Return and Escape press nothing, and no
    // caption has an access key.
    void test_noDefaultButtonCancelButtonOrAccessKeys()
    {
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            QVERIFY(!b->text().contains(QLatin1Char('&')));
            QVERIFY(b->shortcut().isEmpty());
        }
        QTest::keyClick(form.get(), Qt::Key_Return);
        QTest::keyClick(form.get(), Qt::Key_Enter);
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
        QVERIFY(!form->Timer1->isTicking());
        QVERIFY(form->isVisible());
        QCOMPARE(QApplication::focusWidget(), form->Command1);
    }

    // A picture of the whole window: outside the controls every pixel is the
    // window's pale yellow, every picture view holds its picture and nothing
    // else, and every label its back colour at its right edge.
    void test_screenshotShowsEachControlInItsPlaceAndColour()
    {
        form->Label1->setText(design::perfect());
        const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), design::clientSize());
        QList<QRect> controls;
        for (const design::Control &c : design::kControls)
            controls.append(design::pixels(c));
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                bool inside = false;
                for (const QRect &r : controls)
                    inside = inside || r.contains(x, y);
                if (!inside && shot.pixel(x, y) != kPaleYellow)
                    ++wrong;
            }
        }
        QCOMPARE(wrong, 0);

        for (const design::Control &c : design::kControls) {
            const QRect r = design::pixels(c);
            QWidget *w = control(c);
            if (auto *view = qobject_cast<PictureView *>(w)) {
                const QImage expected
                    = view->picture()
                          .toImage()
                          .scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB32);
                QCOMPARE(shot.copy(r), expected);
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                const QRgb back = label == form->Label1 ? kWhite : kPaleYellow;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    QCOMPARE(shot.pixel(r.right(), y), back);
                // ...and some text drawn inside it, from its left edge.
                bool ink = false;
                for (int y = r.top(); y <= r.bottom() && !ink; ++y) {
                    for (int x = r.left(); x < r.left() + r.width() / 2 && !ink; ++x)
                        ink = shot.pixel(x, y) != back;
                }
                QVERIFY2(ink, c.name);
            } else {
                // A push button is drawn across its whole rectangle, not in the window's colour.
                int yellow = 0;
                for (int x = r.left() + 2; x < r.right() - 1; ++x)
                    yellow += shot.pixel(x, r.center().y()) == kPaleYellow;
                QCOMPARE(yellow, 0);
            }
        }
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
