"""Reads the pixels of a rectangle of a window dump (xwd -out FILE).

    xwdpixels.py ink FILE.xwd X Y WIDTH HEIGHT
        how many pixels of the rectangle are not white
    xwdpixels.py contrast FILE.xwd X Y WIDTH HEIGHT RRGGBB
        the contrast of the text in the rectangle against the background
        colour RRGGBB, as WCAG measures it: that of the pixel farthest from
        the background in relative luminance, from 1 (nothing but the
        background) to 21
"""

import struct
import sys


def pixels(path, x, y, width, height):
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, bits_per_pixel, bytes_per_line, colours = header[0], header[11], header[12], header[19]
    if bits_per_pixel != 32:
        sys.exit("xwdpixels.py: %d bits per pixel, not 32" % bits_per_pixel)
    start = header_size + colours * 12
    for row in range(y, y + height):
        line = start + row * bytes_per_line
        for column in range(x, x + width):
            blue, green, red = data[line + column * 4 : line + column * 4 + 3]
            yield red, green, blue


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def main():
    if len(sys.argv) < 7 or sys.argv[1] not in ("ink", "contrast"):
        sys.exit(__doc__)
    command, path = sys.argv[1], sys.argv[2]
    x, y, width, height = (int(v) for v in sys.argv[3:7])
    if command == "ink":
        print(sum(1 for p in pixels(path, x, y, width, height) if p != (255, 255, 255)))
    else:
        back = luminance(bytes.fromhex(sys.argv[7]))
        print("%.2f" % max(ratio(luminance(p), back) for p in pixels(path, x, y, width, height)))


if __name__ == "__main__":
    main()
