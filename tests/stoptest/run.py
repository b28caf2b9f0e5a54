"""Runs test cases of the real program, as ctest does for each of them:

    python3 -m stoptest.run [--limit SECONDS] [-k PATTERN] NAME...

NAME is a package of test modules (web), a module, or a test case in it
(desktop.test_window.WindowHints), found on PYTHONPATH (tests/). A test case's tests run in the order in
which they are written, each the player's next steps after the one before.
A run that goes on past its limit (150 s unless given) stops where it
stands: the test under way fails and says so, and every fixture ends what
it started, as it does when a test fails. Exits with 0 when every test
passed, 77 (which ctest counts as skipped) when every test was skipped, 1
otherwise, and when no test ran at all.
"""
import argparse
import importlib
import inspect
import os
import signal
import sys
import unittest

from stoptest.processes import end_every_process

SKIPPED = 77


class RanOver(Exception):
    """The run went past its limit."""


class InWrittenOrder(unittest.TestLoader):
    """Loads a test case's tests in the order written: those of a base
    class first, then each class's own, line by line."""

    def getTestCaseNames(self, testCaseClass):
        names = super().getTestCaseNames(testCaseClass)
        classes = list(reversed(testCaseClass.__mro__))

        def written(name):
            for depth, cls in enumerate(classes):
                if name in vars(cls):
                    function = inspect.unwrap(vars(cls)[name])
                    return (depth, getattr(getattr(function, "__code__", None), "co_firstlineno", 0))
            return (len(classes), 0)
        return sorted(names, key=written)


def load(loader, name):
    """The tests that `name` names; every test module of a package."""
    try:
        package = importlib.import_module(name)
    except ImportError:
        package = None
    if package is not None and hasattr(package, "__path__"):
        folder = package.__path__[0]
        top = os.path.dirname(folder)
        for _ in name.split(".")[1:]:
            top = os.path.dirname(top)
        return loader.discover(folder, pattern="test_*.py", top_level_dir=top)
    return loader.loadTestsFromName(name)


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m stoptest.run", description=__doc__.split("\n\n")[0])
    parser.add_argument("--limit", type=float, default=150, help="seconds that the whole run may take")
    parser.add_argument("-k", dest="patterns", action="append", help="only the tests whose names match")
    parser.add_argument("names", nargs="+")
    options = parser.parse_args(argv[1:])

    loader = InWrittenOrder()
    # As unittest's own -k: a pattern without wildcards matches any name that holds it.
    loader.testNamePatterns = [p if "*" in p else "*%s*" % p for p in options.patterns or []] or None
    suite = unittest.TestSuite(load(loader, name) for name in options.names)
    runner = unittest.TextTestRunner(verbosity=2, stream=sys.stdout)
    result = runner._makeResult()

    def ran_over(number, _frame):
        result.stop()
        if number == signal.SIGALRM:
            raise RanOver("the run went on past its limit of %g s" % options.limit)
        raise RanOver("the run was asked to end (signal %d)" % number)
    signal.signal(signal.SIGALRM, ran_over)
    signal.signal(signal.SIGTERM, ran_over)
    signal.setitimer(signal.ITIMER_REAL, options.limit)

    try:
        unittest.registerResult(result)
        result.failfast, result.buffer = runner.failfast, runner.buffer
        result.startTestRun()
        try:
            suite(result)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            result.stopTestRun()
        result.printErrors()
        print("-" * 70)
        print("Ran %d test%s" % (result.testsRun, "" if result.testsRun == 1 else "s"))
    finally:
        end_every_process()
    skipped = len(result.skipped)
    if not result.testsRun and not skipped:
        print("FAILED: no test ran of %s" % " ".join(options.names))
        return 1
    if result.wasSuccessful():
        print("OK" + (" (skipped=%d)" % skipped if skipped else ""))
        # A test case skipped as a whole counts as one skip, and as no test run.
        return SKIPPED if skipped >= result.testsRun else 0
    print("FAILED (failures=%d, errors=%d%s)" % (len(result.failures), len(result.errors),
                                                 ", skipped=%d" % skipped if skipped else ""))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
