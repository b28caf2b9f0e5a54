/*
 * Reads the command line, then opens the game or ends with a status: 0 after help or version, 1
 * without a display, 2 for a refused line. The game's options are settled before QApplication
 * exists, so help and errors need no display. QApplication then sees only the arguments left to
 * it, and what it leaves in turn is refused before the window is built.
 */
#include "commandline.h"
#include "form1.h"
#include "toolkit.h"

#include <QApplication>

#include <cstdio>
#include <vector>

namespace {

void print(const QString &text, std::FILE *stream)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const commandline::Reading reading = commandline::read(arguments);
    switch (reading.action) {
    case commandline::Reading::Action::Help:
    case commandline::Reading::Action::Version:
        print(reading.text, stdout);
        return 0;
    case commandline::Reading::Action::Refuse:
        print(reading.text + QLatin1Char('\n'), stderr);
        return commandline::kRefused;
    case commandline::Reading::Action::Play:
        break;
    }

    // A platform named by the user may need no display, so the environment is consulted only when
    // none is named.
    if (!reading.platformNamed && !toolkit::hasDisplay()) {
        std::fputs("stop-game: no display to open the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set); run it from a desktop session\n",
                   stderr);
        return 1;
    }
    toolkit::prepare();
    // The toolkit takes its own options from what the game left it.
    std::vector<char *> forToolkit;
    forToolkit.reserve(reading.forToolkit.size() + 1);
    for (int i : reading.forToolkit)
        forToolkit.push_back(argv[i]);
    // argv arrays end in a null pointer; toolkitArgc leaves it out of the count.
    forToolkit.push_back(nullptr);
    int toolkitArgc = int(forToolkit.size()) - 1;
    // QApplication keeps references to the count and the array, so both are declared before it and
    // outlive it.
    QApplication app(toolkitArgc, forToolkit.data());
    if (const std::optional<QString> refused
        = commandline::refusal(QCoreApplication::arguments())) {
        print(*refused + QLatin1Char('\n'), stderr);
        return commandline::kRefused;
    }
    toolkit::applicationCreated();
    QApplication::setApplicationName(QStringLiteral("stop-game"));
    QGuiApplication::setDesktopFileName(QStringLiteral(STOP_GAME_APP_ID));

    Form1 form(reading.choices);
    toolkit::showWindow(form);
    return QApplication::exec();
}
