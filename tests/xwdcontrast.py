"""Contrast of the text in a rectangle of a window dump (xwd), as WCAG
measures it: the pixel farthest in relative luminance from the background
colour, against that colour.

    xwdcontrast.py FILE.xwd X Y WIDTH HEIGHT RRGGBB

Prints the ratio, from 1 (nothing drawn but the background) to 21.
"""

import struct
import sys


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    light, dark = max(a, b), min(a, b)
    return (light + 0.05) / (dark + 0.05)


def pixels(path, x, y, width, height):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line, colours = header[0], header[11], header[12], header[19]
    if bits_per_pixel != 32:
        sys.exit("xwdcontrast.py: %d bits per pixel, not 32" % bits_per_pixel)
    start = header_size + colours * 12
    for row in range(y, y + height):
        line = start + row * bytes_per_line
        for column in range(x, x + width):
            blue, green, red = data[line + column * 4 : line + column * 4 + 3]
            yield red, green, blue


def main():
    path, x, y, width, height, background = sys.argv[1:7]
    back = luminance(bytes.fromhex(background))
    best = max(ratio(luminance(p), back) for p in pixels(path, int(x), int(y), int(width), int(height)))
    print("%.2f" % best)


if __name__ == "__main__":
    main()
