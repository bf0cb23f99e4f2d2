#!/usr/bin/env python3
"""Draws Zedtap's icon, a curved undo arrow over a letter Z, and writes Zedtap.ico beside this script.

One 32x32 image, 24 bits per pixel with a 1-bit mask: every Windows version and Wine read that, and
the file is small enough to be embedded twice (as the group icon and as raw data for the window).
Pure arithmetic with a fixed supersampling grid, so every run writes the same bytes.
"""
import math
import os
import struct

SIZE = 32
GRID = 4  # samples per pixel side

# Colours (r, g, b).
ARROW_EDGE = (150, 62, 10)
ARROW_LIGHT = (255, 196, 84)
ARROW_DARK = (236, 112, 28)
Z_EDGE = (14, 28, 64)
Z_LIGHT = (70, 132, 214)
Z_DARK = (28, 66, 150)

# The arrow: a thick arc around the top, from the lower right to the left, ending in a head pointing down.
ARC_CX, ARC_CY, ARC_R, ARC_HALF_WIDTH = 16.0, 17.0, 10.5, 2.0
ARC_FROM, ARC_TO = math.radians(-35.0), math.radians(180.0)  # counter-clockwise, y up
HEAD = ((0.5, 15.5), (10.5, 15.5), (5.5, 23.5))

# The Z: two bars and a diagonal, under the arc.
Z_LEFT, Z_RIGHT, Z_TOP, Z_BOTTOM, Z_BAR = 11.0, 22.0, 13.0, 25.0, 3.0


def seg_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def arc_distance(px, py):
    """Distance from the arc's centre line (y grows downwards in the picture, upwards for the angle)."""
    angle = math.atan2(ARC_CY - py, px - ARC_CX)
    if ARC_FROM <= angle <= ARC_TO:
        return abs(math.hypot(px - ARC_CX, py - ARC_CY) - ARC_R)
    ends = [(ARC_CX + ARC_R * math.cos(a), ARC_CY - ARC_R * math.sin(a)) for a in (ARC_FROM, ARC_TO)]
    return min(math.hypot(px - ex, py - ey) for ex, ey in ends)


def triangle_distance(px, py, pts):
    """Signed: negative inside."""
    inside = True
    for i in range(3):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 3]
        cx, cy = pts[(i + 2) % 3]
        side = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
        ref = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        if side * ref < 0:
            inside = False
    edge = min(seg_distance(px, py, *pts[i], *pts[(i + 1) % 3]) for i in range(3))
    return -edge if inside else edge


def arrow_distance(px, py):
    return min(arc_distance(px, py) - ARC_HALF_WIDTH, triangle_distance(px, py, HEAD))


def z_distance(px, py):
    def bar(top):
        cx = (Z_LEFT + Z_RIGHT) / 2
        cy = top + Z_BAR / 2
        qx = abs(px - cx) - (Z_RIGHT - Z_LEFT) / 2
        qy = abs(py - cy) - Z_BAR / 2
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)

    diagonal = seg_distance(px, py, Z_RIGHT - 1.0, Z_TOP + Z_BAR, Z_LEFT + 1.0, Z_BOTTOM - Z_BAR) - 1.7
    return min(bar(Z_TOP), bar(Z_BOTTOM - Z_BAR), diagonal)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def sample(px, py):
    """Colour and coverage (0 or 1) of one sample point: the Z lies over the arrow."""
    d = z_distance(px, py)
    if d <= 0.0:
        shade = mix(Z_LIGHT, Z_DARK, (py - Z_TOP) / (Z_BOTTOM - Z_TOP))
        return (Z_EDGE if d > -0.9 else shade), 1.0
    d = arrow_distance(px, py)
    if d <= 0.0:
        shade = mix(ARROW_LIGHT, ARROW_DARK, max(0.0, min(1.0, (py - 5.0) / 18.0)))
        return (ARROW_EDGE if d > -0.9 else shade), 1.0
    return (0, 0, 0), 0.0


def render():
    """Rows top to bottom of ((r, g, b), opaque)."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            total = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(GRID):
                for sx in range(GRID):
                    colour, c = sample(x + (sx + 0.5) / GRID, y + (sy + 0.5) / GRID)
                    cover += c
                    for i in range(3):
                        total[i] += colour[i] * c
            opaque = cover * 2 >= GRID * GRID
            # The mask has no partial transparency: edge pixels keep the average of their covered part.
            colour = tuple(int(round(t / cover)) for t in total) if opaque else (0, 0, 0)
            row.append((colour, opaque))
        rows.append(row)
    return rows


def ico_bytes(rows):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up, as in any DIB
        bits = 0
        for x, ((r, g, b), opaque) in enumerate(row):
            xor += bytes((b, g, r))
            if not opaque:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)  # 32 pixels fill a whole DWORD row
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    assert len(image) == 40 + SIZE * SIZE * 3 + SIZE * 4
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def main():
    data = ico_bytes(render())
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Zedtap.ico")
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data)} bytes")


if __name__ == "__main__":
    main()
