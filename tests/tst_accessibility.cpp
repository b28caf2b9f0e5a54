// What a screen reader hears: names of the buttons, the result label and the
// reel faces, the face descriptions that follow the pictures on every tick,
// and the verdict as the result label's text. That each verdict is spoken as
// it is written, the session tests hear from the screen reader itself.

#include "form1.h"
#include "formwidgets.h"
#include "pictureview.h"
#include "reeldriver.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

QString spoken(QWidget *w, QAccessible::Text what)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(what) : QStringLiteral("(no interface)");
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void test_controlsHaveNames_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("Start") << QStringLiteral("Command1") << QAccessible::Button
                               << QStringLiteral("スタート");
        QTest::newRow("STOP of reel 1")
            << QStringLiteral("Command2") << QAccessible::Button << QStringLiteral("STOP 1");
        QTest::newRow("STOP of reel 2")
            << QStringLiteral("Command3") << QAccessible::Button << QStringLiteral("STOP 2");
        QTest::newRow("STOP of reel 3")
            << QStringLiteral("Command4") << QAccessible::Button << QStringLiteral("STOP 3");
        QTest::newRow("QUIT") << QStringLiteral("Command5") << QAccessible::Button
                              << QStringLiteral("QUIT");
        QTest::newRow("result label")
            << QStringLiteral("Label1") << QAccessible::Notification << QStringLiteral("結果");
        QTest::newRow("face of reel 1")
            << QStringLiteral("Image1") << QAccessible::Graphic << QStringLiteral("リール 1");
        QTest::newRow("face of reel 2")
            << QStringLiteral("Image2") << QAccessible::Graphic << QStringLiteral("リール 2");
        QTest::newRow("face of reel 3")
            << QStringLiteral("Image3") << QAccessible::Graphic << QStringLiteral("リール 3");
        QTest::newRow("the window, by its title")
            << QStringLiteral("Form1") << QAccessible::Window << QStringLiteral("STOP");
    }
    void test_controlsHaveNames()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        Form1 form;
        QWidget *w = design::widget(form, control);
        QVERIFY(w);
        QCOMPARE(spoken(w, QAccessible::Name), name);
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->role(), role);
    }

    // A window manager may mark the window minimized for a moment as it
    // maps it (GNOME's does): the window keeps its title as its name.
    void test_theWindowKeepsItsNameWhenMinimized()
    {
        Form1 form;
        form.setWindowState(Qt::WindowMinimized);
        QVERIFY(form.isMinimized());
        QCOMPARE(spoken(&form, QAccessible::Name), QStringLiteral("STOP"));
    }

    void test_legendPicturesAreImagesNamedByTheirCaptions()
    {
        Form1 form;
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(spoken(form.画像[i], QAccessible::Name), design::captions()[i]);
            QCOMPARE(QAccessible::queryAccessibleInterface(form.画像[i])->role(),
                     QAccessible::Graphic);
        }
    }

    // Read on request: the label's text is the verdict (and so is its
    // description), under the label's own name.
    void test_theVerdictIsReadFromTheResultLabel()
    {
        Form1 form;
        QAccessibleInterface *result = QAccessible::queryAccessibleInterface(form.Label1);
        QVERIFY(result->textInterface());
        QCOMPARE(result->textInterface()->characterCount(), 0);
        QCOMPARE(spoken(form.Label1, QAccessible::Description), QString());
        QTest::mouseClick(form.Command4, Qt::LeftButton);
        QAccessibleTextInterface *text = result->textInterface();
        QCOMPARE(text->text(0, text->characterCount()), design::tryAgain());
        QCOMPARE(spoken(form.Label1, QAccessible::Description), design::tryAgain());
        QCOMPARE(spoken(form.Label1, QAccessible::Name), QStringLiteral("結果"));
        QVERIFY(result->state().readOnly);
    }

    // A face's description names who is on it, from the window opening and
    // then on every tick.
    void test_faceDescriptionsFollowEveryTick()
    {
        ManualForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const ReelDriver driver{form};
        const std::array<int, 3> opening{0, 2, 4};
        for (int reel = 1; reel <= 3; ++reel) {
            QCOMPARE(spoken(driver.reel(reel).face, QAccessible::Description),
                     design::captions()[opening[reel - 1]]);
        }

        QTest::mouseClick(form.Command1, Qt::LeftButton);
        for (int tick = 0; tick < 9; ++tick) {
            for (int reel = 1; reel <= 3; ++reel) {
                QVERIFY(driver.tick(reel));
                QCOMPARE(spoken(driver.reel(reel).face, QAccessible::Description),
                         design::captions()[tick % 4]);
            }
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
