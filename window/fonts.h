#pragma once

#include <QFont>

// The window's fonts. Each names the font it was designed with first, so a
// machine that has it uses it, then metric-compatible stand-ins with Japanese
// glyph forms; Qt walks the list for every character it draws.
namespace fonts {

// "ＭＳ ゴシック" (fixed pitch) at the given size.
QFont msGothic(double points);

// "ＭＳ Ｐゴシック" (proportional) at the given size.
QFont msPGothic(double points);

// The platform's user-interface font, with Japanese fonts behind it for the kanji and kana.
QFont windowFont(const QFont &platformFont);

} // namespace fonts
