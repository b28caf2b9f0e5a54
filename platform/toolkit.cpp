#include "toolkit.h"

#include "desktops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace toolkit {
namespace {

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

} // namespace

bool hasDisplay(Desktop desktop)
{
    switch (desktop) {
    case Desktop::FreeDesktop:
        return freedesktop::hasDisplay();
    case Desktop::Native:
        return windows::hasDisplay();
    case Desktop::Browser:
        return browser::hasDisplay();
    }
    // No desktop that the game knows.
    return false;
}

void prepare(Desktop desktop)
{
    switch (desktop) {
    case Desktop::FreeDesktop:
        freedesktop::prepare();
        break;
    case Desktop::Native:
        windows::prepare();
        break;
    case Desktop::Browser:
        browser::prepare();
        break;
    }
}

void applicationCreated(Desktop desktop)
{
    switch (desktop) {
    case Desktop::FreeDesktop:
        freedesktop::applicationCreated();
        break;
    case Desktop::Native:
        // Nothing for Windows here either (windows.cpp).
        break;
    case Desktop::Browser:
        browser::applicationCreated();
        break;
    }
    letGoOfCancelledTouches();
}

void showWindow(QWidget &window, Desktop desktop)
{
    if (desktop == Desktop::Browser)
        browser::showWindow(window);
    else
        window.show();
}

void endProgram(int status, Desktop desktop)
{
    if (desktop == Desktop::Browser)
        browser::endProgram(status);
    else
        QCoreApplication::exit(status);
}

} // namespace toolkit
