"""Reads the pixels of a rectangle of a window dump (xwd -out FILE).

    python3 -m stoptest.xwdpixels COMMAND FILE.xwd X Y WIDTH HEIGHT [...]

    ink FILE.xwd X Y WIDTH HEIGHT
        how many pixels of the rectangle are not white
    mean FILE.xwd X Y WIDTH HEIGHT
        the mean colour of the rectangle, as "RED GREEN BLUE"
    shape FILE.xwd X Y WIDTH HEIGHT RRGGBB
        a digest of the shape drawn on the background colour RRGGBB: which
        pixels differ from it, cut to the smallest rectangle holding them;
        the same text in the same font gives the same digest
    contrast FILE.xwd X Y WIDTH HEIGHT RRGGBB
        the contrast of the text in the rectangle against the background
        colour RRGGBB, as WCAG measures it: that of the pixel farthest from
        the background in relative luminance, from 1 (nothing but the
        background) to 21
"""

import hashlib
import struct
import sys

from stoptest import verdicts

LSB_FIRST = 0
TRUE_COLOR, DIRECT_COLOR = 4, 5


def channel_reader(mask):
    """Takes one colour out of a pixel value by its mask, scaled to 0..255."""
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return lambda value: ((value & mask) >> shift) * 255 // top


def pixels(path, x, y, width, height):
    """The (red, green, blue) of every pixel of the rectangle, row by row.

    The layout comes from the dump's header: bits per pixel (24 or 32 for a
    true-colour window), the byte order of a pixel, and the colour masks.
    """
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, byte_order = header[0], header[7]
    bits_per_pixel, bytes_per_line = header[11], header[12]
    visual_class, red_mask, green_mask, blue_mask = header[13], header[14], header[15], header[16]
    colours = header[19]
    if visual_class not in (TRUE_COLOR, DIRECT_COLOR) or bits_per_pixel not in (24, 32):
        sys.exit("stoptest.xwdpixels: a %d-bit pixel of visual class %d is not read here"
                 % (bits_per_pixel, visual_class))
    order = "little" if byte_order == LSB_FIRST else "big"
    red, green, blue = (channel_reader(m) for m in (red_mask, green_mask, blue_mask))
    size = bits_per_pixel // 8
    start = header_size + colours * 12
    for row in range(y, y + height):
        line = start + row * bytes_per_line
        for column in range(x, x + width):
            at = line + column * size
            value = int.from_bytes(data[at : at + size], order)
            yield red(value), green(value), blue(value)


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


COMMANDS = ("ink", "mean", "shape", "contrast", "verdict")


def main():
    if len(sys.argv) < 7 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    command, path = sys.argv[1], sys.argv[2]
    x, y, width, height = (int(v) for v in sys.argv[3:7])
    if command == "ink":
        print(sum(1 for p in pixels(path, x, y, width, height) if p != (255, 255, 255)))
    elif command == "mean":
        all_pixels = list(pixels(path, x, y, width, height))
        print(" ".join(str(round(sum(p[c] for p in all_pixels) / len(all_pixels)))
                       for c in range(3)))
    elif command == "shape":
        back = tuple(bytes.fromhex(sys.argv[7]))
        drawn = {(i % width, i // width) for i, p in enumerate(pixels(path, x, y, width, height))
                 if p != back}
        if not drawn:
            print("empty")
            return
        left, top = min(c for c, _ in drawn), min(r for _, r in drawn)
        cut = sorted((c - left, r - top) for c, r in drawn)
        print(hashlib.sha1(repr(cut).encode()).hexdigest()[:16])
    elif command == "verdict":
        print(verdicts.verdict(pixels(path, x, y, width, height), width))
    else:
        back = luminance(bytes.fromhex(sys.argv[7]))
        print("%.2f" % max(ratio(luminance(p), back) for p in pixels(path, x, y, width, height)))


if __name__ == "__main__":
    main()
