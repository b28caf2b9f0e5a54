"""The game, as a player starts it in a session and plays it: its process,
its window, what the window shows, and rounds played with synthetic input.

    with Game(session, program) as game:
        window = game.window()
        play_by_keys(window, aim_at(2, 2, 2))
        verdict(window)             # "perfect", "again" or "none"
"""
import math
import os
import subprocess

from stoptest import design, x11
from stoptest.waiting import wait_until

# The rectangles that a round is read from: the result label inside its
# border, and the three reels' faces.
VERDICT = design.inside("結果")
FACES = [design.rect("リール %d" % reel) for reel in (1, 2, 3)]
# Where each face shows which picture, in the order that the reels turn
# through them: 0 the second son, 1 me, 2 the daughter, 3 the wife.
SECOND_SON, ME, DAUGHTER, WIFE = range(4)


class Game:
    """One start of the game in `session`: `command` is the program and its
    arguments (a launcher first, under Wine), `env` what differs from the
    session's environment. Its window is the mapped one of `window_class`.
    However the test went, the game does not outlive it."""

    count = 0

    def __init__(self, session, command, env=None, window_class="stop-game"):
        self.session = session
        self.command = command if isinstance(command, list) else [command]
        self.env = env
        self.window_class = window_class
        self.process = None
        self._window = None
        Game.count += 1
        self.log = "game-%d.log" % Game.count

    def __enter__(self):
        self.process = self.session.start(self.command, env=self.env, log=self.log)
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.session.processes.end(self.process)

    @property
    def pid(self):
        return self.process.pid

    def said(self):
        """What the game wrote to its standard output and error."""
        return self.session.processes.log(self.log)

    def window(self, timeout=20):
        if self._window is None:
            self._window = x11.find_window(self.session, self.window_class, timeout)
        return self._window

    def maps(self):
        """The game's memory map, as the kernel lists it: which libraries
        and plugins it has loaded."""
        try:
            with open("/proc/%d/maps" % self.pid) as f:
                return f.read()
        except OSError:
            return ""

    def exit_status(self, timeout=20):
        """The status that the game ends with, within `timeout` seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None


def children_named(name):
    """The test's own child processes named `name`, by their process ids."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        if ppid == os.getpid() and comm == name:
            found.append(int(entry))
    return found


# ---- What the window shows ----

def verdict(window):
    """The verdict that the result label shows: "perfect" for the three
    glyphs of 完璧!, "again" for the long line that asks for another round,
    "none" for none (stoptest.verdicts, the rule of every test)."""
    return window.dump().verdict(VERDICT)


def verdict_shown(window, timeout=5):
    """Whether the result label shows some text within `timeout` seconds."""
    try:
        wait_until("a verdict in the result label", lambda: window.dump().ink(VERDICT) > 0, timeout)
        return True
    except AssertionError:
        return False


def faces(window):
    """The three faces' mean colours, from one dump: the faces at one moment."""
    dump = window.dump()
    return [dump.mean(face) for face in FACES]


def pictures_shown(window):
    """Which of the legend's pictures each face shows, from one dump: the
    one whose mean colour is the face's, or None where none is. A portrait
    drawn at a face's size and at the legend's has the same mean colour to
    a few levels (same_pictures)."""
    dump = window.dump()
    legend = [dump.mean(design.rect("画像(%d)" % i)) for i in range(4)]
    shown = []
    for face in FACES:
        mean = dump.mean(face)
        found = [i for i, picture in enumerate(legend) if same_pictures([mean, picture])]
        shown.append(found[0] if len(found) == 1 else None)
    return shown


def same_pictures(means):
    """Whether three faces' mean colours are of one portrait: the portraits
    differ in their mean colour far more than one portrait drawn at the
    three faces' sizes."""
    return all(abs(a[c] - b[c]) <= 12 for a, b in zip(means, means[1:]) for c in range(3))


def reels_stand(window, timeout=20):
    """The faces once the three reels stand, as they do once the game has
    taken a round's third STOP: alike in three readings some 0.3 s apart,
    where a turning reel shows another picture within 0.2 s. On a loaded
    machine the game may take the last press late; until it has, the result
    label still shows the round before's verdict."""
    readings = []

    def standing():
        readings.append(faces(window))
        return readings[-1] if len(readings) >= 3 and readings[-1] == readings[-2] == readings[-3] else None
    return wait_until("the three reels to stand still", standing, timeout, poll=0.3,
                      seen=lambda: readings[-3:])


# ---- Rounds ----

def play_by_keys(window, gaps):
    """One round from the keyboard: Start holds the focus and Space presses
    it; Tab moves on to each STOP in turn; afterwards the focus goes round
    to Start again. `gaps` are the seconds from Start to STOP 1, from STOP 1
    to STOP 2 and from STOP 2 to STOP 3; each press takes about 10 ms more.
    The keys are sent to the window itself, which Wine too takes as typed
    there. Returns the faces once the reels stand."""
    first, second, third = gaps
    window.keys("space", first, "Tab", "space", second, "Tab", "space", third, "Tab", "space", "Tab", "Tab")
    return reels_stand(window)


def play_by_switch(window, gaps, key="space"):
    """One round with one switch (the game's --switch): the same key pressed
    four times, for Start and each STOP in turn, as the focus moves on by
    itself; afterwards it stands on Start again. `gaps` as play_by_keys
    takes them. Returns the faces once the reels stand."""
    first, second, third = gaps
    window.keys(key, first, key, second, key, third, key)
    return reels_stand(window)


def aim_at(*pictures, speed=1, periods=None, within=(0.5, 0.5, 0.5)):
    """The gaps of a round by keys (play_by_keys) that stop each reel on the
    picture given (SECOND_SON, ME, DAUGHTER, WIFE), in a game at `speed`. A
    reel of period T shows picture P from (P + 1) T after Start, for T, and
    again every 4 T: each STOP is aimed at the middle of the first such time
    after the STOP before it, less the 10 ms that its press takes.
    `periods` are the reels' where given (a slower game's), `within` how far
    into that time each STOP is aimed, if not in its middle."""
    gaps, last = [], 0
    for picture, period, fraction in zip(pictures, periods or [p / speed for p in design.PERIODS], within):
        at = (picture + 1 + fraction) * period
        while at <= last:
            at += 4 * period
        gaps.append((at - last - 10) / 1000)
        last = at
    return gaps


# The slower game at half speed (--speed=0.5): every period doubled.
HALF_SPEED = [2 * period for period in design.PERIODS]
# A round that tells the slower game from the game as designed: at half
# speed each STOP lands on the second son, a quarter into reels 1 and 3's
# time on it and three quarters into reel 2's, where the game at its
# designed speed shows me, the daughter and me, each in the middle of its
# time (stoptest.tests.test_rounds).
SLOWER_ROUND = aim_at(SECOND_SON, SECOND_SON, SECOND_SON, periods=HALF_SPEED, within=(0.25, 0.75, 0.25))


def picture_after(period, ms):
    """The picture that a reel of `period` shows `ms` after Start."""
    ticks = math.floor(ms / period)
    return None if ticks == 0 else (ticks - 1) % 4
