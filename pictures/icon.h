#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, drawn from the built-in portraits: three reels side by
// side in a pale yellow frame, opening on the same three portraits as the
// game's window. The desktop entry's icon files are drawn by the same code.
namespace pictures {

// The icon at size x size pixels.
QImage drawIcon(int size);

// The icon as a phone's home screen shows it: opaque, on `background` to its
// edges, which the system may cut to any shape (a circle, a rounded square),
// and so drawn smaller, inside the circle that every such shape keeps (four
// fifths of the size across).
QImage drawHomeScreenIcon(int size, const QColor &background);

// The icon for the window, drawn at each size the window system asks for.
QIcon icon();

} // namespace pictures
