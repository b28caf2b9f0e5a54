#include "desktops.h"

#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#ifdef STOP_GAME_HAVE_XCB
#include <sys/socket.h>
#include <xcb/xcb.h>
#endif

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// The free desktops: X11 and Wayland sessions, with a message bus, on Linux
// and its kin. Every setting yields to the one that the user made.
namespace toolkit::freedesktop {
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

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void prepare()
{
    preferPlainImageTransfers();
    preferX11Window();
    neverStartMessageBus();
    noSecondAccessibilityBridge();
    noRuntimeFolderMade();
}

void applicationCreated()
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
    roomForWholeFrames();
}

} // namespace toolkit::freedesktop
