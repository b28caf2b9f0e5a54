#pragma once

// What a screen reader hears of the game's window when the game joins the
// accessibility bus only after the window has opened and been activated, as it
// may on a busy free desktop: the window as activated, and its focus, as
// though the screen reader had been there all along.
namespace latescreenreader {

// Safe to call more than once; only the first call on a free desktop installs
// the observer, and it does nothing on the other desktops.
void install();

} // namespace latescreenreader
