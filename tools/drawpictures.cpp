// Draws the five family portraits of the game and writes them as the
// 24-bit bitmaps that are built into the program.
//
//   drawpictures OUTDIR                     write the five .bmp files into OUTDIR
//   drawpictures --check DIR                exit 1 unless DIR holds exactly what this tool draws
//   drawpictures --icon SIZE OUT.png        draw the program's icon from the built-in pictures
//   drawpictures --ico OUT.ico              the same at 16 to 256 pixels, as a Windows icon
//   drawpictures --home-icon SIZE #RRGGBB OUT.png
//                                           the icon as a phone's home screen shows it, on that
//                                           colour
//
// The portraits are drawn with plain shapes only (no text), so the output is
// the same byte for byte wherever the same Qt is installed.

#include "icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int kWidth = 112;
constexpr int kHeight = 111;
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr int kRowBytes = kWidth * 3; // 336: a multiple of 4, so no padding
constexpr int kPixelBytes = kRowBytes * kHeight;
constexpr int kFileSize = kPixelOffset + kPixelBytes;
constexpr int kPixelsPerMetreX = 3790;
constexpr int kPixelsPerMetreY = 3800;
static_assert(kRowBytes % 4 == 0);
static_assert(kFileSize == 37350);

void putLe16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void putLe32(QByteArray &out, quint32 v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xff));
}

QByteArray encodeBmp(const QImage &image)
{
    QByteArray out;
    out.reserve(kFileSize);
    out.append("BM");
    putLe32(out, kFileSize);
    putLe32(out, 0); // reserved
    putLe32(out, kPixelOffset);
    putLe32(out, kInfoHeaderSize);
    putLe32(out, kWidth);
    putLe32(out, kHeight); // positive: rows bottom-up
    putLe16(out, 1); // planes
    putLe16(out, 24); // bits per pixel
    putLe32(out, 0); // no compression
    putLe32(out, kPixelBytes);
    putLe32(out, kPixelsPerMetreX);
    putLe32(out, kPixelsPerMetreY);
    putLe32(out, 0); // colours used: no table
    putLe32(out, 0); // important colours
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
        }
    }
    return out;
}

// Shared pieces of every portrait.
struct Look {
    QColor background;
    QColor skin;
    QColor hair;
    QColor clothes;
};

void drawShoulders(QPainter &p, const QColor &clothes, qreal width = 92)
{
    p.setPen(Qt::NoPen);
    p.setBrush(clothes);
    const qreal left = (kWidth - width) / 2;
    p.drawRoundedRect(QRectF(left, 86, width, 40), 22, 22);
}

void drawNeck(QPainter &p, const QColor &skin)
{
    p.setPen(Qt::NoPen);
    p.setBrush(skin.darker(108));
    p.drawRect(QRectF(48, 70, 16, 20));
}

void drawFace(QPainter &p, const QColor &skin, const QRectF &face)
{
    p.setPen(QPen(skin.darker(130), 1.2));
    p.setBrush(skin);
    p.drawEllipse(face);
    // ears
    p.drawEllipse(QRectF(face.left() - 4, face.center().y() - 6, 8, 12));
    p.drawEllipse(QRectF(face.right() - 4, face.center().y() - 6, 8, 12));
    p.setPen(Qt::NoPen);
    p.drawEllipse(face.adjusted(1, 1, -1, -1));
}

void drawEyes(QPainter &p, qreal y, qreal spread, qreal size,
              const QColor &iris = QColor(40, 30, 25))
{
    const qreal cx = kWidth / 2.0;
    p.setPen(Qt::NoPen);
    for (const qreal x : {cx - spread, cx + spread}) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, y), size, size * 0.8);
        p.setBrush(iris);
        p.drawEllipse(QPointF(x, y + 0.5), size * 0.6, size * 0.6);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x + size * 0.25, y - size * 0.2), size * 0.2, size * 0.2);
    }
}

void drawBrows(QPainter &p, qreal y, qreal spread, const QColor &colour, qreal thickness)
{
    const qreal cx = kWidth / 2.0;
    p.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - spread - 6, y + 1), QPointF(cx - spread + 5, y - 1));
    p.drawLine(QPointF(cx + spread - 5, y - 1), QPointF(cx + spread + 6, y + 1));
}

