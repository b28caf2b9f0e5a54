"""The design that the tests and the benchmarks hold the game to
(reference/design.txt), for the Python scripts: the client area, each
control in pixels of it, the reels' periods and the verdicts."""

import os

TWIPS_PER_PIXEL = 15


def _read():
    window, controls, texts, periods, verdicts = None, {}, {}, None, {}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "reference", "design.txt")
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "window":
                window = tuple(int(v) // TWIPS_PER_PIXEL for v in words[1:3])
            elif words[0] == "control":
                controls[words[1]] = tuple(int(v) // TWIPS_PER_PIXEL for v in words[2:6])
                texts[words[1]] = " ".join(words[6:])
            elif words[0] == "periods":
                periods = [int(v) for v in words[1:]]
            elif words[0] == "verdict":
                verdicts[words[1]] = line.split(None, 2)[2].rstrip("\n")
    return window, controls, texts, periods, verdicts


SIZE, RECTS, TEXTS, PERIODS, _VERDICTS = _read()
PERFECT = _VERDICTS["perfect"]
TRY_AGAIN = _VERDICTS["again"]
# The legend's captions, Label2 to Label6, left to right.
CAPTIONS = [TEXTS["Label%d" % i] for i in range(2, 7)]


def centre(name):
    """Where a click on a control lands."""
    x, y, w, h = RECTS[name]
    return (x + w // 2, y + h // 2)


def inside(name):
    """Inside a control's border: its rectangle less a pixel all round."""
    x, y, w, h = RECTS[name]
    return (x + 1, y + 1, w - 2, h - 2)
