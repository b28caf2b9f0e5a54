"""The one way the tests wait: for what the player would see, asked again
and again until it holds, and a failure that says what was awaited, for how
long, and what was seen last when it never came.

    window = wait_until("the game's window", lambda: find_window(), timeout=20)
"""
import time


class Timeout(AssertionError):
    """What was awaited did not come in time. An AssertionError, so that a
    test that waits in vain fails as any other check fails."""


def wait_until(what, condition, timeout=30, poll=0.1, seen=None):
    """The first true value of `condition()`, asked every `poll` seconds;
    after `timeout` seconds a Timeout naming `what`. `seen`, if given, is
    called then for what stood in the way (the last value otherwise)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            last = seen() if seen else value
            raise Timeout("gave up after %g s waiting for %s%s"
                          % (timeout, what, "" if last in (None, False, "", [], {}) else "; seen last: %s" % (last,)))
        time.sleep(poll)


def succeeds(function, *errors):
    """A condition for wait_until: `function`'s value, or None while it
    raises one of `errors` (OSError unless named)."""
    errors = errors or (OSError,)

    def condition():
        try:
            return function()
        except errors:
            return None
    return condition
