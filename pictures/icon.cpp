#include "icon.h"

#include "strip.h"

#include <QIconEngine>
#include <QPainter>
#include <QPen>

#include <array>

namespace pictures {
namespace {

// The grid that the icon is drawn on, scaled to the size asked for.
constexpr qreal kGrid = 48;

// Sizes that a window system that takes icons as pixels (X11) is given.
constexpr std::array<int, 5> kWindowIconSizes{16, 24, 32, 48, 64};

void paintIcon(QPainter &p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(size / kGrid, size / kGrid);
    p.setPen(QPen(QColor(150, 120, 40), 1.5));
    p.setBrush(QColor(255, 255, 192));
    p.drawRoundedRect(QRectF(1, 6, 46, 36), 5, 5);
    for (int reel = 0; reel < 3; ++reel) {
        // The middle of the portrait, cut to the reel window's proportions.
        const QRectF window(3 + reel * 15, 10, 12, 28);
        p.drawImage(window, loadImage(kOpeningFaces[reel]), QRectF(32, 0, 48, 111));
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(window);
    }
}

// Draws the icon only when, and at the size, it is asked for: most window
// systems never ask, and the others ask once.
class IconEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode /*mode*/,
               QIcon::State /*state*/) override
    {
        painter->drawImage(rect, drawIcon(qMin(rect.width(), rect.height())));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        return QPixmap::fromImage(drawIcon(qMin(size.width(), size.height())));
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const int size : kWindowIconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QIconEngine *clone() const override { return new IconEngine; }
    QString key() const override { return QStringLiteral("stop-game-portraits"); }
};

} // namespace

QImage drawIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    paintIcon(p, size);
    return icon;
}

QImage drawHomeScreenIcon(int size, const QColor &background)
{
    QImage icon(size, size, QImage::Format_RGB32);
    icon.fill(background);
    QPainter p(&icon);
    // The frame's corners lie sqrt(23² + 18²) = 29.2 grid units from the
    // middle; the circle that every shape keeps has a radius of 19.2 of the 48.
    constexpr qreal kScale = 0.64;
    p.translate(size / 2.0, size / 2.0);
    p.scale(kScale, kScale);
    p.translate(-size / 2.0, -size / 2.0);
    paintIcon(p, size);
    return icon;
}

QIcon icon()
{
    return QIcon(new IconEngine);
}

} // namespace pictures
