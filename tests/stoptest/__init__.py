"""The tests of the real program, and of everything but the widgets, as one
Python package, found on PYTHONPATH (tests/). Its test cases live beside it
by concern (desktop/, windows/, web/, package/, style/) and run with

    python3 -m stoptest.run NAME...

Its fixtures own every process that they start, and end all of it however
far a test got:

    run          the runner: test cases in the order written, within a limit
    case         the test case of the game in a session of its own
    waiting      the one way to wait, which says what it waited for
    processes    processes owned from their start
    sessions     X11, GNOME and Wayland sessions, their buses
    game, x11    the game started in a session, its window, rounds played
    accessibility   the accessibility bus read as a screen reader reads it
    orca         Orca, the screen reader, and what it speaks
    heldbus      the desktop's accessibility service, answering late
    wine         a Wine prefix of the test's own
    design       the one reader of the design's table (reference/design.txt)
    pixels       the pixels of a window dump
    verdicts     which verdict the result label shows, read from its pixels
    browsers     Chromium, Firefox and WebKitGTK, one class an engine
    webserver    the web game's folder served by nginx, as it is deployed
    webpage, webcase   the game's page in a browser, and its test case
"""
