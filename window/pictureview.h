#pragma once

#include <QPixmap>
#include <QWidget>

#include <vector>

// A borderless view that draws its picture stretched to fill its whole
// rectangle, width and height scaled separately, with smooth filtering.
//
// A reel face cycles through the same few pictures for as long as the game
// runs, so each picture is scaled once for the view's size and kept.
class PictureView : public QWidget
{
    Q_OBJECT

public:
    explicit PictureView(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Scaled {
        qint64 sourceKey;
        QPixmap pixmap;
    };

    const QPixmap &scaledPicture();

    QPixmap m_picture;
    std::vector<Scaled> m_scaled;
    QSize m_scaledDeviceSize;
};
