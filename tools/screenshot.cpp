// Saves a picture of the game window as it opens.
//
//   screenshot OUT.png
//
// On a real display it grabs the window from the screen, with the frame that
// the window manager drew around it; on the offscreen platform it renders the
// widgets.

#include "form1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot OUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "screenshot: the window was never shown\n");
        return 1;
    }
    QTest::qWait(200); // let the first frame reach the screen
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        shot = form.grab();
    else
        shot = form.windowHandle()->screen()->grabWindow(
            0, form.frameGeometry().x(), form.frameGeometry().y(), form.frameGeometry().width(),
            form.frameGeometry().height());
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
