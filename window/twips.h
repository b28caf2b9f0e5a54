#pragma once

#include <QRect>

#include <cmath>

// The window's design is written in twips (1/1440 inch), as it was laid out.
// On screen a twip maps to logical pixels at 96 dots per inch; the toolkit then
// scales logical pixels for high-density screens. The build reads kPerPixel
// from here too (window/CMakeLists.txt).
namespace twips {

inline constexpr int kPerPixel = 15;
inline constexpr int kPerPoint = 20;

constexpr int toPixels(int twips)
{
    return twips / kPerPixel;
}

// A font size in points, as the whole pixel height it has at 96 dots per inch.
inline int pointsToPixels(double points)
{
    return toPixels(static_cast<int>(std::lround(points * kPerPoint)));
}

struct Rect {
    int left;
    int top;
    int width;
    int height;
};

inline QRect toPixels(const Rect &r)
{
    return {toPixels(r.left), toPixels(r.top), toPixels(r.width), toPixels(r.height)};
}

} // namespace twips
