// The floor for the web game's start-up: a window of the same size and
// title, with nothing in it, shown as the game's window is, with the same Qt.

#include "design.h"
#include "toolkit.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(design::kWindow.title));
    window.setFixedSize(design::clientSize());
    toolkit::showWindow(window);
    return QApplication::exec();
}
