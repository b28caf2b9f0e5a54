#include "resultlabel.h"

#include <QAccessible>

ResultLabel::ResultLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ResultLabel::announce()
{
    // The text, as the label's description too, for a screen reader that
    // asks what the result is.
    setAccessibleDescription(text());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(this, text());
    QAccessible::updateAccessibility(&announcement);
#else
    // Before the toolkit's announcements, a screen reader speaks a
    // notification as it is shown (Orca does): the label is shown to it anew,
    // while the window stays as it was.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}
