// The floor for the web game's start-up: a window of the same size and
// title, with nothing in it, shown as the game's window is, with the same Qt.

#include "toolkit.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("STOP"));
    window.setFixedSize(511, 416);
    toolkit::showWindow(window);
    return QApplication::exec();
}
