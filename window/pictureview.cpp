/*
 * Paints a picture from a cache of scaled copies. setPicture() swaps the source and schedules a
 * repaint; paintEvent() then asks scaledPicture(), which scales a picture on first use and
 * afterwards finds the copy by the source's cache key.
 */
#include "pictureview.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    // The picture covers every pixel, so nothing behind it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void PictureView::setPicture(const QPixmap &picture)
{
    if (picture.cacheKey() == m_picture.cacheKey())
        return;
    // A picture that only this view holds dies here; its scaled copy goes with it.
    if (m_picture.isDetached()) {
        const qint64 oldKey = m_picture.cacheKey();
        m_scaled.erase(std::remove_if(m_scaled.begin(), m_scaled.end(),
                                      [oldKey](const Scaled &s) { return s.sourceKey == oldKey; }),
                       m_scaled.end());
    }
    m_picture = picture;
    update();
}

const QPixmap &PictureView::scaledPicture()
{
    const qreal dpr = devicePixelRatioF();
    // Counted in device pixels: a view 97 wide at ratio 1.5 needs a copy 146 wide.
    const QSize deviceSize(qRound(width() * dpr), qRound(height() * dpr));
    if (deviceSize != m_scaledDeviceSize) {
        m_scaled.clear();
        m_scaledDeviceSize = deviceSize;
    }
    const qint64 key = m_picture.cacheKey();
    for (const Scaled &s : m_scaled) {
        if (s.sourceKey == key)
            return s.pixmap;
    }
    QPixmap scaled = m_picture.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    m_scaled.push_back({key, scaled});
    // This reference holds only until m_scaled next changes; paintEvent() draws from it at once.
    return m_scaled.back().pixmap;
}

void PictureView::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        // Qt clears nothing behind an opaque-paint widget, so an empty view must fill itself.
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.drawPixmap(QPoint(0, 0), scaledPicture());
}
