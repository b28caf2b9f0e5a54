"""What a screen reader sees of the running game, read through the
accessibility bus (AT-SPI), and a round played through it alone: every
button is pressed by its accessible action, as a screen reader user would.

    screenreader.py

Prints one PASS or FAIL line per check; exits 1 if any check failed.
Run it with Debian's own /usr/bin/python3, which has pyatspi.
"""

import sys
import time

import pyatspi

from stoptest.checks import check, finish
from stoptest.design import CAPTIONS, PERFECT, TRY_AGAIN

APP_NAME = "stop-game"

# Role and name of every control of the window, in no particular order. Roles
# are compared as roles: their names for people change between releases of
# the accessibility libraries ("push button" became "button").
# The result label is a notification, which a screen reader speaks unasked.
BUTTON, IMAGE, LABEL, NOTIFICATION, FRAME = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_IMAGE,
                                             pyatspi.ROLE_LABEL, pyatspi.ROLE_NOTIFICATION,
                                             pyatspi.ROLE_FRAME)
EXPECTED = sorted(
    [(BUTTON, name) for name in ("スタート", "STOP 1", "STOP 2", "STOP 3", "QUIT")]
    + [(IMAGE, f"リール {reel}") for reel in (1, 2, 3)]
    + [(NOTIFICATION, "結果")]
    + [(LABEL, caption) for caption in CAPTIONS]
    + [(IMAGE, caption) for caption in CAPTIONS]
)


def wait_for(condition, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def apps_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in (desktop[i] for i in range(desktop.childCount))
            if app is not None and app.name == name]


def described(accessibles):
    return [(a.getRoleName(), a.name) for a in accessibles]


def main():
    # The window joins the bus as it is shown and is named a moment later.
    def window_shown():
        return any(app[i].name == "STOP" for app in apps_named(APP_NAME)
                   for i in range(app.childCount))

    if not check("the game and its window are on the accessibility bus", wait_for(window_shown, 30)):
        return 1
    # A screen reader lists applications by name: one game, not a second,
    # empty one from a toolkit that the game loaded only for its theme, which
    # has joined the bus by the time the window shows.
    apps = apps_named(APP_NAME)
    check("one application named %s: %s" % (APP_NAME, [described(app) for app in apps]),
          len(apps) == 1)
    app = apps[0]
    windows = [app[i] for i in range(app.childCount)]
    check("one window, a frame named STOP: %s" % described(windows),
          [(w.getRole(), w.name) for w in windows] == [(FRAME, "STOP")])
    window = windows[0]
    controls = [window[i] for i in range(window.childCount)]
    seen = sorted((c.getRole(), c.name) for c in controls)
    check("every control with its role and name: %s" % sorted(described(controls)),
          seen == EXPECTED)

    def control(role, name):
        return next(c for c in controls if c.getRole() == role and c.name == name)

    def press(name):
        button = control(BUTTON, name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))

    faces = [control(IMAGE, f"リール {reel}") for reel in (1, 2, 3)]
    result = control(NOTIFICATION, "結果")

    def result_text():
        text = result.queryText()
        return text.getText(0, text.characterCount)

    def face_captions():
        return [face.description for face in faces]

    check("the faces open on 二男, 娘 and 長男: %s" % face_captions(),
          face_captions() == ["二男", "娘", "長男"])
    check("no verdict yet", result.description == "" and result_text() == "")

    # Before any round the faces show three different pictures: STOP 3 says so.
    press("STOP 3")
    check("STOP 3 before Start asks for another try",
          wait_for(lambda: result.description == TRY_AGAIN))

    # A round: the reels turn, each STOP freezes its own, and STOP 3 judges.
    press("スタート")
    check("Start sets the reels turning (reel 3 leaves 長男)",
          wait_for(lambda: faces[2].description != "長男"))
    time.sleep(0.4)  # let the reels turn on a little, as a player would
    press("STOP 1")
    press("STOP 2")
    press("STOP 3")
    # A press through the accessible action lands a moment later, as a click
    # animated on screen. Once all three reels have held still for several of
    # their periods, they have stopped.
    def held_still():
        first = face_captions()
        time.sleep(0.8)
        return first if face_captions() == first else None

    stopped = wait_for(held_still)
    check("the three reels stop: %s" % stopped, stopped is not None)
    verdict = result.description
    expected = PERFECT if len(set(stopped)) == 1 else TRY_AGAIN
    check("the verdict %r is read from the result label and matches the reels %s"
          % (verdict, stopped), verdict == expected)
    check("...as the label's text too (%r)" % result_text(), result_text() == expected)
    for caption in face_captions():
        check("a stopped reel shows one of the four reel pictures (%s)" % caption,
              caption in CAPTIONS[:4])

    press("QUIT")
    return finish()


if __name__ == "__main__":
    sys.exit(main())
