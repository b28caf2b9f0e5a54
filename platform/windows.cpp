#include "desktops.h"

// Windows, and any desktop as native as Windows' (macOS'): the toolkit's own
// defaults suit it, and the game sets nothing for it.
namespace toolkit::windows {

bool hasDisplay()
{
    // The desktop is always there, whatever the environment names.
    return true;
}

void prepare()
{
    // None of the free desktops' settings: a Windows session may well carry
    // DISPLAY too (an X server for other programs, or Wine's own
    // environment); the toolkit has no X11 there.
}

} // namespace toolkit::windows
