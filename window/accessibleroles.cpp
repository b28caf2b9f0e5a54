#include "accessibleroles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace accessibleroles {
namespace {

// The result label: a notification, which a screen reader speaks when the
// game announces it, with the label's text as its text, which it reads when
// asked (Orca's flat review). The text is read-only and takes no caret.
class ResultLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ResultLabelAccessible(QLabel *label)
        : QAccessibleWidget(label, QAccessible::Notification)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the caller gets a bare void pointer: the text interface is the
        // second base, so its address differs from that of the object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        // endOffset is exclusive: offsets 2 and 5 become mid(2, 3), the characters at 2, 3 and 4.
        return labelText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(labelText().size()); }

    void selection(int /*selectionIndex*/, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override { }
    void removeSelection(int /*selectionIndex*/) override { }
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override { }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint & /*point*/) const override { return -1; }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString labelText() const { return static_cast<const QLabel *>(widget())->text(); }
};

// The game window: a window, named by its title in every state. The toolkit
// names a minimized window by its icon text instead, which the game has none
// of, and GNOME's window manager marks a window iconic for a moment as it
// maps it; a screen reader that asked for the name then heard "frame" and
// nothing more.
class WindowAccessible : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *roleFor(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("Form1") && widget->isWindow())
        return new WindowAccessible(widget);
    if (className == QLatin1String("ResultLabel"))
        return new ResultLabelAccessible(static_cast<QLabel *>(widget));
    if (className == QLatin1String("PictureView"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void install()
{
    // The initialiser of a local static runs once, even if threads arrive together.
    static const bool installed = [] {
        QAccessible::installFactory(roleFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace accessibleroles
