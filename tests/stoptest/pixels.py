"""The pixels of a window dump, as the X server writes one (xwd), and what
the tests read from a rectangle of them.

    dump = Dump(data)                # the bytes of `xwd -silent -id WINDOW`
    dump.ink((x, y, w, h))           # how many pixels are not white
    dump.mean(rect)                  # the mean colour, (r, g, b)
    dump.shape(rect, "ffffc0")       # a digest of what is drawn on that background
    dump.contrast(rect, "ffffff")    # the text's contrast on it, as WCAG measures it
    dump.verdict(rect)               # which verdict the result label shows
"""

import hashlib
import struct

from stoptest import verdicts

LSB_FIRST = 0
TRUE_COLOR, DIRECT_COLOR = 4, 5


class UnreadableDump(ValueError):
    """A dump whose pixels are not laid out as a true-colour window's."""


def channel_reader(mask):
    """Takes one colour out of a pixel value by its mask, scaled to 0..255."""
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return lambda value: ((value & mask) >> shift) * 255 // top


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


class Dump:
    """One dump of a window. The layout comes from its header: bits per
    pixel (24 or 32 for a true-colour window), the byte order of a pixel,
    and the colour masks."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        header_size, byte_order = header[0], header[7]
        bits_per_pixel, self.bytes_per_line = header[11], header[12]
        visual_class, masks, colours = header[13], header[14:17], header[19]
        if visual_class not in (TRUE_COLOR, DIRECT_COLOR) or bits_per_pixel not in (24, 32):
            raise UnreadableDump("a %d-bit pixel of visual class %d is not read here"
                                 % (bits_per_pixel, visual_class))
        self.width, self.height = header[4], header[5]
        self.data = data
        self.order = "little" if byte_order == LSB_FIRST else "big"
        self.channels = [channel_reader(m) for m in masks]
        self.size = bits_per_pixel // 8
        self.start = header_size + colours * 12

    def pixels(self, rect):
        """The (red, green, blue) of every pixel of the rectangle, row by row."""
        x, y, width, height = rect
        red, green, blue = self.channels
        for row in range(y, y + height):
            line = self.start + row * self.bytes_per_line
            for column in range(x, x + width):
                at = line + column * self.size
                value = int.from_bytes(self.data[at:at + self.size], self.order)
                yield red(value), green(value), blue(value)

    def ink(self, rect):
        """How many pixels of the rectangle are not white."""
        return sum(1 for p in self.pixels(rect) if p != (255, 255, 255))

    def mean(self, rect):
        """The mean colour of the rectangle."""
        every = list(self.pixels(rect))
        return tuple(round(sum(p[c] for p in every) / len(every)) for c in range(3))

    def shape(self, rect, background):
        """A digest of the shape drawn on the background colour (RRGGBB):
        which pixels differ from it, cut to the smallest rectangle holding
        them. The same text in the same font gives the same digest; None
        where nothing is drawn."""
        width = rect[2]
        back = tuple(bytes.fromhex(background))
        drawn = {(i % width, i // width) for i, p in enumerate(self.pixels(rect)) if p != back}
        if not drawn:
            return None
        left, top = min(c for c, _ in drawn), min(r for _, r in drawn)
        cut = sorted((c - left, r - top) for c, r in drawn)
        return hashlib.sha1(repr(cut).encode()).hexdigest()[:16]

    def contrast(self, rect, background):
        """The contrast of the text in the rectangle against the background
        colour (RRGGBB), as WCAG measures it: that of the pixel farthest from
        the background in relative luminance, from 1 (nothing but the
        background) to 21."""
        back = luminance(bytes.fromhex(background))
        return max(ratio(luminance(p), back) for p in self.pixels(rect))

    def verdict(self, rect):
        """"perfect", "again" or "none" (stoptest.verdicts)."""
        return verdicts.verdict(self.pixels(rect), rect[2])
