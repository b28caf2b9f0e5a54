#pragma once

#include <QLabel>

// The result label: a text label that a screen reader speaks the moment the
// game writes a verdict into it, wherever the player's focus is. To the
// screen reader it is a notification, named by its accessible name, whose
// text is the label's own; announce() tells it that the text is new.
class ResultLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ResultLabel(QWidget *parent = nullptr);

    // Has a screen reader speak the text as it stands, once: every verdict,
    // the same as the one before it too.
    void announce();
};
