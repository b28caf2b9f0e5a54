#include "toolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#ifdef STOP_GAME_HAVE_XCB
#include <sys/socket.h>
#include <xcb/xcb.h>
#endif

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WASM
#include <emscripten.h>

#include <cstdint>
#endif

namespace toolkit {
namespace {

void setUnlessSet(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

// What noRuntimeFolderMade() changed while the application object is made.
struct StartUp {
    bool changed = false;
    bool hadTemporaryFolder = false;
    QByteArray temporaryFolder;
    QtMessageHandler previousHandler = nullptr;
};

StartUp &startUp()
{
    static StartUp state;
    return state;
}

void dropRuntimeFolderMessages(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    startUp().previousHandler(type, context, message);
}

#ifdef Q_OS_UNIX
// A runtime folder as the toolkit accepts it: a folder, not a link, the
// user's own, which only the user may enter, read and write.
bool isUsersRuntimeFolder(const QByteArray &path)
{
    struct stat info{};
    return !path.isEmpty() && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}
#endif

// Lets go of every button that is held down when a touch is taken back. The
// toolkit tells the window first, then releases the mouse press that it made
// of the touch.
class CancelledTouches : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::TouchCancel && watched->isWindowType()) {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
                    if (button->isDown())
                        button->setDown(false);
                }
            }
        }
        return false;
    }
};

// In a browser, the user-interface font at the size that the window was laid
// out for: 9 points, Windows' own and Qt's generic desktop theme's (GNOME's
// default is 11, Plasma's 10). The toolkit's browser plugin offers its face
// at 12 points: the window's captions would be drawn a third larger, and
// fill the labels that were laid out for them.
void desktopFontSize()
{
    // Qt's generic desktop theme, and Windows itself.
    constexpr int kDesktopFontPoints = 9;
    QFont font = QApplication::font();
    font.setPointSize(kDesktopFontPoints);
    QApplication::setFont(font);
}

// In a browser, no warning that the application object has no window when a
// screen reader turns the game's accessibility on: no application object
// has one, and it is the only warning of the toolkit's accessibility there.
void noWindowlessApplicationWarning()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.accessibility.warning=false"));
}

// On X11, hand repainted areas to the server as plain images rather than
// through shared memory. A reel face is a few kilobytes, and a shared-memory
// transfer makes every repaint wait for the server's completion event, which
// wakes the process a second time on every tick.
void preferPlainImageTransfers()
{
    setUnlessSet("QT_XCB_NO_MITSHM", QByteArray("1"));
}

// Where the session offers an X server (a Wayland session runs Xwayland for
// that), open the window through it. There the window manager draws the
// title bar from the window's hints: a close box only, and a frame that
// cannot be resized. A native Wayland window gets the toolkit's own title
// bar instead, which always offers minimize and maximize. The cost: on a
// Wayland session, the compositor scales the window as an X11 client rather
// than the toolkit drawing it at the screen's scale. Without an X server the
// window opens natively on Wayland.
void preferX11Window()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // Wayland stays as the fallback, should the X server be gone.
    setUnlessSet("QT_QPA_PLATFORM", QByteArray("xcb;wayland"));
}

// The toolkit talks to the session's message bus (D-Bus) for screen readers
// and desktop settings. Where the session has no bus, the bus library would
// start one of its own through the X server, which outlives the game and
// writes a file in the home folder. Tell it that there is none instead.
void neverStartMessageBus()
{
    // The bus library finds a session bus through this variable, or through
    // the per-user bus socket that a systemd session keeps.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return;
    // An address of a kind that no library connects to: the lookup fails at
    // once, instead of falling back to starting a bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("disabled:"));
}

// On a GNOME desktop the toolkit draws its controls with the GTK theme, and
// so initialises GTK inside the game. GTK would then put an application of
// its own, with nothing in it, on the accessibility bus beside the game's,
// and a screen reader would list two games. The game's accessibility is the
// toolkit's own; GTK's bridge is turned off (NO_AT_BRIDGE=1) unless the user
// set that variable.
void noSecondAccessibilityBridge()
{
    // Set, even to nothing, is the user's choice: GTK reads only "1" as off.
    if (!qEnvironmentVariableIsSet("NO_AT_BRIDGE"))
        qputenv("NO_AT_BRIDGE", QByteArray("1"));
}

