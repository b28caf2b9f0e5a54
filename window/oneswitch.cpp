#include "oneswitch.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

OneSwitch::OneSwitch(QWidget *window, std::vector<QAbstractButton *> round)
    : QObject(window),
      m_window(window),
      m_round(std::move(round))
{
    for (std::size_t i = 0; i < m_round.size(); ++i) {
        // After the game's own handler of the press, which was connected
        // first: a verdict is written before the focus moves on.
        connect(m_round[i], &QAbstractButton::clicked, this, [this, i] { pressed(i); });
    }
    m_window->installEventFilter(this);
    for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
        button->installEventFilter(this);
}

void OneSwitch::pressed(std::size_t index)
{
    m_next = (index + 1) % m_round.size();
    // As Tab moves it, so that the style draws the focus where it stands.
    m_round[m_next]->setFocus(Qt::TabFocusReason);
}

bool OneSwitch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Enter presses the focused button, as Space does; a key held down
        // presses it once.
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only what reaches the window itself: a press on a label or a
        // picture, which take none, or on the window between them.
        if (watched == m_window && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_backgroundPressed = true;
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == m_window && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && m_backgroundPressed) {
            m_backgroundPressed = false;
            if (m_window->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                next()->click();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
