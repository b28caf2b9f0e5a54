"""The aim of a round played by keys: each STOP lands while its reel shows
the picture asked for, the presses in order, whatever the pictures."""
import itertools
import unittest

from stoptest import design, game

# What each press takes, on top of the gap before it.
PRESS_S = 0.010


class AimsEachStop(unittest.TestCase):

    def test_eachStopLandsOnThePictureAskedFor(self):
        for speed, pictures in itertools.product((1, 0.5, 0.25), itertools.product(range(4), repeat=3)):
            with self.subTest(speed=speed, pictures=pictures):
                gaps = game.aim_at(*pictures, speed=speed)
                self.assertTrue(all(gap > 0 for gap in gaps), gaps)
                at = 0
                for reel, (gap, picture) in enumerate(zip(gaps, pictures)):
                    at += gap + PRESS_S
                    period = design.PERIODS[reel] / speed
                    self.assertEqual(game.picture_after(period, at * 1000), picture,
                                     "reel %d stopped %.0f ms after Start" % (reel + 1, at * 1000))
                    # In the middle of the picture's time: half a period either side.
                    self.assertAlmostEqual((at * 1000 / period) % 1, 0.5, places=6)

    def test_theSlowerRoundLandsApartFromTheDesignedSpeed(self):
        # At half speed on one portrait, at the designed speed on others, each
        # STOP a quarter of the slower period or more from a change of picture.
        at, shown = 0, {}
        for reel, gap in enumerate(game.SLOWER_ROUND):
            at += gap + PRESS_S
            for name, periods in (("half speed", game.HALF_SPEED), ("designed", design.PERIODS)):
                period = periods[reel]
                shown.setdefault(name, []).append(game.picture_after(period, at * 1000))
                into = (at * 1000 / period) % 1
                self.assertGreaterEqual(min(into, 1 - into) * period, game.HALF_SPEED[reel] / 4 - 1e-6,
                                        "reel %d at %s speed: %.0f ms after Start" % (reel + 1, name, at * 1000))
        self.assertEqual(shown["half speed"], [game.SECOND_SON] * 3)
        self.assertEqual(shown["designed"], [game.ME, game.DAUGHTER, game.ME])

    def test_thePicturesAfterStart(self):
        # The first tick after one period shows the second son; every fourth the same again.
        for ms, expected in ((99, None), (100, game.SECOND_SON), (250, game.ME), (500, game.SECOND_SON)):
            with self.subTest(ms=ms):
                self.assertEqual(game.picture_after(100, ms), expected)
