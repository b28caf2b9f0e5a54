#pragma once

#include <QObject>

#include <vector>

class QAbstractButton;
class QWidget;

// Play with one switch: the controls of a round are pressed in turn, each by
// the same switch. Once a control of the round is pressed, however it was,
// the focus moves on to the one after it, and round again from the last to
// the first, so that the window shows which comes next and a screen reader
// names it. The switch is the keyboard's Space, which presses the focused
// button as it always does, or Enter; or a click or a tap on the window
// where no control is, which presses the round's next control wherever the
// focus stands. The other buttons keep their place in the focus order.
class OneSwitch : public QObject
{
    Q_OBJECT

public:
    // `round` in the order of a round; `window` holds them all.
    OneSwitch(QWidget *window, std::vector<QAbstractButton *> round);

    // The control that the switch presses next.
    QAbstractButton *next() const { return m_round[m_next]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pressed(std::size_t index);

    QWidget *m_window;
    std::vector<QAbstractButton *> m_round;
    std::size_t m_next = 0;
    // A press on the window's own background, not yet released.
    bool m_backgroundPressed = false;
};
