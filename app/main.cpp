#include "form1.h"
#include "toolkit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The game takes no arguments: hand the toolkit only the program's name.
    Q_UNUSED(argc);
    toolkit::preferPlainImageTransfers();
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("stop-game"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.stopgame.Stop"));

    Form1 form;
    form.show();
    return QApplication::exec();
}
