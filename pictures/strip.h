#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <array>

// The five built-in family portraits, in the order of the picture strip,
// each with the caption that stands above it in the legend row.
namespace pictures {

inline constexpr int kStripSize = 5;

struct StripEntry {
    const char16_t *caption;
    const char *resource;
};

inline constexpr std::array<StripEntry, kStripSize> kStrip{{
    {u"二男", ":/pictures/second-son.bmp"}, // second son
    {u"私", ":/pictures/me.bmp"}, // me
    {u"娘", ":/pictures/daughter.bmp"}, // daughter
    {u"妻", ":/pictures/wife.bmp"}, // wife
    {u"長男", ":/pictures/eldest-son.bmp"}, // eldest son
}};

// The strip pictures that the faces of reels 1, 2 and 3 show when the
// window opens, before any tick.
inline constexpr std::array<int, 3> kOpeningFaces{0, 2, 4};

// A freshly loaded copy of strip picture `index`; null if the index is out of range.
QPixmap load(int index);
// The same, as an image: it needs no window system.
QImage loadImage(int index);

QString caption(int index);

} // namespace pictures
