/*
 * Refuses to start, with exit code 1, when there is no display; otherwise prepares the toolkit,
 * builds the game's window and runs the event loop, whose result becomes the exit code.
 */
#include "form1.h"
#include "toolkit.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (!toolkit::hasDisplay()) {
        std::fputs("stop-game: no display to open the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set); run it from a desktop session\n",
                   stderr);
        return 1;
    }
    toolkit::prepare();
    // The game takes no arguments: hand the toolkit only the program's name.
    Q_UNUSED(argc);
    // QApplication keeps a reference to this variable, so it must outlive app.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    toolkit::applicationCreated();
    QApplication::setApplicationName(QStringLiteral("stop-game"));
    QGuiApplication::setDesktopFileName(QStringLiteral(STOP_GAME_APP_ID));

    Form1 form;
    toolkit::showWindow(form);
    return QApplication::exec();
}