// Where the session gives the user no runtime folder of their own
// (XDG_RUNTIME_DIR unset, as after su or in some remote sessions, or naming a
// folder that is not the user's), Qt 6.4 makes one in the temporary folder as
// it starts, only to look for a Flatpak marker in it, and says so on the
// terminal. The game writes nothing: while the application object is made,
// the temporary folder is one in which nothing can be made (the process's
// own descriptor folder in /proc), and the toolkit's words about runtime
// folders are dropped. applicationCreated() puts both back. A runtime folder
// of the user's own is left alone, and so is a system without /proc.
void noRuntimeFolderMade()
{
#ifdef Q_OS_UNIX
    // Where nothing can be made, whoever the user: the kernel's own view of
    // the process's open files.
    static const QByteArray kNowhere("/proc/self/fd");
    StartUp &state = startUp();
    if (state.changed || isUsersRuntimeFolder(qgetenv("XDG_RUNTIME_DIR"))
        || !QFileInfo(QString::fromLatin1(kNowhere)).isDir())
        return;
    state.changed = true;
    state.hadTemporaryFolder = qEnvironmentVariableIsSet("TMPDIR");
    state.temporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", kNowhere);
    state.previousHandler = qInstallMessageHandler(dropRuntimeFolderMessages);
#endif
}

// Once the application object exists: a touch that the system takes back (a
// swipe in from the screen's edge, say, or a browser that scrolls instead)
// presses nothing. The toolkit ends such a touch with a release of the mouse
// press that it made of it, which would press the button under the finger;
// the button is let go first, and the release then passes it by.
void letGoOfCancelledTouches()
{
    // One for the application object that exists; it goes with it.
    static QPointer<CancelledTouches> filter;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || filter)
        return;
    filter = new CancelledTouches(application);
    application->installEventFilter(filter);
}

// Once the application object exists: on X11, room in the connection to the
// X server for a whole frame of repainted reels. Every repainted face goes to
// the server as an image of some 33 KB (four times that on a doubled
// screen); with the socket's default buffer the second or third image of an
// instant does not fit until the server has read the first, and the game
// sleeps and wakes again for each. The cost is kernel memory, taken only
// while images are on their way. Elsewhere it does nothing.
void roomForWholeFrames()
{
#ifdef STOP_GAME_HAVE_XCB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // The kernel doubles the size asked for, and caps it at what the
    // system allows (net.core.wmem_max).
    const int bytes = 1024 * 1024;
    ::setsockopt(xcb_get_file_descriptor(x11->connection()), SOL_SOCKET, SO_SNDBUF, &bytes,
                 sizeof bytes);
#endif
}

} // namespace

bool hasDisplay(Desktop desktop)
{
    if (desktop != Desktop::FreeDesktop)
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void prepare(Desktop desktop)
{
    if (desktop == Desktop::Browser)
        noWindowlessApplicationWarning();
    // A Windows session may well carry DISPLAY too (an X server for other
    // programs, or Wine's own environment); the toolkit has no X11 there.
    if (desktop != Desktop::FreeDesktop)
        return;
    preferPlainImageTransfers();
    preferX11Window();
    neverStartMessageBus();
    noSecondAccessibilityBridge();
    noRuntimeFolderMade();
}

void applicationCreated(Desktop desktop)
{
    StartUp &state = startUp();
    if (state.changed) {
        if (state.hadTemporaryFolder)
            qputenv("TMPDIR", state.temporaryFolder);
        else
            qunsetenv("TMPDIR");
        qInstallMessageHandler(state.previousHandler);
        state = StartUp{};
    }
    if (desktop == Desktop::Browser)
        desktopFontSize();
    letGoOfCancelledTouches();
    roomForWholeFrames();
}

void showWindow(QWidget &window, Desktop desktop)
{
    if (desktop == Desktop::Browser) {
        // Going full screen in a browser hands the focus to the next control
        // in the chain; the window opens with it where the design put it.
        QWidget *focus = window.focusWidget();
        window.showFullScreen();
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    } else {
        window.show();
    }
}

void endProgram(int status, Desktop desktop)
{
    QCoreApplication::exit(status);
#ifdef Q_OS_WASM
    if (desktop == Desktop::Browser) {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        // The runtime ends the program by throwing, to unwind the stack. From
        // within the browser's event handler that throw would reach the page's
        // console as an uncaught error, so the end comes a moment later, from a
        // callback of the runtime's own, which catches it. It runs the page's
        // handler of the program's end.
        emscripten_async_call(
            [](void *code) { emscripten_force_exit(int(reinterpret_cast<std::intptr_t>(code))); },
            reinterpret_cast<void *>(std::intptr_t(status)), 0);
    }
#else
    Q_UNUSED(desktop);
#endif
}

} // namespace toolkit
