"""The window-dump reader against dumps laid out every way the X server may
write them: 24 or 32 bits a pixel, either byte order, and colour masks in
either order. Each dump holds the same 3 x 2 picture.

    python3 -m unittest test_xwdpixels   (from tests/)
"""

import struct
import subprocess
import sys
import tempfile
import unittest

from stoptest import xwdpixels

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
              bits_per_pixel, bytes_per_line, xwdpixels.TRUE_COLOR, *masks, 8, 256, colours,
              width, height, 0, 0, 0]
    out = struct.pack(">25I", *fields) + name + bytes(12 * colours)
    order = "little" if byte_order == xwdpixels.LSB_FIRST else "big"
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

    def read(self, data, *rectangle):
        with tempfile.NamedTemporaryFile(suffix=".xwd") as f:
            f.write(data)
            f.flush()
            return list(xwdpixels.pixels(f.name, *rectangle))

    def test_everyPixelReadsAsDrawn(self):
        for layout, (bits, order, masks) in self.LAYOUTS.items():
            for colours, padding in ((0, 0), (2, 3)):
                with self.subTest(layout=layout, colours=colours, padding=padding):
                    data = dump(bits, order, masks, colours, padding)
                    self.assertEqual(self.read(data, 0, 0, 3, 2), PICTURE[0] + PICTURE[1])

    def test_aRectangleInsideThePicture(self):
        for layout, (bits, order, masks) in self.LAYOUTS.items():
            with self.subTest(layout=layout):
                self.assertEqual(self.read(dump(bits, order, masks), 1, 1, 2, 1),
                                 [(255, 255, 192), (255, 255, 255)])

    def test_theCommands(self):
        data = dump(24, 1, (0xFF0000, 0xFF00, 0xFF))
        with tempfile.NamedTemporaryFile(suffix=".xwd") as f:
            f.write(data)
            f.flush()
            for command, rectangle, expected in (
                ("ink", (0, 0, 3, 2), "4"),  # all but the two white pixels
                ("ink", (0, 0, 1, 1), "0"),  # one white pixel
                ("mean", (1, 0, 2, 1), "128 64 128"),
                ("verdict", (1, 1, 2, 1), "none"),  # pale yellow and white: no ink
                ("verdict", (0, 1, 3, 1), "perfect"),  # ink in one column of three
                ("verdict", (0, 0, 3, 1), "again"),  # red and sky blue are ink too
                ("shape", (2, 1, 1, 1, "ffffff"), "empty"),
            ):
                with self.subTest(command=command, rectangle=rectangle):
                    out = subprocess.run(
                        [sys.executable, "-m", "stoptest.xwdpixels", command, f.name, *map(str, rectangle)],
                        capture_output=True, text=True, check=True).stdout.strip()
                    self.assertEqual(out, expected)

    def test_aShapeIsTheSameWhereverItIsDrawn(self):
        # Both rows hold two pixels side by side that are not white, the
        # first row at its end and the second at its start.
        data = dump(32, 0, (0xFF0000, 0xFF00, 0xFF))
        with tempfile.NamedTemporaryFile(suffix=".xwd") as f:
            f.write(data)
            f.flush()

            def shape(*rectangle):
                return subprocess.run(
                    [sys.executable, "-m", "stoptest.xwdpixels", "shape", f.name, *map(str, rectangle),
                     "ffffff"], capture_output=True, text=True, check=True).stdout.strip()

            self.assertEqual(shape(0, 0, 3, 1), shape(0, 1, 3, 1))
            self.assertNotEqual(shape(0, 0, 3, 1), shape(0, 0, 3, 2))
            self.assertNotEqual(shape(0, 0, 3, 1), shape(1, 0, 1, 1))

    def test_aPaletteDumpIsRefused(self):
        data = bytearray(dump(32, 0, (0xFF0000, 0xFF00, 0xFF)))
        data[13 * 4 : 14 * 4] = struct.pack(">I", 3)  # PseudoColor
        with self.assertRaises(SystemExit):
            self.read(bytes(data), 0, 0, 1, 1)


if __name__ == "__main__":
    unittest.main()
