"""The Python helpers of the tests and the benchmarks, found as a package on
PYTHONPATH (tests/), which the scripts' callers set:

    checks      one PASS or FAIL line a check, and a closing count
    design      the design table (reference/design.txt): the client area,
                each control, the periods and the verdicts
    verdicts    which verdict the result label shows, read from its pixels
    xwdpixels   the pixels of a window dump, and a command line over them
    browsers    Chromium, Firefox and WebKitGTK, one class an engine
    webserver   the web game's folder served by nginx, as it is deployed
"""
