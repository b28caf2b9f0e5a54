"""The rule that tells the two verdicts apart, on labels drawn as each
window draws them: crisp, anti-aliased, and blurred by a scale."""

import unittest

from stoptest.verdicts import verdict

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
WIDTH = 90  # a label 90 columns wide: a third of it is 30


def label(*runs):
    """A label two rows high: each run a count of columns in one colour, the
    rest of the row white."""
    row = [colour for count, colour in runs for _ in range(count)]
    row += [WHITE] * (WIDTH - len(row))
    return row + row


class TellsTheVerdicts(unittest.TestCase):
    CASES = [
        ("an empty label", label(), "none"),
        ("only the pale edges of glyphs", label((40, (200, 200, 200))), "none"),
        ("a short text", label((10, WHITE), (20, BLACK)), "perfect"),
        ("a short text whose blur spreads past a third", label((25, BLACK), (30, (180, 180, 180))),
         "perfect"),
        ("a third of the label, to the column", label((30, BLACK)), "perfect"),
        ("a column past a third", label((31, BLACK)), "again"),
        ("a long text, in glyphs and gaps", label(*[(4, BLACK), (2, WHITE)] * 14), "again"),
        ("dark grey text, as a scaled window shows it", label((60, (100, 100, 100))), "again"),
        ("a red glyph is ink, a yellow one is not",
         label((20, (200, 0, 0)), (20, (255, 255, 0))), "perfect"),
    ]

    def test_theVerdicts(self):
        for what, pixels, expected in self.CASES:
            with self.subTest(what):
                self.assertEqual(verdict(pixels, WIDTH), expected)
