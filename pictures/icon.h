#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, drawn from the built-in portraits: three reels side by
// side in a pale yellow frame, opening on the same three portraits as the
// game's window. The desktop entry's icon files are drawn by the same code.
namespace pictures {

// The icon at size x size pixels.
QImage drawIcon(int size);

// The icon for the window, drawn at each size the window system asks for.
QIcon icon();

} // namespace pictures
