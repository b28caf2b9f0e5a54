#include "desktops.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QLoggingCategory>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#ifdef Q_OS_WASM
#include <emscripten.h>

#include <cstdint>
#endif

// A web page, where the window fills a box of the page and the page takes
// over when the game ends.
namespace toolkit::browser {
namespace {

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

// In a browser, no input method. The game has nothing to type into; with
// one, the toolkit's browser plugin keeps a hidden text field in the page to
// take the keys, which a screen reader and the page's auditors meet as a
// field without a name that refuses a paste. Without it, the keys go to the
// window's own canvas, which the window focuses as it is activated.
void noInputMethod()
{
    qputenv("QT_IM_MODULE", "none");
}

} // namespace

bool hasDisplay()
{
    // The window's box is in the page that started the program.
    return true;
}

void prepare()
{
    noWindowlessApplicationWarning();
    noInputMethod();
}

void applicationCreated()
{
    desktopFontSize();
}

void showWindow(QWidget &window)
{
    // Going full screen in a browser hands the focus to the next control
    // in the chain; the window opens with it where the design put it.
    QWidget *focus = window.focusWidget();
    window.showFullScreen();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

void endProgram(int status)
{
    QCoreApplication::exit(status);
#ifdef Q_OS_WASM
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
#else
    Q_UNUSED(status);
#endif
}

} // namespace toolkit::browser
