#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>

// The plain-repaint probe's face: one of four flat-coloured 95 x 85 images,
// RGB32, drawn as they are, with the toolkit's defaults. next() puts the
// next image on it.
class PlainFace : public QWidget
{
public:
    static constexpr QSize kSize{95, 85};

    // Where the probe puts the face of reel 0, 1 or 2: the picture views'
    // row, 128 pixels apart.
    static QRect place(int reel) { return {QPoint(24 + reel * 128, 48), kSize}; }

    explicit PlainFace(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int i = 0; i < int(m_images.size()); ++i) {
            m_images[size_t(i)] = QImage(kSize, QImage::Format_RGB32);
            m_images[size_t(i)].fill(QColor::fromHsv(i * 80, 200, 200));
        }
    }

    void next()
    {
        ++m_shown;
        update();
    }

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_images[size_t(m_shown % 4)]);
    }

private:
    std::array<QImage, 4> m_images;
    int m_shown = 0;
};
