#pragma once

#include <QtGlobal>

#include <cstdint>

class QWidget;

// What the game needs of the windowing toolkit on each desktop: settings made
// before and after the application object exists (each yields to a setting
// that the user made), showing the window, and ending the program.
namespace toolkit {

// Where the desktop comes from.
enum class Desktop : std::uint8_t {
    // Linux and its kin: an X11 or a Wayland session, named in the
    // environment, with a message bus, and settings of its own for each.
    FreeDesktop,
    // Windows and macOS: the desktop is always there, and the toolkit needs
    // no settings from the game.
    Native,
    // A web page: the window fills a box of the page, with no frame, and the
    // page itself takes over when the game ends.
    Browser,
};

// The kind of desktop that this build of the game runs on.
constexpr Desktop kThisDesktop =
#ifdef Q_OS_WASM
    Desktop::Browser;
#elif defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    Desktop::Native;
#else
    Desktop::FreeDesktop;
#endif

// True when there is somewhere to open the window: on a free desktop, an X11
// or Wayland display is named, or the user chose the toolkit's platform.
bool hasDisplay(Desktop desktop = kThisDesktop);

// Makes the settings that the desktop needs before the application object
// exists (each desktop's file says what each is for: freedesktop.cpp,
// windows.cpp, browser.cpp); none on a native one. Call
// applicationCreated() once the application object exists.
void prepare(Desktop desktop = kThisDesktop);

// Once the application object exists: puts back what prepare() changed only
// for the toolkit's start, and makes the settings that need the application.
void applicationCreated(Desktop desktop = kThisDesktop);

// Shows the game's window as the desktop shows a program's window: in a
// browser, filling its box of the page, where there is no frame around it.
void showWindow(QWidget &window, Desktop desktop = kThisDesktop);

// Ends the program with `status`: its event loop ends, and the process with
// it. In a browser, where the loop never returns, the window goes at once,
// and the program ends as soon as the event that asked for it has been
// handled, handing the page back to the page, which says so.
void endProgram(int status, Desktop desktop = kThisDesktop);

} // namespace toolkit
