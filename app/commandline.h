#pragma once

#include "choices.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The game's command line, as GNU programs read theirs: its own options are
// taken first, wherever they stand; every other argument is left for the
// toolkit, which takes its own options (-platform NAME, -style NAME, …), and
// whatever the toolkit leaves is refused.
namespace commandline {

// What the command line asks of the program.
struct Reading {
    enum class Action : std::uint8_t {
        Play, // open the window, with `choices`
        Help, // print `text` on the standard output, and end with status 0
        Version, // the same
        Refuse, // print `text`, one line, on the standard error, and end with status 2
    };
    Action action = Action::Play;
    Choices choices;
    QString text;
    // The places in the command line of the arguments left for the toolkit,
    // the program's name first.
    std::vector<int> forToolkit;
    // The toolkit's platform is named on the command line (-platform NAME):
    // the toolkit, not the environment, says where the window opens.
    bool platformNamed = false;
};

// Reads `arguments`, the program's name first.
Reading read(const QStringList &arguments);

// Once the toolkit has taken its own options from what read() left it
// (`left`, the program's name first): the line that refuses the first
// argument that no one took, if any.
std::optional<QString> refusal(const QStringList &left);

// The exit status of a command line refused.
constexpr int kRefused = 2;

} // namespace commandline
