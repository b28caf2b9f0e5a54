#pragma once

#include <QtGlobal>

#include <cstdint>

class QWidget;

// Settings for the windowing toolkit, made before the application object
// exists. Each yields to a setting that the user made.
namespace toolkit {

// Where the desktop comes from.
enum class Desktop : std::uint8_t {
    // Linux and its kin: an X11 or a Wayland session, named in the
    // environment, with a message bus and the settings below.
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
#if defined(Q_OS_WASM)
    Desktop::Browser;
#elif defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    Desktop::Native;
#else
    Desktop::FreeDesktop;
#endif

// True when there is somewhere to open the window: on a free desktop, an X11
// or Wayland display is named, or the user chose the toolkit's platform.
bool hasDisplay(Desktop desktop = kThisDesktop);

// Makes every setting below that the desktop needs; none on a native one.
// Call applicationCreated() once the application object exists.
void prepare(Desktop desktop = kThisDesktop);

// Once the application object exists: puts back what prepare() changed only
// for the toolkit's start, and makes the settings that need the application.
void applicationCreated(Desktop desktop = kThisDesktop);

// In a browser, the user-interface font at the size that the desktops give
// it. The toolkit's browser plugin offers its face at 12 points, where the
// free desktops and Windows offer theirs at 9: the window's captions would
// be drawn a third larger than on any desktop, and fill the labels that were
// laid out for them.
void desktopFontSize();

// In a browser, no warning that the application object has no window when a
// screen reader turns the game's accessibility on: no application object
// has one, and it is the only warning of the toolkit's accessibility there.
void noWindowlessApplicationWarning();

// Shows the game's window as the desktop shows a program's window: in a
// browser, filling its box of the page, where there is no frame around it.
void showWindow(QWidget &window, Desktop desktop = kThisDesktop);

// Ends the program with `status`: its event loop ends, and the process with
// it. In a browser, where the loop never returns, the window goes at once,
// and the program ends as soon as the event that asked for it has been
// handled, handing the page back to the page, which says so.
void endProgram(int status, Desktop desktop = kThisDesktop);

// On X11, hand repainted areas to the server as plain images rather than
// through shared memory. A reel face is a few kilobytes, and a shared-memory
// transfer makes every repaint wait for the server's completion event, which
// wakes the process a second time on every tick.
void preferPlainImageTransfers();

// Where the session offers an X server (a Wayland session runs Xwayland for
// that), open the window through it. There the window manager draws the
// title bar from the window's hints: a close box only, and a frame that
// cannot be resized. A native Wayland window gets the toolkit's own title
// bar instead, which always offers minimize and maximize. The cost: on a
// Wayland session, the compositor scales the window as an X11 client rather
// than the toolkit drawing it at the screen's scale. Without an X server the
// window opens natively on Wayland.
void preferX11Window();

// The toolkit talks to the session's message bus (D-Bus) for screen readers
// and desktop settings. Where the session has no bus, the bus library would
// start one of its own through the X server, which outlives the game and
// writes a file in the home folder. Tell it that there is none instead.
void neverStartMessageBus();

// On a GNOME desktop the toolkit draws its controls with the GTK theme, and
// so initialises GTK inside the game. GTK would then put an application of
// its own, with nothing in it, on the accessibility bus beside the game's,
// and a screen reader would list two games. The game's accessibility is the
// toolkit's own; GTK's bridge is turned off (NO_AT_BRIDGE=1) unless the user
// set that variable.
void noSecondAccessibilityBridge();

// Where the session gives the user no runtime folder of their own
// (XDG_RUNTIME_DIR unset, as after su or in some remote sessions, or naming a
// folder that is not the user's), Qt 6.4 makes one in the temporary folder as
// it starts, only to look for a Flatpak marker in it, and says so on the
// terminal. The game writes nothing: while the application object is made,
// the temporary folder is one in which nothing can be made (the process's
// own descriptor folder in /proc), and the toolkit's words about runtime
// folders are dropped. applicationCreated() puts both back. A runtime folder
// of the user's own is left alone, and so is a system without /proc.
void noRuntimeFolderMade();

// Once the application object exists: a touch that the system takes back (a
// swipe in from the screen's edge, say, or a browser that scrolls instead)
// presses nothing. The toolkit ends such a touch with a release of the mouse
// press that it made of it, which would press the button under the finger;
// the button is let go first, and the release then passes it by.
void letGoOfCancelledTouches();

// Once the application object exists: on X11, room in the connection to the
// X server for a whole frame of repainted reels. Every repainted face goes to
// the server as an image of some 33 KB (four times that on a doubled
// screen); with the socket's default buffer the second or third image of an
// instant does not fit until the server has read the first, and the game
// sleeps and wakes again for each. The cost is kernel memory, taken only
// while images are on their way. Elsewhere it does nothing.
void roomForWholeFrames();

} // namespace toolkit
