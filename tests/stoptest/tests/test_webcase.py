"""A page that the engine loses runs the test once more in a new browser,
wherever in the test it was lost: in a sub-test too, which unittest would
otherwise count as that sub-test's error and go on with on a page that is
gone."""
import unittest

from stoptest import browsers
from stoptest.webcase import WebTestCase


def losing(where):
    """A test case with no browser: each run of its test is counted, and
    the page is lost `where` says, on the first run only."""

    class Losing(WebTestCase):
        engine = "none"

        @classmethod
        def setUpClass(cls):
            cls.runs, cls.restarts = [], 0

        @classmethod
        def restart(cls):
            cls.restarts += 1

        def test_it(self):
            self.runs.append(len(self.runs) + 1)
            for case in range(2):
                with self.subTest(case=case):
                    if where == "in a sub-test" and len(self.runs) == 1 and case == 1:
                        raise browsers.PageLost("lost in a sub-test")
            if where == "in the test" and len(self.runs) == 1:
                raise browsers.PageLost("lost in the test")
    return Losing


class AgainIfLost(unittest.TestCase):

    def test_aLostPageRunsTheTestOnceMore(self):
        for where, runs, restarts in ((None, [1], 0), ("in the test", [1, 2], 1), ("in a sub-test", [1, 2], 1)):
            with self.subTest(where=where):
                case = losing(where)
                result = unittest.TestResult()
                unittest.defaultTestLoader.loadTestsFromTestCase(case).run(result)
                self.assertEqual((result.errors, result.failures), ([], []))
                self.assertEqual((case.runs, case.restarts), (runs, restarts))

