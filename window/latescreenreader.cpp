#include "latescreenreader.h"

#include "toolkit.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaObject>
#include <QWidget>

namespace latescreenreader {
namespace {

// Tells the screen reader which window is active and where its focus is, as
// the window's activation would have.
void announceActiveWindow()
{
    QWidget *window = QApplication::activeWindow();
    if (!window || !QAccessible::isActive())
        return;
    QAccessible::State activated;
    activated.active = true;
    QAccessibleStateChangeEvent activation(window, activated);
    QAccessible::updateAccessibility(&activation);
    if (QWidget *focus = window->focusWidget()) {
        QAccessibleEvent focused(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

// A screen reader learns that a window has opened from its activation. The
// toolkit joins the accessibility bus only once the desktop has answered
// where the bus is; on a busy machine that answer can come after the window
// has opened and been activated, and the screen reader then says nothing of
// the window, nor of its focus, until the player moves the focus. So when
// accessibility turns on with a window already active, that window is
// announced as activated then. The toolkit makes its link to the bus just
// after it tells of the change, so the announcement waits for the next turn
// of the event loop.
class LateScreenReader final : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active && qApp)
            QMetaObject::invokeMethod(qApp, &announceActiveWindow, Qt::QueuedConnection);
    }
};

} // namespace

void install()
{
    // The bus that the toolkit joins late is the free desktops' own.
    if (toolkit::kThisDesktop != toolkit::Desktop::FreeDesktop)
        return;
    // Once: the toolkit keeps it for the program's life.
    static LateScreenReader observer;
    static bool installed = false;
    if (!installed) {
        QAccessible::installActivationObserver(&observer);
        installed = true;
    }
}

} // namespace latescreenreader
