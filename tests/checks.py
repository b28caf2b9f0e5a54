"""What the Python test scripts report with, as checks.sh does for the shell
ones: one PASS or FAIL line a check, and a closing count."""

failures = 0


def check(what, ok):
    """Prints whether `what` holds, and returns whether it does."""
    global failures
    print(("PASS: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures += 1
    return ok


def finish():
    """Prints the closing count; the script's exit status."""
    print("%d failed" % failures)
    return 1 if failures else 0
