"""The one reader of the design's table: what it makes of each kind of line,
in pixels and as the C++ header, and a line that it does not understand."""
import os
import tempfile
import unittest

from stoptest import design

TABLE = """# a comment, and an empty line

pixel 15
window 7665 6240 STOP
control Command1 6360 2880 1215 3135 スタート
control Label1 1320 3720 3975 495
control 画像(0) 360 4800 975 975
periods 100 150 200
verdict perfect 完璧!
verdict again もう一回 Stertキーを押して
"""


class ReadsTheTable(unittest.TestCase):

    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as f:
            f.write(text)
        self.addCleanup(os.remove, f.name)
        return design.Design(f.name)

    def test_everyKindOfLine(self):
        table = self.read(TABLE)
        for what, value, expected in (
            ("the client area, in twips", table.window, (7665, 6240, "STOP")),
            ("a control with its text", table.controls["Command1"], ((6360, 2880, 1215, 3135), "スタート")),
            ("a control without", table.controls["Label1"], ((1320, 3720, 3975, 495), "")),
            ("a control named with brackets", table.controls["画像(0)"][0], (360, 4800, 975, 975)),
            ("the periods", table.periods, [100, 150, 200]),
            ("a verdict of one word", table.verdicts["perfect"], "完璧!"),
            ("a verdict of words and spaces", table.verdicts["again"], "もう一回 Stertキーを押して"),
            ("twips to pixels, whole pixels", table.pixels(7665), 511),
        ):
            with self.subTest(what):
                self.assertEqual(value, expected)

    def test_theHeaderForTheWidgetTests(self):
        header = self.read(TABLE).header("@design_twips_per_pixel@|@design_window@|@design_control_count@|"
                                          "@design_controls@|@design_periods@|@design_perfect@|@design_again@")
        self.assertEqual(header.split("|"), [
            "15", '7665, 6240, "STOP"', "3",
            '    {"Command1", 6360, 2880, 1215, 3135, "スタート"},\n    {"Label1", 1320, 3720, 3975, 495, ""},\n'
            '    {"画像(0)", 360, 4800, 975, 975, ""},\n',
            "100, 150, 200", "完璧!", "もう一回 Stertキーを押して"])

    def test_aLineNotUnderstoodIsRefused(self):
        with self.assertRaisesRegex(ValueError, r":4: a line that is not understood: colour red"):
            self.read("pixel 15\nwindow 7665 6240 STOP\n\ncolour red\n")

    def test_theControlsByTheNamesThatAScreenReaderGives(self):
        # The game's own table, in pixels: STOP 1 is the first reel's button.
        self.assertEqual(design.rect("STOP 1"), design.RECTS["Command2"])
        self.assertEqual(design.centre("スタート"), (424 + 81 // 2, 192 + 209 // 2))
        self.assertEqual(design.inside("結果"), (89, 249, 263, 31))
