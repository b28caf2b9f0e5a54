/*
 * Splits the arguments into the game's own options and the rest, and words the refusals, but
 * prints nothing itself. read() runs first, before any toolkit object exists, and keeps the rest
 * as indices, so that the caller can hand on the very same argv pointers. Once the toolkit has
 * removed what it knows, refusal() is given the remainder. Help, version and a refusal end the
 * scan at once, so the first of them on the line decides.
 */
#include "commandline.h"

#include <QLocale>

#include <cmath>

namespace commandline {

namespace {

const QString kProgram = QStringLiteral("stop-game");

QString helpText()
{
    return QStringLiteral(
        "Usage: stop-game [OPTION]...\n"
        "A timing game: stop three turning reels on the same family portrait.\n"
        "\n"
        "      --speed=FACTOR  a slower game: every reel turns at FACTOR of its speed,\n"
        "                        from 0.25 (a quarter) to 1 (the game as designed,\n"
        "                        the default); at 0.5 the reels change pictures every\n"
        "                        200, 300 and 400 ms\n"
        "      --switch        play with one switch: Space, Enter, or a click or a tap\n"
        "                        on the window where no button is, presses Start,\n"
        "                        STOP 1, STOP 2 and STOP 3 in turn, and the focus moves\n"
        "                        on to the button that comes next\n"
        "  -h, --help          show this help and exit\n"
        "      --version       show the version and exit\n"
        "\n"
        "A choice lasts for the start that made it: the game keeps no settings.\n"
        "The Qt toolkit's own options, such as -platform NAME, are taken too.\n");
}

QString versionText()
{
    return QStringLiteral("stop-game %1\n").arg(QStringLiteral(STOP_GAME_VERSION));
}

// The text carries no line break, unlike the help and version texts, so whoever prints it adds
// one.
Reading refused(const QString &line)
{
    Reading reading;
    reading.action = Reading::Action::Refuse;
    reading.text
        = QStringLiteral("%1: %2 (stop-game --help lists the options)").arg(kProgram, line);
    return reading;
}

// A speed as written on the command line: a decimal number with a point,
// from the slowest speed to 1.
std::optional<double> speedFrom(const QString &written)
{
    bool ok = false;
    // The C locale keeps the point as the decimal sign whatever the user's own locale is. Trimming
    // lets a quoted ' 0.5 ' through.
    const double speed = QLocale::c().toDouble(written.trimmed(), &ok);
    // A parsed "nan" compares false with both bounds and would pass them, hence the test of its
    // own; "inf" is caught by the upper bound.
    if (!ok || speed < Choices::kSlowestSpeed || speed > 1 || std::isnan(speed))
        return std::nullopt;
    return speed;
}

} // namespace

Reading read(const QStringList &arguments)
{
    Reading reading;
    if (!arguments.isEmpty())
        reading.forToolkit.push_back(0);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // As the last argument, "--" is dropped without reaching the toolkit, and the game plays.
        if (argument == QLatin1String("--")) {
            // What follows is no option, and the game takes nothing else.
            if (i + 1 < arguments.size())
                return refused(QStringLiteral("takes no file or other argument: '%1'")
                                   .arg(arguments.at(i + 1)));
            break;
        }
        // What stands after it is never read: "--help --speed=9" prints the help, while "--speed=9
        // --help" is refused.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            reading.action = Reading::Action::Help;
            reading.text = helpText();
            return reading;
        }
        if (argument == QLatin1String("--version")) {
            reading.action = Reading::Action::Version;
            reading.text = versionText();
            return reading;
        }
        if (argument == QLatin1String("--switch")) {
            reading.choices.oneSwitch = true;
            continue;
        }
        if (argument.startsWith(QLatin1String("--switch="))) {
            return refused(QStringLiteral("--switch takes no value: '%1'").arg(argument));
        }
        if (argument == QLatin1String("--speed")
            || argument.startsWith(QLatin1String("--speed="))) {
            QString written;
            if (argument == QLatin1String("--speed")) {
                if (i + 1 == arguments.size())
                    return refused(QStringLiteral("--speed needs a factor from 0.25 to 1"));
                // Stepping i past the value keeps the loop from reading it as an argument.
                // Whatever comes next is taken, so "--speed --switch" is refused with '--switch'
                // as the bad factor.
                written = arguments.at(++i);
            } else {
                // "--speed=" leaves an empty string, which is no number and is refused like one.
                written = argument.mid(int(qstrlen("--speed=")));
            }
            const std::optional<double> speed = speedFrom(written);
            if (!speed) {
                return refused(
                    QStringLiteral("--speed takes a factor from 0.25 to 1, not '%1'").arg(written));
            }
            // Given twice, the last one holds.
            reading.choices.speed = *speed;
            continue;
        }
        // Only noted here: the option and, on the next turn, its value still go to the toolkit.
        // "stop-game --switch -platform offscreen" leaves the indices 0, 2 and 3.
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            reading.platformNamed = true;
        reading.forToolkit.push_back(i);
    }
    return reading;
}

std::optional<QString> refusal(const QStringList &left)
{
    // Starts past the program's name and returns on its first pass, so just the first leftover is
    // named. A lone "-" counts as an argument, not an option.
    for (int i = 1; i < left.size(); ++i) {
        const QString &argument = left.at(i);
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1)
            return refused(QStringLiteral("unrecognized option '%1'").arg(argument)).text;
        return refused(QStringLiteral("takes no file or other argument: '%1'").arg(argument)).text;
    }
    return std::nullopt;
}

} // namespace commandline