void drawSmile(QPainter &p, qreal y, qreal halfWidth, const QColor &colour, qreal depth = 6)
{
    QPainterPath mouth;
    const qreal cx = kWidth / 2.0;
    mouth.moveTo(cx - halfWidth, y);
    mouth.quadTo(cx, y + depth, cx + halfWidth, y);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

void drawNose(QPainter &p, qreal y, const QColor &skin)
{
    p.setPen(QPen(skin.darker(145), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(kWidth / 2.0, y - 5), QPointF(kWidth / 2.0 - 2, y));
    p.drawLine(QPointF(kWidth / 2.0 - 2, y), QPointF(kWidth / 2.0 + 1, y));
}

void drawCheeks(QPainter &p, qreal y, qreal spread, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(kWidth / 2.0 - spread, y), 6, 3.5);
    p.drawEllipse(QPointF(kWidth / 2.0 + spread, y), 6, 3.5);
}

// 二男: a small boy in a blue cap and a striped green T-shirt.
void drawSecondSon(QPainter &p)
{
    const Look look{QColor(168, 214, 247), QColor(250, 214, 180), QColor(120, 72, 40),
                    QColor(70, 170, 80)};
    p.fillRect(QRect(0, 0, kWidth, kHeight), look.background);
    drawShoulders(p, look.clothes, 80);
    p.setPen(QPen(QColor(240, 240, 240), 4));
    p.drawLine(QPointF(20, 98), QPointF(92, 98));
    p.drawLine(QPointF(18, 106), QPointF(94, 106));
    drawNeck(p, look.skin);
    const QRectF face(31, 28, 50, 50);
    drawFace(p, look.skin, face);
    // hair peeking out under the cap
    p.setPen(Qt::NoPen);
    p.setBrush(look.hair);
    p.drawRect(QRectF(32, 36, 48, 6));
    // cap: crown and a peak to the right
    p.setBrush(QColor(30, 80, 200));
    p.drawChord(QRectF(29, 14, 54, 44), 0, 180 * 16);
    p.drawRoundedRect(QRectF(60, 32, 34, 7), 3, 3);
    p.setBrush(QColor(250, 210, 40));
    p.drawEllipse(QPointF(56, 16), 3, 3);
    drawEyes(p, 52, 10, 5);
    drawNose(p, 61, look.skin);
    drawCheeks(p, 63, 16, QColor(245, 150, 140));
    // wide open grin
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 40, 50));
    p.drawChord(QRectF(48, 60, 16, 12), 180 * 16, 180 * 16);
}

// 私: the father, with side-parted black hair, glasses, moustache, white shirt and tie.
void drawMe(QPainter &p)
{
    const Look look{QColor(200, 205, 210), QColor(236, 196, 160), QColor(25, 25, 30),
                    QColor(45, 55, 90)};
    p.fillRect(QRect(0, 0, kWidth, kHeight), look.background);
    drawShoulders(p, look.clothes, 100);
    // white shirt collar and red tie
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath collar;
    collar.moveTo(42, 86);
    collar.lineTo(56, 111);
    collar.lineTo(70, 86);
    collar.closeSubpath();
    p.drawPath(collar);
    p.setBrush(QColor(200, 30, 40));
    QPainterPath tie;
    tie.moveTo(53, 88);
    tie.lineTo(59, 88);
    tie.lineTo(61, 111);
    tie.lineTo(51, 111);
    tie.closeSubpath();
    p.drawPath(tie);
    drawNeck(p, look.skin);
    const QRectF face(32, 20, 48, 58);
    drawFace(p, look.skin, face);
    // short hair with a side parting
    p.setBrush(look.hair);
    QPainterPath hair;
    hair.moveTo(31, 46);
    hair.cubicTo(26, 12, 86, 8, 81, 46);
    hair.lineTo(78, 34);
    hair.cubicTo(70, 28, 52, 30, 46, 24);
    hair.cubicTo(42, 30, 36, 34, 34, 46);
    hair.closeSubpath();
    p.drawPath(hair);
    drawBrows(p, 40, 10, look.hair, 2.2);
    drawEyes(p, 47, 10, 3.5);
    // glasses
    p.setPen(QPen(QColor(20, 20, 20), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(36, 41, 16, 12), 3, 3);
    p.drawRoundedRect(QRectF(60, 41, 16, 12), 3, 3);
    p.drawLine(QPointF(52, 46), QPointF(60, 46));
    drawNose(p, 59, look.skin);
    // moustache
    p.setPen(Qt::NoPen);
    p.setBrush(look.hair);
    p.drawChord(QRectF(44, 60, 24, 10), 0, 180 * 16);
    drawSmile(p, 68, 7, QColor(150, 60, 60), 3);
}

// 娘: a girl with a fringe, two pigtails with red ribbons and a pink dress.
void drawDaughter(QPainter &p)
{
    const Look look{QColor(255, 214, 232), QColor(255, 222, 196), QColor(90, 50, 25),
                    QColor(240, 110, 170)};
    p.fillRect(QRect(0, 0, kWidth, kHeight), look.background);
    drawShoulders(p, look.clothes, 78);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(44, 84, 24, 10)); // round collar
    drawNeck(p, look.skin);
    // pigtails, each tied with a ribbon
    p.setBrush(look.hair);
    p.drawEllipse(QRectF(10, 44, 20, 34));
    p.drawEllipse(QRectF(82, 44, 20, 34));
    p.setBrush(QColor(220, 20, 40));
    for (const qreal x : {22.0, 90.0}) {
        QPainterPath bow;
        bow.moveTo(x, 44);
        bow.lineTo(x - 9, 36);
        bow.lineTo(x - 9, 52);
        bow.closeSubpath();
        bow.moveTo(x, 44);
        bow.lineTo(x + 9, 36);
        bow.lineTo(x + 9, 52);
        bow.closeSubpath();
        p.drawPath(bow);
        p.drawEllipse(QPointF(x, 44), 3, 3);
    }
    const QRectF face(32, 28, 48, 50);
    drawFace(p, look.skin, face);
    // hair over the head and a straight fringe
    p.setBrush(look.hair);
    QPainterPath hair;
    hair.moveTo(30, 52);
    hair.cubicTo(24, 10, 88, 10, 82, 52);
    hair.lineTo(78, 44);
    hair.lineTo(34, 44);
    hair.closeSubpath();
    p.drawPath(hair);
    drawEyes(p, 53, 10, 5.5);
    drawCheeks(p, 63, 15, QColor(250, 140, 150));
    drawSmile(p, 66, 5, QColor(200, 60, 80), 5);
}

