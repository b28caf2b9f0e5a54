// The five built-in portraits: their exact bitmap headers, that they differ,
// and how the views draw them.

#include "bmp.h"
#include "form1.h"
#include "icon.h"
#include "pictureview.h"
#include "reeldriver.h"
#include "strip.h"

#include <QAbstractAnimation>
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

// Brings every style animation in the window to its end, where the style
// draws the control's new look for good.
void endStyleAnimations(QWidget &window)
{
    const auto animations = window.findChildren<QAbstractAnimation *>();
    for (QAbstractAnimation *animation : animations) {
        if (animation->state() != QAbstractAnimation::Running)
            continue;
        if (animation->totalDuration() >= 0)
            animation->setCurrentTime(animation->totalDuration());
        else
            animation->stop();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the paint events that each widget receives, and notes whether the
// window system or the style touched the window meanwhile. Where windows
// share one screen, as the widget tests do under Wine on one virtual display,
// another window may cover and uncover this one (an expose), take the focus
// from it (a change of the active window, which repaints every control in its
// new colours), or bring the pointer onto a button (which shows it). And
// Windows' own style fades a button into a new look over a few hundred
// milliseconds (pressed, let go, or drawn for an active or inactive window),
// repainting the button and the window behind it at every step of the fade:
// a fade that another window's coming and going starts goes on through later
// counts (endStyleAnimations ends them before a count).
// Those paints are not the game's, so a count during which any of them came
// is void. An expose of a window that is already on screen reaches the toolkit
// not as an expose but as a paint event on the window itself (Windows asks
// for a repaint with WM_PAINT, and Wine does so whenever another window
// uncovers part of this one); the game's own repaints never paint the window,
// only its widgets.
class PaintCounter : public QObject
{
public:
    QHash<QObject *, int> paints;
    bool disturbed = false;

    void reset()
    {
        paints.clear();
        disturbed = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            if (watched->isWindowType())
                disturbed = true;
            else
                ++paints[watched];
            break;
        case QEvent::Expose:
        case QEvent::StyleAnimationUpdate:
        case QEvent::ActivationChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        // The pointer coming onto a button, or leaving it, as another
        // window opens or closes beneath it: the button shows it.
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            disturbed = true;
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private:
    static QByteArray bytesOf(int index)
    {
        QFile file(QString::fromLatin1(pictures::kStrip[index].resource));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Mean absolute difference per channel of two images, 0 to 255.
    static double meanDifference(const QImage &a, const QImage &b)
    {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                    + std::abs(qBlue(p) - qBlue(q));
            }
        }
        return sum / (3.0 * a.width() * a.height());
    }

private Q_SLOTS:
    void test_stripOrderAndCaptions()
    {
        const QStringList captions{QStringLiteral("二男"), QStringLiteral("私"),
                                   QStringLiteral("娘"), QStringLiteral("妻"),
                                   QStringLiteral("長男")};
        QCOMPARE(pictures::kStripSize, 5);
        for (int i = 0; i < pictures::kStripSize; ++i)
            QCOMPARE(pictures::caption(i), captions[i]);
        QVERIFY(pictures::load(-1).isNull());
        QVERIFY(pictures::load(5).isNull());
        QCOMPARE(pictures::caption(5), QString());
    }

    void test_everyPictureHasTheExactBitmapHeader_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("value");
        QTest::newRow("signature BM") << 0 << 2 << qint64(0x4D42);
        QTest::newRow("file size 37350") << 2 << 4 << qint64(37350);
        QTest::newRow("reserved 0") << 6 << 4 << qint64(0);
        QTest::newRow("pixel rows at 54") << 10 << 4 << qint64(54);
        QTest::newRow("information header of 40 bytes") << 14 << 4 << qint64(40);
        QTest::newRow("width 112") << 18 << 4 << qint64(112);
        QTest::newRow("height +111, rows bottom-up") << 22 << 4 << qint64(111);
        QTest::newRow("1 plane") << 26 << 2 << qint64(1);
        QTest::newRow("24 bits per pixel") << 28 << 2 << qint64(24);
        QTest::newRow("no compression") << 30 << 4 << qint64(0);
        QTest::newRow("pixel data 37296 bytes") << 34 << 4 << qint64(37296);
        QTest::newRow("3790 pixels per metre across") << 38 << 4 << qint64(3790);
        QTest::newRow("3800 pixels per metre down") << 42 << 4 << qint64(3800);
        QTest::newRow("no colour table") << 46 << 4 << qint64(0);
        QTest::newRow("no important colours") << 50 << 4 << qint64(0);
    }
    void test_everyPictureHasTheExactBitmapHeader()
    {
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(qint64, value);
        for (int i = 0; i < pictures::kStripSize; ++i) {
            const QByteArray bytes = bytesOf(i);
            QCOMPARE(bytes.size(), 37350);
            const auto *at = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
            const qint64 actual = size == 2 ? qint64(qFromLittleEndian<quint16>(at))
                                            : qint64(qFromLittleEndian<qint32>(at));
            QCOMPARE(actual, value);
        }
    }

    void test_bottomRowComesFirstInTheFile()
    {
        for (int i = 0; i < pictures::kStripSize; ++i) {
            const QByteArray bytes = bytesOf(i);
            const QImage image = pictures::load(i).toImage();
            QCOMPARE(image.size(), QSize(112, 111));
            // First pixel in the file is the bottom-left one, blue byte first.
            const QRgb bottomLeft = image.pixel(0, 110);
            QCOMPARE(uchar(bytes[54]), uchar(qBlue(bottomLeft)));
            QCOMPARE(uchar(bytes[55]), uchar(qGreen(bottomLeft)));
            QCOMPARE(uchar(bytes[56]), uchar(qRed(bottomLeft)));
            const QRgb topRight = image.pixel(111, 0);
            QCOMPARE(uchar(bytes[37350 - 1]), uchar(qRed(topRight)));
        }
    }

    // Our reader sees exactly what the toolkit's own reader sees.
    void test_decodingAgreesWithTheToolkitsReader()
    {
        for (int i = 0; i < pictures::kStripSize; ++i) {
            QImage theirs;
            QVERIFY(theirs.loadFromData(bytesOf(i), "BMP"));
            const QImage ours = pictures::decodeBmp(bytesOf(i));
            QCOMPARE(ours.size(), QSize(112, 111));
            QCOMPARE(ours, theirs.convertToFormat(QImage::Format_RGB32));
        }
    }

    void test_decodingHandlesRowOrderAndPadding_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("topDown");
        QTest::newRow("3 wide, rows padded to 12 bytes, bottom-up") << 3 << false;
        QTest::newRow("3 wide, rows padded, top-down") << 3 << true;
        QTest::newRow("4 wide, no padding, bottom-up") << 4 << false;
        QTest::newRow("5 wide, padded, top-down") << 5 << true;
    }
    void test_decodingHandlesRowOrderAndPadding()
    {
        QFETCH(int, width);
        QFETCH(bool, topDown);
        QImage image(width, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(40 * x, 80 * y, 7 + x + y));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"));
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16(24));
        if (topDown) {
            // Flip to a top-down file: negative height, rows in screen order.
            const auto offset = qFromLittleEndian<qint32>(bytes.constData() + 10);
            const int stride = (width * 3 + 3) & ~3;
            QByteArray flipped = bytes.left(offset);
            for (int row = 2; row >= 0; --row)
                flipped += bytes.mid(offset + row * stride, stride);
            qToLittleEndian<qint32>(-3, flipped.data() + 22);
            bytes = flipped;
        }
        QCOMPARE(pictures::decodeBmp(bytes), image);
    }

    // Anything but an uncompressed 24-bit bitmap, or one cut short, is refused.
    void test_decodingRefusesOtherForms_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("value");
        QTest::newRow("not BM") << 0 << 2 << qint64(0x4142);
        QTest::newRow("8 bits per pixel") << 28 << 2 << qint64(8);
        QTest::newRow("32 bits per pixel") << 28 << 2 << qint64(32);
        QTest::newRow("RLE compression") << 30 << 4 << qint64(1);
        QTest::newRow("2 planes") << 26 << 2 << qint64(2);
        QTest::newRow("zero width") << 18 << 4 << qint64(0);
        QTest::newRow("negative width") << 18 << 4 << qint64(-112);
        QTest::newRow("zero height") << 22 << 4 << qint64(0);
        QTest::newRow("rows beyond the end of the file") << 22 << 4 << qint64(112);
        QTest::newRow("huge height") << 22 << 4 << qint64(1 << 30);
        QTest::newRow("pixel rows start inside the header") << 10 << 4 << qint64(20);
        QTest::newRow("pixel rows start past the end") << 10 << 4 << qint64(37000);
        QTest::newRow("short information header") << 14 << 4 << qint64(12);
    }
    void test_decodingRefusesOtherForms()
    {
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(qint64, value);
        QByteArray bytes = bytesOf(0);
        QVERIFY(!pictures::decodeBmp(bytes).isNull());
        if (size == 2)
            qToLittleEndian<quint16>(quint16(value), bytes.data() + offset);
        else
            qToLittleEndian<qint32>(qint32(value), bytes.data() + offset);
        QVERIFY(pictures::decodeBmp(bytes).isNull());
    }

    void test_decodingRefusesAFileCutShort()
    {
        const QByteArray bytes = bytesOf(2);
        for (const int size : {0, 2, 13, 53, 54, 1000, 37349})
            QVERIFY2(pictures::decodeBmp(bytes.left(size)).isNull(),
                     qPrintable(QString::number(size)));
    }

    // Told apart at legend size: every pair differs clearly at 65 x 65.
    void test_fivePicturesAllDifferAtLegendSize()
    {
        QList<QImage> small;
        for (int i = 0; i < pictures::kStripSize; ++i)
            small.append(pictures::load(i).toImage().scaled(65, 65, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
        for (int i = 0; i < small.size(); ++i) {
            for (int j = i + 1; j < small.size(); ++j) {
                const double diff = meanDifference(small[i], small[j]);
                QVERIFY2(diff > 20,
                         qPrintable(QStringLiteral("pictures %1 and %2 differ by %3 only")
                                        .arg(i)
                                        .arg(j)
                                        .arg(diff)));
            }
        }
    }

    // Every view fills its whole rectangle with its picture, stretched on each
    // axis separately and smoothly filtered.
    void test_everyViewDrawsItsPictureStretchedToItsRectangle()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<PictureView *> views;
        for (const Reel &reel : reelsOf(form))
            views.append(reel.face);
        for (PictureView *view : form.画像)
            views.append(view);
        for (PictureView *view : views) {
            const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage expected
                = view->picture()
                      .toImage()
                      .scaled(view->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
            QCOMPARE(drawn.size(), view->size());
            QCOMPARE(drawn, expected);
        }
        QCOMPARE(form.画像[3]->width(), 57);
        QCOMPARE(form.画像[0]->width(), 65);
    }

    // A tick repaints its own face and nothing else; a tick that leaves the
    // face on the same picture repaints nothing.
    void test_aTickRepaintsOnlyTheFaceThatChanged_data() { addReelRows(); }
    void test_aTickRepaintsOnlyTheFaceThatChanged()
    {
        QFETCH(int, reel);
        ManualForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const ReelDriver driver{form};
        PictureView *face = driver.reel(reel).face;
        QTest::mouseClick(form.Command1, Qt::LeftButton);
        QCoreApplication::processEvents();

        // The pointer away from the window, where no button shows it.
        QCursor::setPos(form.frameGeometry().bottomRight() + QPoint(100, 100));
        PaintCounter counter;
        qApp->installEventFilter(&counter);
        // The paints that a tick of the reel causes, after a press of Start
        // if asked, taken again while the window system disturbs the count;
        // empty if the reel did not tick.
        const auto paintsOfATick = [&form, &counter, &driver, reel](bool startFirst) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                if (startFirst)
                    form.Command1->click();
                // Paints that an earlier expose or change of the active window
                // asked for are done before the count begins, and so are the
                // fades that those began.
                for (int pass = 0; pass < 3; ++pass) {
                    QCoreApplication::sendPostedEvents();
                    QCoreApplication::processEvents();
                    endStyleAnimations(form);
                }
                // So is any paint of the whole window still waiting for the
                // window system (Wine's, after the window first shows).
                form.repaint();
                counter.reset();
                if (!driver.tick(reel))
                    return QHash<QObject *, int>{};
                QCoreApplication::processEvents();
                if (!counter.disturbed)
                    return counter.paints;
            }
            return QHash<QObject *, int>{{nullptr, -1}};
        };

        // Every tick of a turning reel moves its face on to another picture.
        QCOMPARE(paintsOfATick(false), (QHash<QObject *, int>{{face, 1}}));

        // Start again: the next tick shows picture 0, which the face already
        // shows; so does every tick after a Start, taken again.
        form.Command1->click();
        QVERIFY(driver.tick(reel));
        QCoreApplication::processEvents();
        QCOMPARE(driver.shown()[reel - 1], 0);
        QCOMPARE(paintsOfATick(true), (QHash<QObject *, int>{}));
        QCOMPARE(driver.shown()[reel - 1], 0);
        qApp->removeEventFilter(&counter);
    }

    void test_aViewDrawsTheNewPictureAfterAChange()
    {
        PictureView view;
        view.resize(65, 65);
        view.setPicture(pictures::load(0));
        const QImage before = view.grab().toImage();
        view.setPicture(pictures::load(3));
        const QImage after = view.grab().toImage();
        QVERIFY(meanDifference(before, after) > 20);
        view.setPicture(pictures::load(0));
        QCOMPARE(view.grab().toImage(), before);
    }

    // The window carries the very icon that the desktop entry installs, so a
    // task bar shows it even where the entry is not installed.
    void test_theWindowsIconIsTheDesktopEntrysIcon_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("48 x 48") << 48;
        QTest::newRow("64 x 64") << 64;
    }
    void test_theWindowsIconIsTheDesktopEntrysIcon()
    {
        QFETCH(int, size);
        Form1 form;
        const QIcon icon = form.windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QString installed
            = QStringLiteral(STOP_GAME_ICON_DIR "/%1/" STOP_GAME_APP_ID ".png").arg(size);
        const QImage expected(installed);
        QVERIFY2(!expected.isNull(), qPrintable(installed));
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }

    // A home screen cuts its icons to a shape of its own, a circle at the
    // least: everything but the background lies inside the circle of four
    // fifths of the size across, and the background goes to every edge.
    void test_theHomeScreensIconKeepsToTheCircleThatEveryShapeKeeps_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("iOS, 180 x 180") << 180;
        QTest::newRow("a web app, 512 x 512") << 512;
    }
    void test_theHomeScreensIconKeepsToTheCircleThatEveryShapeKeeps()
    {
        QFETCH(int, size);
        const QColor background(0xe9, 0xe7, 0xe1);
        const QImage icon = pictures::drawHomeScreenIcon(size, background);
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(!icon.hasAlphaChannel());
        const double radius = 0.4 * size;
        int inside = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool drawn = icon.pixelColor(x, y) != background;
                if (std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) > radius)
                    QVERIFY2(!drawn, qPrintable(QStringLiteral("drawn at %1, %2").arg(x).arg(y)));
                else
                    inside += drawn;
            }
        }
        // ...and the icon itself is there, most of the circle's width across.
        QVERIFY(inside > size * size / 4);
    }
};

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
