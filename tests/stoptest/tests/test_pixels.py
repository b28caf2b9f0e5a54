"""The window-dump reader against dumps laid out every way the X server may
write them: 24 or 32 bits a pixel, either byte order, and colour masks in
either order. Each dump holds the same 3 x 2 picture."""

import struct
import unittest

from stoptest import pixels

PICTURE = [
    [(255, 255, 255), (255, 0, 0), (0, 128, 255)],
    [(1, 2, 3), (255, 255, 192), (255, 255, 255)],
]


def dump(bits_per_pixel, byte_order, masks, colours=0, padding=0):
    """A dump of PICTURE: a header, `colours` colour entries, then rows of
    pixels with `padding` bytes at the end of each."""
    size = bits_per_pixel // 8
    width, height = len(PICTURE[0]), len(PICTURE)
    bytes_per_line = width * size + padding
    name = b"STOP\0"
    header_size = 100 + len(name)
    fields = [header_size, 7, 2, 24, width, height, 0, byte_order, 32, byte_order, 32,
              bits_per_pixel, bytes_per_line, pixels.TRUE_COLOR, *masks, 8, 256, colours,
              width, height, 0, 0, 0]
    out = struct.pack(">25I", *fields) + name + bytes(12 * colours)
    order = "little" if byte_order == pixels.LSB_FIRST else "big"
    for row in PICTURE:
        line = b""
        for rgb in row:
            value = 0
            for channel, mask in zip(rgb, masks):
                shift = (mask & -mask).bit_length() - 1
                value |= channel << shift
            line += value.to_bytes(size, order)
        out += line + bytes(padding)
    return out


class ReadsEveryLayout(unittest.TestCase):
    LAYOUTS = {
        "32 bits, least significant byte first (the usual true colour)": (32, 0, (0xFF0000, 0xFF00, 0xFF)),
        "32 bits, most significant byte first": (32, 1, (0xFF0000, 0xFF00, 0xFF)),
        "24 bits, least significant byte first": (24, 0, (0xFF0000, 0xFF00, 0xFF)),
        "24 bits, most significant byte first": (24, 1, (0xFF0000, 0xFF00, 0xFF)),
        "24 bits, blue in the high byte": (24, 0, (0xFF, 0xFF00, 0xFF0000)),
    }

    def test_everyPixelReadsAsDrawn(self):
        for layout, (bits, order, masks) in self.LAYOUTS.items():
            for colours, padding in ((0, 0), (2, 3)):
                with self.subTest(layout=layout, colours=colours, padding=padding):
                    read = pixels.Dump(dump(bits, order, masks, colours, padding))
                    self.assertEqual(list(read.pixels((0, 0, 3, 2))), PICTURE[0] + PICTURE[1])

    def test_aRectangleInsideThePicture(self):
        for layout, (bits, order, masks) in self.LAYOUTS.items():
            with self.subTest(layout=layout):
                read = pixels.Dump(dump(bits, order, masks))
                self.assertEqual(list(read.pixels((1, 1, 2, 1))), [(255, 255, 192), (255, 255, 255)])

    def test_whatTheTestsReadOfARectangle(self):
        read = pixels.Dump(dump(24, 1, (0xFF0000, 0xFF00, 0xFF)))
        for what, value, expected in (
            ("ink: all but the two white pixels", read.ink((0, 0, 3, 2)), 4),
            ("ink: one white pixel", read.ink((0, 0, 1, 1)), 0),
            ("the mean colour", read.mean((1, 0, 2, 1)), (128, 64, 128)),
            ("no verdict on pale yellow and white", read.verdict((1, 1, 2, 1)), "none"),
            ("ink in one column of three", read.verdict((0, 1, 3, 1)), "perfect"),
            ("red and sky blue are ink too", read.verdict((0, 0, 3, 1)), "again"),
            ("nothing drawn on white", read.shape((2, 1, 1, 1), "ffffff"), None),
            ("black on white, the most contrast", round(read.contrast((0, 1, 1, 1), "ffffff"), 1), 20.8),
            ("white on white, none", read.contrast((0, 0, 1, 1), "ffffff"), 1.0),
        ):
            with self.subTest(what):
                self.assertEqual(value, expected)

    def test_aShapeIsTheSameWhereverItIsDrawn(self):
        # Both rows hold two pixels side by side that are not white, the
        # first row at its end and the second at its start.
        read = pixels.Dump(dump(32, 0, (0xFF0000, 0xFF00, 0xFF)))
        self.assertEqual(read.shape((0, 0, 3, 1), "ffffff"), read.shape((0, 1, 3, 1), "ffffff"))
        self.assertNotEqual(read.shape((0, 0, 3, 1), "ffffff"), read.shape((0, 0, 3, 2), "ffffff"))
        self.assertNotEqual(read.shape((0, 0, 3, 1), "ffffff"), read.shape((1, 0, 1, 1), "ffffff"))

    def test_aPaletteDumpIsRefused(self):
        data = bytearray(dump(32, 0, (0xFF0000, 0xFF00, 0xFF)))
        data[13 * 4 : 14 * 4] = struct.pack(">I", 3)  # PseudoColor
        with self.assertRaises(pixels.UnreadableDump):
            pixels.Dump(bytes(data))
