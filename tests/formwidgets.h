// The widgets of the window that the design names, for the widget tests:
// the texts of the design (design.h, which the build writes from
// reference/design.txt) and the window's widget for each control.
#pragma once

#include "design.h"
#include "form1.h"
#include "pictureview.h"

#include <QByteArray>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace design {

inline const Control &control(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    if (const Control *c = find({utf8.constData(), size_t(utf8.size())}))
        return *c;
    qFatal("no control named %s in the design", qPrintable(name));
}

inline QString text(const QString &name)
{
    return QString::fromUtf8(control(name).text);
}

inline QString perfect()
{
    return QString::fromUtf8(kPerfect);
}

inline QString tryAgain()
{
    return QString::fromUtf8(kTryAgain);
}

// The captions of the legend, Label2 to Label6, left to right.
inline QStringList captions()
{
    QStringList result;
    for (int label = 2; label <= 6; ++label)
        result.append(text(QStringLiteral("Label%1").arg(label)));
    return result;
}

// The widget of `form` that stands for the control named `name` in the
// design, or the window itself for "Form1"; null for any other name.
inline QWidget *widget(Form1 &form, const QString &name)
{
    QHash<QString, QWidget *> widgets{
        {QStringLiteral("Form1"), &form},
        {QStringLiteral("Command1"), form.Command1},
        {QStringLiteral("Command2"), form.Command2},
        {QStringLiteral("Command3"), form.Command3},
        {QStringLiteral("Command4"), form.Command4},
        {QStringLiteral("Command5"), form.Command5},
        {QStringLiteral("Label1"), form.Label1},
        {QStringLiteral("Label2"), form.Label2},
        {QStringLiteral("Label3"), form.Label3},
        {QStringLiteral("Label4"), form.Label4},
        {QStringLiteral("Label5"), form.Label5},
        {QStringLiteral("Label6"), form.Label6},
        {QStringLiteral("Image1"), form.Image1},
        {QStringLiteral("Image2"), form.Image2},
        {QStringLiteral("Image3"), form.Image3},
    };
    for (int i = 0; i < int(form.画像.size()); ++i)
        widgets.insert(QStringLiteral("画像(%1)").arg(i), form.画像[i]);
    return widgets.value(name);
}

} // namespace design