// 妻: the mother, with long wavy hair over her shoulders, red lips, earrings and a purple blouse.
void drawWife(QPainter &p)
{
    const Look look{QColor(214, 204, 240), QColor(248, 212, 186), QColor(140, 70, 30),
                    QColor(130, 60, 160)};
    p.fillRect(QRect(0, 0, kWidth, kHeight), look.background);
    // long hair falls behind the shoulders
    p.setPen(Qt::NoPen);
    p.setBrush(look.hair);
    QPainterPath back;
    back.moveTo(56, 8);
    back.cubicTo(12, 8, 18, 60, 14, 98);
    back.lineTo(98, 98);
    back.cubicTo(94, 60, 100, 8, 56, 8);
    p.drawPath(back);
    drawShoulders(p, look.clothes, 96);
    drawNeck(p, look.skin);
    const QRectF face(34, 22, 44, 56);
    drawFace(p, look.skin, face);
    // side-swept fringe
    p.setBrush(look.hair);
    QPainterPath fringe;
    fringe.moveTo(32, 50);
    fringe.cubicTo(28, 14, 84, 12, 80, 50);
    fringe.cubicTo(76, 34, 62, 30, 46, 36);
    fringe.cubicTo(40, 40, 36, 44, 32, 50);
    p.drawPath(fringe);
    // eyelashes above the eyes
    drawEyes(p, 50, 9, 4);
    p.setPen(QPen(QColor(30, 20, 20), 1.8, Qt::SolidLine, Qt::RoundCap));
    for (const qreal x : {47.0, 65.0}) {
        p.drawLine(QPointF(x - 5, 47), QPointF(x + 5, 46));
        p.drawLine(QPointF(x + 5, 46), QPointF(x + 7, 44));
    }
    drawNose(p, 60, look.skin);
    // red lips
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 60));
    p.drawEllipse(QRectF(49, 65, 14, 6));
    // gold earrings
    p.setBrush(QColor(245, 200, 40));
    p.drawEllipse(QPointF(31, 60), 3, 3);
    p.drawEllipse(QPointF(81, 60), 3, 3);
    drawCheeks(p, 60, 14, QColor(245, 160, 160));
}

