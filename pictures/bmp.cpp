/*
 * Turns the bytes of a bitmap into a QImage: it reads the header fields, refuses what it cannot
 * decode, then copies the pixels row by row. The checks come before the image is made, so a
 * refused file allocates no pixels.
 */
#include "bmp.h"

#include <QtEndian>

#include <cstdlib>

namespace pictures {
namespace {

constexpr qsizetype kFileHeaderSize = 14;
constexpr quint32 kInfoHeaderSize = 40;
constexpr int kBitsPerPixel = 24;
constexpr int kMaxSide = 1 << 14;

// Does no bounds check: the caller must know that the bytes are there.
template<typename T> T readLe(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.data() + at);
}

} // namespace

QImage decodeBmp(QByteArrayView bytes)
{
    // These 54 bytes cover every header field read below.
    if (bytes.size() < kFileHeaderSize + qsizetype(kInfoHeaderSize) || bytes[0] != 'B'
        || bytes[1] != 'M')
        return {};
    const auto pixelOffset = readLe<quint32>(bytes, 10);
    const auto infoSize = readLe<quint32>(bytes, 14);
    const auto width = readLe<qint32>(bytes, 18);
    const auto height = readLe<qint32>(bytes, 22);
    const auto planes = readLe<quint16>(bytes, 26);
    const auto bitsPerPixel = readLe<quint16>(bytes, 28);
    const auto compression = readLe<quint32>(bytes, 30);
    if (infoSize < kInfoHeaderSize || planes != 1 || bitsPerPixel != kBitsPerPixel
        || compression != 0 || width <= 0 || width > kMaxSide || height == 0
        || std::abs(height) > kMaxSide)
        return {};
    const int rows = std::abs(height);
    // Stored rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const qsizetype stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    if (pixelOffset < kFileHeaderSize + infoSize
        || qsizetype(pixelOffset) + stride * rows > bytes.size())
        return {};

    QImage image(width, rows, QImage::Format_RGB32);
    const bool bottomUp = height > 0;
    for (int y = 0; y < rows; ++y) {
        // With 10 rows stored bottom-up, y = 0 reads stored row 9. Each pixel is stored as blue,
        // green, red.
        const auto *in = reinterpret_cast<const uchar *>(bytes.data()) + pixelOffset
            + stride * (bottomUp ? rows - 1 - y : y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return image;
}

} // namespace pictures
