#!/usr/bin/env python3
"""Draws the application icon: 59 x 60 pixels, 32 bits per pixel (8-bit RGBA), as a PNG.

A strip of film on a blue tile, with an orange arrow leading out of it: a recording turned into
another file. Shapes are sampled 4 x 4 times per pixel for smooth edges. Uses only the standard
library, so the icon can be redrawn anywhere:

    python3 make_icon.py recmorph.png recmorph-64.png recmorph.ico

The second file is the same image centred on a transparent 64 x 64 square, for the desktop's icon
theme, which files icons by square sizes. The third is the Windows icon resource: the design
drawn anew at 16, 32, 48 and 256 pixels square (not the 59 x 60 image scaled), 32 bits per pixel
each, so that the system picks a sharp image for every place it shows the icon. At 16 pixels a
variant of the design with its edges on the pixel grid keeps the perforations apart.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 59, 60
SUB = 4  # samples per pixel along each axis
ICO_SIZES = (16, 32, 48, 256)  # the square images of the Windows icon


def rounded_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def mix(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


# The design, in drawing units: the tile, the film strip with its perforations ("holes") and one
# light frame, and the arrow (a head and a shaft, each over a slightly larger dark outline).
# Rectangles are (x0, y0, x1, y1, corner radius); the head is a triangle.
DESIGN = {
    "extent": (WIDTH, HEIGHT),
    "tile": (1, 1, WIDTH - 1, HEIGHT - 1, 11),
    "strip": (7, 8, 31, 52, 3),
    "holes": [(x0, hy, x0 + 3.5, hy + 3.5, 1) for hy in range(11, 50, 7) for x0 in (9, 25.5)],
    "frame": (15, 17, 23, 43, 1.5),
    "head": ((38, 15), (38, 45), (54, 30)),
    "shaft": (27, 25.5, 39, 34.5, 1),
    "head_outline": ((36.6, 12.5), (36.6, 47.5), (56.2, 30)),
    "shaft_outline": (25.8, 24.3, 39, 35.7, 1.5),
}


def _grid16(px_x0, px_y0, px_x1, px_y1, px_r):
    """A rectangle given in pixels of the 16 x 16 image, in drawing units (3.75 to the pixel)."""
    u = 60 / 16
    return (px_x0 * u, px_y0 * u, px_x1 * u, px_y1 * u, px_r * u)


# The same design for 16 x 16 pixels, where the full one blurs: the tile fills the square, and
# every edge of the strip, its holes, its frame and the arrow's shaft falls on a pixel boundary,
# with five holes a side, one pixel each, one pixel apart.
DESIGN_16 = {
    "extent": (60, 60),
    "tile": (0, 0, 60, 60, 11),
    "strip": _grid16(2, 2, 10, 13, 0.5),
    "holes": [_grid16(x0, y0, x0 + 1, y0 + 1, 0) for y0 in range(3, 12, 2) for x0 in (3, 8)],
    "frame": _grid16(5, 4, 7, 11, 0),
    "head": ((11 * 3.75, 3 * 3.75), (11 * 3.75, 12 * 3.75), (15 * 3.75, 7.5 * 3.75)),
    "shaft": _grid16(9, 6, 12, 9, 0),
    "head_outline": ((10.5 * 3.75, 2.2 * 3.75), (10.5 * 3.75, 12.8 * 3.75),
                     (15.8 * 3.75, 7.5 * 3.75)),
    "shaft_outline": _grid16(9, 5.5, 12, 9.5, 0),
}


def sample(x, y, design=DESIGN):
    """The colour (r, g, b, a), each 0..1, at a point of the icon; None where it is empty."""
    if not rounded_rect(x, y, *design["tile"]):
        return None
    colour = mix((0.16, 0.42, 0.70), (0.07, 0.20, 0.42), y / design["extent"][1])
    # The film strip with its perforations and one light frame.
    if rounded_rect(x, y, *design["strip"]):
        colour = (0.10, 0.11, 0.13)
        if any(rounded_rect(x, y, *hole) for hole in design["holes"]):
            colour = (0.90, 0.92, 0.95)
        frame = design["frame"]
        if rounded_rect(x, y, *frame):
            colour = mix((0.67, 0.89, 1.00), (0.36, 0.68, 0.93),
                         (y - frame[1]) / (frame[3] - frame[1]))
    # The arrow, with a thin dark outline so that it stands off the tile.
    head = design["head"]
    if in_triangle(x, y, *head) or rounded_rect(x, y, *design["shaft"]):
        colour = mix((1.00, 0.74, 0.25), (0.93, 0.45, 0.07),
                     (y - head[0][1]) / (head[1][1] - head[0][1]))
    elif in_triangle(x, y, *design["head_outline"]) or \
            rounded_rect(x, y, *design["shaft_outline"]):
        colour = (0.30, 0.16, 0.05)
    return colour + (1.0,)


def render(width=WIDTH, height=HEIGHT, design=DESIGN):
    """The image as PNG scan lines (a filter byte, then RGBA): the design scaled to fit
    width x height and centred."""
    ext_w, ext_h = design["extent"]
    scale = min(width / ext_w, height / ext_h)
    left, top = (width - ext_w * scale) / 2, (height - ext_h * scale) / 2
    rows = []
    for py in range(height):
        row = bytearray([0])  # filter type: none
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    c = sample((px + (sx + 0.5) / SUB - left) / scale,
                               (py + (sy + 0.5) / SUB - top) / scale, design)
                    if c is None:
                        continue
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            row += bytes(int(round(v * 255)) for v in rgb + [alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def pad(raw, size):
    """Centres the rendered rows on a transparent size x size square."""
    left, top = (size - WIDTH) // 2, (size - HEIGHT) // 2
    stride = 1 + 4 * WIDTH
    rows = []
    for y in range(size):
        row = bytearray(1 + 4 * size)
        if top <= y < top + HEIGHT:
            src = raw[(y - top) * stride + 1:(y - top + 1) * stride]
            row[1 + 4 * left:1 + 4 * (left + WIDTH)] = src
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw, width=WIDTH, height=HEIGHT):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8 bits per channel, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(raw, width, height):
    """An icon image as a 32-bit DIB: BGRA with its alpha, then the 1-bit mask older code draws
    with."""
    stride = 1 + 4 * width
    mask_stride = ((width + 31) // 32) * 4  # rows of the AND mask are padded to 32 bits
    pixels = bytearray()
    mask = bytearray()
    for y in reversed(range(height)):  # a DIB stores its bottom row first
        row = raw[y * stride + 1:(y + 1) * stride]
        bits = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    # BITMAPINFOHEADER: the height counts the colour image and the mask together.
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """A Windows .ico file holding square images, given as (size, rendered rows), 32 bits per
    pixel each: a DIB up to 48 pixels, PNG-compressed at 256 (as the system stores its large
    icons; the directory writes 256 as 0)."""
    directory = struct.pack("<HHH", 0, 1, len(images))  # reserved, type icon, image count
    data = b""
    offset = 6 + 16 * len(images)
    for size, raw in images:
        image = png(raw, size, size) if size >= 256 else dib(raw, size, size)
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image),
                                 offset + len(data))
        data += image
    return directory + data


if __name__ == "__main__":
    image = render()
    out = sys.argv[1] if len(sys.argv) > 1 else "recmorph.png"
    with open(out, "wb") as f:
        f.write(png(image))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(png(pad(image, 64), 64, 64))
    if len(sys.argv) > 3:
        with open(sys.argv[3], "wb") as f:
            f.write(ico([(size, render(size, size, DESIGN_16 if size <= 16 else DESIGN))
                         for size in ICO_SIZES]))
