"""What the Python test scripts report with, as checks.sh does for the shell
ones: one PASS or FAIL line a check, and a closing count."""

passes = 0
failures = 0


def check(what, ok):
    """Prints whether `what` holds, and returns whether it does."""
    global passes, failures
    print(("PASS: " if ok else "FAIL: ") + what, flush=True)
    if ok:
        passes += 1
    else:
        failures += 1
    return ok


def finish():
    """Prints the closing count; the script's exit status."""
    print("%d passed, %d failed" % (passes, failures))
    return 1 if failures else 0