// 長男: the elder boy, a teenager with spiky black hair in a dark school uniform with gold buttons.
void drawEldestSon(QPainter &p)
{
    const Look look{QColor(190, 232, 170), QColor(240, 200, 165), QColor(15, 15, 20),
                    QColor(20, 28, 60)};
    p.fillRect(QRect(0, 0, kWidth, kHeight), look.background);
    drawShoulders(p, look.clothes, 104);
    drawNeck(p, look.skin);
    // standing collar and buttons of the uniform
    p.setPen(Qt::NoPen);
    p.setBrush(look.clothes);
    p.drawRect(QRectF(44, 82, 24, 8));
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QPointF(56, 96), 2.6, 2.6);
    p.drawEllipse(QPointF(56, 106), 2.6, 2.6);
    const QRectF face(33, 20, 46, 60);
    drawFace(p, look.skin, face);
    // spiky hair
    p.setBrush(look.hair);
    QPainterPath hair;
    hair.moveTo(30, 46);
    hair.lineTo(26, 22);
    hair.lineTo(36, 26);
    hair.lineTo(34, 8);
    hair.lineTo(46, 18);
    hair.lineTo(52, 2);
    hair.lineTo(60, 16);
    hair.lineTo(70, 4);
    hair.lineTo(72, 20);
    hair.lineTo(86, 12);
    hair.lineTo(80, 28);
    hair.lineTo(88, 30);
    hair.lineTo(82, 46);
    hair.cubicTo(76, 34, 40, 34, 30, 46);
    p.drawPath(hair);
    drawBrows(p, 43, 10, look.hair, 3.2);
    drawEyes(p, 51, 10, 3.8);
    drawNose(p, 62, look.skin);
    // a confident half smile
    QPainterPath mouth;
    mouth.moveTo(49, 70);
    mouth.quadTo(58, 74, 64, 67);
    p.setPen(QPen(QColor(140, 60, 50), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

struct Portrait {
    const char *fileName;
    std::function<void(QPainter &)> draw;
};

// In the order of the picture strip.
const std::array<Portrait, 5> kPortraits{{
    {"second-son.bmp", drawSecondSon},
    {"me.bmp", drawMe},
    {"daughter.bmp", drawDaughter},
    {"wife.bmp", drawWife},
    {"eldest-son.bmp", drawEldestSon},
}};

QByteArray render(const Portrait &portrait)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    portrait.draw(p);
    p.end();
    return encodeBmp(image);
}

int writeAll(const QString &dir)
{
    for (const Portrait &portrait : kPortraits) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(portrait.fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(render(portrait)) != kFileSize) {
            std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

int checkAll(const QString &dir)
{
    int status = 0;
    for (const Portrait &portrait : kPortraits) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(portrait.fileName));
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != render(portrait)) {
            std::fprintf(stderr, "drawpictures: %s differs from what this tool draws\n",
                         qPrintable(file.fileName()));
            status = 1;
        }
    }
    return status;
}

// An icon, written as a PNG file.
int writePng(const QImage &icon, const QString &out)
{
    if (!icon.save(out)) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// The icon at every size that Windows shows, in one .ico file: a directory of
// entries, each a whole PNG file, as Windows reads them since Vista.
int writeWindowsIcon(const QString &out)
{
    const std::array<int, 7> sizes{16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> pngs;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pictures::drawIcon(size).save(&buffer, "PNG");
        pngs.append(png);
    }
    QByteArray ico;
    QDataStream stream(&ico, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    constexpr quint16 kIconType = 1;
    stream << quint16(0) << kIconType << quint16(sizes.size());
    constexpr quint32 kHeaderBytes = 6;
    constexpr quint32 kEntryBytes = 16;
    quint32 offset = kHeaderBytes + kEntryBytes * quint32(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // Width and height 0 stand for 256.
        const auto side = quint8(sizes[i] % 256);
        constexpr quint16 kPlanes = 1;
        constexpr quint16 kBitsPerPixel = 32;
        stream << side << side << quint8(0) << quint8(0) << kPlanes << kBitsPerPixel
               << quint32(pngs[qsizetype(i)].size()) << offset;
        offset += quint32(pngs[qsizetype(i)].size());
    }
    for (const QByteArray &png : pngs)
        ico.append(png);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--check") != 0)
        return writeAll(QString::fromLocal8Bit(argv[1]));
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0)
        return checkAll(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--icon") == 0) {
        bool isNumber = false;
        const int size = QByteArray(argv[2]).toInt(&isNumber);
        if (isNumber && size >= 16 && size <= 1024)
            return writePng(pictures::drawIcon(size), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--ico") == 0)
        return writeWindowsIcon(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "--home-icon") == 0) {
        bool isNumber = false;
        const int size = QByteArray(argv[2]).toInt(&isNumber);
        const QColor background = QColor::fromString(QLatin1StringView(argv[3]));
        if (isNumber && size >= 16 && size <= 1024 && background.isValid())
            return writePng(pictures::drawHomeScreenIcon(size, background),
                            QString::fromLocal8Bit(argv[4]));
    }
    std::fprintf(stderr,
                 "usage: drawpictures OUTDIR | drawpictures --check DIR"
                 " | drawpictures --icon SIZE OUT.png | drawpictures --ico OUT.ico"
                 " | drawpictures --home-icon SIZE #RRGGBB OUT.png\n");
    return 2;
}
