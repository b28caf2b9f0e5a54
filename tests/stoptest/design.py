"""The design that the tests and the benchmarks hold the game to, read from
reference/design.txt by this module alone: the client area, each control
in pixels of it, the reels' periods and the verdicts. The build asks it for
the same table as a C++ header:

    python3 tests/stoptest/design.py header TEMPLATE OUTPUT

which fills TEMPLATE (reference/design.h.in) into OUTPUT.
"""

import os
import sys

DESIGN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reference", "design.txt")


class Design:
    """The table, as design.txt gives it: every size in twips."""

    def __init__(self, path=DESIGN):
        self.controls = {}
        self.verdicts = {}
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                words = line.split()
                if not words or words[0].startswith("#"):
                    continue
                kind = words[0]
                if kind == "pixel":
                    self.twips_per_pixel = int(words[1])
                elif kind == "window":
                    self.window = (int(words[1]), int(words[2]), " ".join(words[3:]))
                elif kind == "control":
                    self.controls[words[1]] = (tuple(int(v) for v in words[2:6]), " ".join(words[6:]))
                elif kind == "periods":
                    self.periods = [int(v) for v in words[1:]]
                elif kind == "verdict":
                    self.verdicts[words[1]] = line.split(None, 2)[2].rstrip("\n")
                else:
                    raise ValueError("%s:%d: a line that is not understood: %s" % (path, number, line.strip()))

    def pixels(self, twips):
        return twips // self.twips_per_pixel

    def header(self, template):
        """The C++ header: `template` with its @names@ filled in."""
        def string(text):
            return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')
        width, height, title = self.window
        controls = "".join("    {%s, %d, %d, %d, %d, %s},\n" % ((string(name),) + rect + (string(text),))
                           for name, (rect, text) in self.controls.items())
        filled = {
            "design_twips_per_pixel": str(self.twips_per_pixel),
            "design_window": "%d, %d, %s" % (width, height, string(title)),
            "design_control_count": str(len(self.controls)),
            "design_controls": controls,
            "design_periods": ", ".join(str(p) for p in self.periods),
            "design_perfect": self.verdicts["perfect"].replace('"', '\\"'),
            "design_again": self.verdicts["again"].replace('"', '\\"'),
        }
        for name, value in filled.items():
            template = template.replace("@%s@" % name, value)
        return template


_design = Design()

# The client area, in pixels.
SIZE = tuple(_design.pixels(v) for v in _design.window[:2])
TITLE = _design.window[2]
# Each control's rectangle in pixels of the client area, and its text.
RECTS = {name: tuple(_design.pixels(v) for v in rect) for name, (rect, _) in _design.controls.items()}
TEXTS = {name: text for name, (_, text) in _design.controls.items()}
PERIODS = _design.periods
PERFECT = _design.verdicts["perfect"]
TRY_AGAIN = _design.verdicts["again"]
# The legend's captions, Label2 to Label6, left to right.
CAPTIONS = [TEXTS["Label%d" % i] for i in range(2, 7)]

# The controls as a screen reader names them, and the player too: the tests
# find them by these names, on the accessibility bus where there is one and
# by the design's place otherwise.
CONTROLS = {
    "スタート": "Command1",
    "STOP 1": "Command2",
    "STOP 2": "Command3",
    "STOP 3": "Command4",
    "QUIT": "Command5",
    "結果": "Label1",
    "リール 1": "Image1",
    "リール 2": "Image2",
    "リール 3": "Image3",
}
BUTTONS = ["スタート", "STOP 1", "STOP 2", "STOP 3", "QUIT"]


def rect(name):
    """A control's rectangle, by its name in the design or by the name a
    screen reader gives it."""
    return RECTS[CONTROLS.get(name, name)]


def centre(name):
    """Where a click on a control lands."""
    x, y, w, h = rect(name)
    return (x + w // 2, y + h // 2)


def inside(name):
    """Inside a control's border: its rectangle less a pixel all round."""
    x, y, w, h = rect(name)
    return (x + 1, y + 1, w - 2, h - 2)


def main(argv):
    if len(argv) != 4 or argv[1] != "header":
        sys.exit("usage: design.py header TEMPLATE OUTPUT")
    with open(argv[2], encoding="utf-8") as f:
        header = _design.header(f.read())
    with open(argv[3] + ".new", "w", encoding="utf-8") as f:
        f.write(header)
    os.replace(argv[3] + ".new", argv[3])


if __name__ == "__main__":
    main(sys.argv)
