// What the player may choose as the game starts: the command line that says
// it, a slower game, and play with one switch, driven through the real
// window, with reel ticks from the window's own clock rung by the test.

#include "choices.h"
#include "commandline.h"
#include "form1.h"
#include "formwidgets.h"
#include "intervaltimer.h"
#include "reeldriver.h"
#include "toolkit.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using Action = commandline::Reading::Action;
using Indices = std::array<int, 3>;

QStringList commandLine(const QString &arguments)
{
    QStringList list{QStringLiteral("stop-game")};
    if (!arguments.isEmpty())
        list += arguments.split(QLatin1Char(' '));
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Indices)

class TestChoices : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ManualForm1> form;

    void open(const Choices &choices)
    {
        form = std::make_unique<ManualForm1>(choices);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }
    ReelDriver driver() { return ReelDriver{*form}; }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // The switch pressed as a keyboard's key is: down, then up.
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }
    // A click on the window where no control is: on the legend's caption row,
    // whose labels take no click.
    void clickTheWindow() { QTest::mouseClick(form->Label2, Qt::LeftButton); }

private Q_SLOTS:
    void initTestCase() { toolkit::applicationCreated(); }
    void cleanup() { form.reset(); }

    // ---- The command line ----

    void test_theCommandLine_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("oneSwitch");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QList<int>>("forToolkit");

        const QList<int> none{0};
        QTest::newRow("nothing") << "" << Action::Play << 1.0 << false << "" << none;
        QTest::newRow("half speed") << "--speed=0.5" << Action::Play << 0.5 << false << "" << none;
        QTest::newRow("a quarter, apart")
            << "--speed 0.25" << Action::Play << 0.25 << false << "" << none;
        QTest::newRow("full speed") << "--speed=1" << Action::Play << 1.0 << false << "" << none;
        QTest::newRow("the last speed holds")
            << "--speed=0.5 --speed=0.75" << Action::Play << 0.75 << false << "" << none;
        QTest::newRow("one switch") << "--switch" << Action::Play << 1.0 << true << "" << none;
        QTest::newRow("both") << "--switch --speed=0.25" << Action::Play << 0.25 << true << ""
                              << none;
        QTest::newRow("the toolkit's own, left for it")
            << "-platform offscreen --switch -style Fusion" << Action::Play << 1.0 << true << ""
            << QList<int>{0, 1, 2, 4, 5};
        QTest::newRow("help") << "--help" << Action::Help << 1.0 << false
                              << "Usage: stop-game [OPTION]..." << none;
        QTest::newRow("help, short")
            << "-h" << Action::Help << 1.0 << false << "--speed=FACTOR" << none;
        QTest::newRow("help before what is wrong")
            << "--speed=fast --help" << Action::Refuse << 1.0 << false << "not 'fast'" << none;
        QTest::newRow("version") << "--version" << Action::Version << 1.0 << false
                                 << QStringLiteral("stop-game " STOP_GAME_VERSION "\n") << none;
        QTest::newRow("a word") << "--speed=slow" << Action::Refuse << 1.0 << false
                                << "stop-game: --speed takes a factor from 0.25 to 1, not 'slow'"
                                << none;
        QTest::newRow("zero") << "--speed=0" << Action::Refuse << 1.0 << false << "not '0'" << none;
        QTest::newRow("below a quarter")
            << "--speed=0.2" << Action::Refuse << 1.0 << false << "not '0.2'" << none;
        QTest::newRow("negative") << "--speed=-0.5" << Action::Refuse << 1.0 << false
                                  << "not '-0.5'" << none;
        QTest::newRow("faster") << "--speed=2" << Action::Refuse << 1.0 << false << "not '2'"
                                << none;
        QTest::newRow("not a number")
            << "--speed=nan" << Action::Refuse << 1.0 << false << "not 'nan'" << none;
        QTest::newRow("a comma") << "--speed=0,5" << Action::Refuse << 1.0 << false << "not '0,5'"
                                 << none;
        QTest::newRow("empty") << "--speed=" << Action::Refuse << 1.0 << false << "not ''" << none;
        QTest::newRow("no factor") << "--speed" << Action::Refuse << 1.0 << false
                                   << "--speed needs a factor from 0.25 to 1" << none;
        QTest::newRow("a switch with a value")
            << "--switch=1" << Action::Refuse << 1.0 << false << "--switch takes no value" << none;
        QTest::newRow("something after --") << "-- file" << Action::Refuse << 1.0 << false
                                            << "takes no file or other argument: 'file'" << none;
    }

    void test_theCommandLine()
    {
        QFETCH(QString, arguments);
        QFETCH(Action, action);
        QFETCH(double, speed);
        QFETCH(bool, oneSwitch);
        QFETCH(QString, said);
        QFETCH(QList<int>, forToolkit);

        const commandline::Reading reading = commandline::read(commandLine(arguments));
        QCOMPARE(reading.action, action);
        QVERIFY2(reading.text.contains(said), qPrintable(reading.text));
        if (action == Action::Refuse) {
            QVERIFY2(!reading.text.contains(QLatin1Char('\n')), "one line");
            QVERIFY(reading.text.startsWith(QLatin1String("stop-game: ")));
            return;
        }
        if (action != Action::Play)
            return;
        QCOMPARE(reading.choices.speed, speed);
        QCOMPARE(reading.choices.oneSwitch, oneSwitch);
        QCOMPARE(QList<int>(reading.forToolkit.begin(), reading.forToolkit.end()), forToolkit);
        QCOMPARE(reading.platformNamed, arguments.contains(QLatin1String("-platform")));
    }

    // What the toolkit leaves of its own options is refused, one line each.
    void test_whatTheToolkitLeavesIsRefused_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("an unknown option")
            << "--fast"
            << "stop-game: unrecognized option '--fast' (stop-game --help "
               "lists the options)";
        QTest::newRow("a single dash") << "-x" << "unrecognized option '-x'";
        QTest::newRow("a file") << "round.txt" << "takes no file or other argument: 'round.txt'";
    }

    void test_whatTheToolkitLeavesIsRefused()
    {
        QFETCH(QString, left);
        QFETCH(QString, said);
        const std::optional<QString> refused = commandline::refusal(commandLine(left));
        QCOMPARE(refused.has_value(), !said.isEmpty());
        if (refused)
            QVERIFY2(refused->contains(said), qPrintable(*refused));
    }

    // ---- A slower game ----

    void test_startSetsThePeriodsAtTheChosenSpeed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<Indices>("periods");
        QTest::newRow("as designed") << 1.0 << Indices{100, 150, 200};
        QTest::newRow("three quarters") << 0.75 << Indices{133, 200, 267};
        QTest::newRow("half") << 0.5 << Indices{200, 300, 400};
        QTest::newRow("a third") << 1.0 / 3 << Indices{300, 450, 600};
        QTest::newRow("a quarter") << 0.25 << Indices{400, 600, 800};
    }

    void test_startSetsThePeriodsAtTheChosenSpeed()
    {
        QFETCH(double, speed);
        QFETCH(Indices, periods);
        open({speed, false});
        for (const Reel &reel : reelsOf(*form))
            QCOMPARE(reel.timer->interval(), 0);
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        for (int reel = 1; reel <= 3; ++reel) {
            QCOMPARE(driver().timer(reel)->interval(), periods[size_t(reel - 1)]);
            QVERIFY(driver().timer(reel)->isTicking());
        }
    }

    // The reels keep their rhythm against one another: at half speed each
    // shows at 2t what it shows at t at full speed, and they agree in the
    // same windows, twice as long and twice as far apart.
    void test_atHalfSpeedTheRoundIsTheSameRoundTwiceAsLong_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<Indices>("shown");
        QTest::newRow("1200 ms") << 1200 << Indices{1, 3, 2};
        QTest::newRow("1399 ms") << 1399 << Indices{1, 3, 2};
        QTest::newRow("2400 ms") << 2400 << Indices{3, 3, 1};
        QTest::newRow("4600 ms, all agree") << 4600 << Indices{2, 2, 2};
        QTest::newRow("4999 ms, all agree") << 4999 << Indices{3, 3, 3};
        QTest::newRow("5000 ms") << 5000 << Indices{0, 3, 3};
        QTest::newRow("9400 ms, all agree again") << 9400 << Indices{2, 2, 2};
    }

    void test_atHalfSpeedTheRoundIsTheSameRoundTwiceAsLong()
    {
        QFETCH(int, ms);
        QFETCH(Indices, shown);
        open({0.5, false});
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        driver().advanceTo(ms);
        QCOMPARE(driver().shown(), shown);
    }

    // ---- One switch ----

    // Each press of the switch presses the control that has the focus, and
    // the focus moves on: Start, STOP 1, STOP 2, STOP 3, then Start again.
    void test_theSwitchPressesTheRoundsControlsInTurn_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
        QTest::newRow("a click on the window") << 0;
    }

    void test_theSwitchPressesTheRoundsControlsInTurn()
    {
        QFETCH(int, key);
        open({1, true});
        QCOMPARE(focused(), form->Command1);
        const auto pressTheSwitch = [&] {
            if (key)
                press(Qt::Key(key));
            else
                clickTheWindow();
        };

        pressTheSwitch();
        QVERIFY(driver().timer(1)->isTicking() && driver().timer(2)->isTicking()
                && driver().timer(3)->isTicking());
        QCOMPARE(focused(), form->Command2);
        driver().advanceTo(700);
        pressTheSwitch();
        QVERIFY(!driver().timer(1)->isTicking());
        QVERIFY(driver().timer(2)->isTicking());
        QCOMPARE(focused(), form->Command3);
        pressTheSwitch();
        QVERIFY(!driver().timer(2)->isTicking());
        QVERIFY(form->Label1->text().isEmpty());
        QCOMPARE(focused(), form->Command4);
        pressTheSwitch();
        QVERIFY(!driver().timer(3)->isTicking());
        QCOMPARE(form->Label1->text(), design::tryAgain());
        QCOMPARE(focused(), form->Command1);
        pressTheSwitch();
        QVERIFY(driver().timer(1)->isTicking());
        QCOMPARE(focused(), form->Command2);
    }

    // A round won with one button: the switch pressed four times, the STOPs
    // inside a window in which the reels agree, at a quarter of the speed:
    // from 9200 to 9600 ms after Start, all on picture 2.
    void test_aRoundWonWithOneButtonAtAQuarterOfTheSpeed()
    {
        open({0.25, true});
        press(Qt::Key_Space);
        driver().advanceTo(9250);
        press(Qt::Key_Space);
        driver().advanceTo(9400);
        press(Qt::Key_Space);
        driver().advanceTo(9550);
        press(Qt::Key_Space);
        QCOMPARE(driver().shown(), (Indices{2, 2, 2}));
        QCOMPARE(form->Label1->text(), design::perfect());
    }

    // A control pressed otherwise (the mouse, or Space after Tab) counts as
    // the round's press: the focus moves on from it.
    void test_theFocusMovesOnFromWhicheverControlWasPressed_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("next");
        QTest::newRow("Start") << 1 << 2;
        QTest::newRow("STOP 1") << 2 << 3;
        QTest::newRow("STOP 2") << 3 << 4;
        QTest::newRow("STOP 3") << 4 << 1;
    }

    void test_theFocusMovesOnFromWhicheverControlWasPressed()
    {
        QFETCH(int, pressed);
        QFETCH(int, next);
        open({1, true});
        const std::array<QPushButton *, 4> round{form->Command1, form->Command2, form->Command3,
                                                 form->Command4};
        QTest::mouseClick(round[size_t(pressed - 1)], Qt::LeftButton);
        QCOMPARE(focused(), round[size_t(next - 1)]);
        // And a click on the window presses that one.
        clickTheWindow();
        QCOMPARE(focused(), round[size_t(next % 4)]);
    }

    // QUIT stays where Tab and the pointer reach it, and the switch never
    // presses it: from STOP 3 the focus goes back to Start.
    void test_quitStaysOutOfTheRound()
    {
        open({1, true});
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), form->Command4);
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), form->Command5);
        // A click on the window still presses the round's next control, Start.
        clickTheWindow();
        QVERIFY(driver().timer(1)->isTicking());
        QCOMPARE(focused(), form->Command2);
    }

    // Without the choice, nothing moves by itself and Enter presses nothing,
    // as designed.
    void test_withoutTheSwitchTheFocusStaysAndEnterPressesNothing()
    {
        open({});
        QTest::keyClick(focused(), Qt::Key_Space);
        QVERIFY(driver().timer(1)->isTicking());
        QCOMPARE(focused(), form->Command1);
        QTest::mouseClick(form->Command2, Qt::LeftButton);
        QVERIFY(!driver().timer(1)->isTicking());
        QTest::keyClick(form->Command2, Qt::Key_Return);
        clickTheWindow();
        QVERIFY(driver().timer(2)->isTicking());
        QVERIFY(driver().timer(3)->isTicking());
    }
};

QTEST_MAIN(TestChoices)
#include "tst_choices.moc"
