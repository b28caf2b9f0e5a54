"""Which verdict the result label shows, told from its pixels alone, the same
way wherever the window is drawn: on a desktop, under Wine, in a browser.

The two verdicts differ in length: 完璧! takes three glyphs, the one that asks
for another round some fifteen. So the rule is the width of the text: how
many columns of the label's inside hold ink, a pixel darker than mid grey,
which the edges of anti-aliased glyphs and a scaled window's blur are not.
"""

# Up to a third of the label: 完璧!, whatever the face and the scale.
PERFECT_AT_MOST = 1 / 3


def inked(rgb):
    """Whether a pixel is ink: darker than mid grey (ITU-R BT.601 luma)."""
    r, g, b = rgb[:3]
    return 299 * r + 587 * g + 114 * b < 128 * 1000


def verdict(pixels, width):
    """"perfect", "again" or "none": the verdict in the label's inside, given
    its pixels row by row, `width` a row."""
    columns = {i % width for i, p in enumerate(pixels) if inked(p)}
    if not columns:
        return "none"
    return "perfect" if len(columns) <= PERFECT_AT_MOST * width else "again"
