// The window under a scale factor of 2 (set by the test's environment): twice
// the device pixels, with pictures and text drawn at device resolution rather
// than blown up from a picture made at 1x.

#include "form1.h"
#include "formwidgets.h"
#include "pictureview.h"
#include "reeldriver.h"

#include <QLabel>
#include <QTest>
#include <QWindow>

namespace {

// True if the image is made of 2 x 2 blocks of equal pixels, as a 1x image
// doubled would be.
bool isBlownUp(const QImage &image)
{
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p
                || image.pixel(x + 1, y + 1) != p)
                return false;
        }
    }
    return true;
}

} // namespace

class TestHiDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void test_windowIsTwiceAsManyDevicePixels()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatioF(), 2.0);
        QCOMPARE(form.size(), design::clientSize());
        const QPixmap shot = form.grab();
        QCOMPARE(shot.size(), design::clientSize() * 2);
        QCOMPARE(form.windowHandle()->size() * form.windowHandle()->devicePixelRatio(),
                 design::clientSize() * 2);
    }

    void test_picturesAndTextAreDrawnAtDeviceResolution()
    {
        Form1 form;
        form.Label1->setText(design::tryAgain());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<QWidget *> views{form.Label1, form.Label3};
        for (const Reel &reel : reelsOf(form))
            views.append(reel.face);
        for (PictureView *v : form.画像)
            views.append(v);
        for (QWidget *w : views) {
            const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(image.size(), w->size() * 2);
            QVERIFY2(!isBlownUp(image),
                     qPrintable(QStringLiteral("blown up at x = %1").arg(w->x())));
        }
        // A face holds its picture scaled straight to its device size.
        QImage face = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        face.setDevicePixelRatio(1);
        const QImage expected
            = form.Image1->picture()
                  .toImage()
                  .scaled(face.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(face, expected);
    }
};

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
